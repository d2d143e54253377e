import { useAppStore } from '../core';
import { useBeat } from '../ui';

export function BackendStatus() {
  const backend = useAppStore((s) => s.backend);
  const live = useAppStore((s) => s.liveUpdates);
  // While online the dot beats once for each answer of the health check.
  const beating = useBeat(backend, backend.online);
  const latency = typeof backend.latencyMs === 'number' ? String(backend.latencyMs) : null;
  const label = backend.online
    ? `Backend online, ${latency ?? 'unknown'} milliseconds`
    : 'Backend offline';
  return (
    <div
      className={`z-backend ${backend.online ? 'z-backend--online' : 'z-backend--offline'}`}
      role="status"
      aria-live="polite"
      aria-label={label}
      data-testid="native-backend-status"
      data-online={backend.online ? 'true' : 'false'}
      data-live={live ? 'true' : 'false'}
    >
      <span
        className={backend.online ? 'z-backend__dot z-beat' : 'z-backend__dot'}
        data-beat={beating ? 'on' : undefined}
        aria-hidden="true"
      />
      <span className="z-backend__text" aria-hidden="true">
        {backend.online ? `Online · ${latency ?? '—'}ms` : 'Offline'}
      </span>
    </div>
  );
}
