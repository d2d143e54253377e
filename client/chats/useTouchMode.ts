import { useEffect, useState } from 'react';

const query = '(max-width: 767px), (pointer: coarse)';

function touchNow(): boolean {
  if (typeof window === 'undefined') return false;
  const byAgent = /Android|iPhone|iPad|iPod/u.test(window.navigator?.userAgent ?? '');
  const byMedia = typeof window.matchMedia === 'function' && window.matchMedia(query).matches;
  return byAgent || byMedia;
}

/** Touch mode: narrow window, coarse pointer or a phone or tablet browser; follows the media condition. */
export function useTouchMode(): boolean {
  const [touch, setTouch] = useState(touchNow);
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    const media = window.matchMedia(query);
    const onChange = () => setTouch(touchNow());
    media.addEventListener('change', onChange);
    return () => media.removeEventListener('change', onChange);
  }, []);
  return touch;
}
