import { useEffect, useState } from 'react';
import { AppEvents, onAppEvent } from '../core';

const ANNOUNCE_DELAY_MS = 25;

// The screen-reader status line. The region is emptied and refilled a moment later so the
// same message sent twice is read twice.
export function Announcer() {
  const [message, setMessage] = useState('');

  useEffect(() => {
    let timer: number | undefined;
    const stop = onAppEvent(AppEvents.announce, (payload) => {
      const text = typeof payload?.message === 'string' ? payload.message.trim() : '';
      if (!text) return;
      window.clearTimeout(timer);
      setMessage('');
      timer = window.setTimeout(() => setMessage(text), ANNOUNCE_DELAY_MS);
    });
    return () => {
      stop();
      window.clearTimeout(timer);
    };
  }, []);

  return (
    <div
      className="sr-only"
      role="status"
      aria-live="polite"
      aria-atomic="true"
      data-testid="native-a11y-status"
    >
      {message}
    </div>
  );
}
