import { useEffect } from 'react';
import { buildConfig, webImUrl } from '../core';
import './WebModePage.css';

const REDIRECT_DELAY_MS = 120;

// In web mode the window hands over to the hosted Web IM instead of running the native client.
export function WebModePage() {
  const target = webImUrl();

  useEffect(() => {
    const timer = window.setTimeout(() => window.location.replace(target), REDIRECT_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [target]);

  return (
    <main className="z-webmode" data-testid="native-web-mode">
      <div className="z-webmode__card">
        <span className="z-webmode__mark" aria-hidden="true">
          Y
        </span>
        <h1>Opening Zarnu IM</h1>
        <p>
          Loading the same Web IM used by {buildConfig.webHost} so chats, tasks, memory, approvals,
          and Admin data stay aligned.
        </p>
        <a className="z-button z-button--primary" href={target}>
          Open now
        </a>
      </div>
    </main>
  );
}
