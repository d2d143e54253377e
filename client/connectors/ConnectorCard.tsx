import { localText, useAppStore } from '../core';
import {
  providerPresentation,
  providerStatus,
  testMarker,
  type ConnectionEntry,
  type ProviderEntry,
} from './connectorRules';

export interface ConnectorCardProps {
  provider: ProviderEntry;
  connection?: ConnectionEntry;
  runtimeReady: boolean;
  busy: string | null;
  onConnect(providerId: string): void;
  onTest(providerId: string): void;
  onRemove(providerId: string): void;
}

const STATUS_TONE = {
  connected: 'brand',
  ready: 'muted',
  blocked: 'warn',
  unconfigured: 'warn',
} as const;

export function ConnectorCard({
  provider,
  connection,
  runtimeReady,
  busy,
  onConnect,
  onTest,
  onRemove,
}: ConnectorCardProps) {
  const locale = useAppStore((s) => s.locale);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const { icon, name, hint } = providerPresentation(provider, locale);
  const status = providerStatus(provider, !!connection, runtimeReady);
  const statusText = {
    connected: t('Connected', '已连接'),
    ready: t('Ready', '可连接'),
    blocked: t('Runtime blocked', '环境待配置'),
    unconfigured: t('Not configured', '待配置'),
  }[status];
  const anyBusy = busy !== null;
  const id = provider.id;

  return (
    <li
      className="zw-card"
      data-testid="native-connector-provider"
      data-provider-id={id}
      data-status={status}
    >
      <div className="zw-card__head">
        <span className="zw-tile" aria-hidden="true">
          {icon}
        </span>
        <strong className="zw-card__title">{name}</strong>
        <span className={`zw-chip zw-chip--${STATUS_TONE[status]}`}>{statusText}</span>
      </div>
      <p className="zw-card__text">{hint}</p>
      {connection?.providerEmail ? (
        <p className="zw-card__muted">{connection.providerEmail}</p>
      ) : null}
      <div className="zw-card__actions">
        {connection ? (
          <>
            <button
              type="button"
              className="z-button z-button--ghost zw-small"
              disabled={anyBusy}
              onClick={() => onTest(id)}
              data-testid={`native-connector-${id}-test`}
            >
              {busy === testMarker(id) ? t('Checking', '检查中') : t('Test', '测试')}
            </button>
            <button
              type="button"
              className="z-button z-button--ghost zw-small zw-danger-text"
              disabled={anyBusy}
              onClick={() => onRemove(id)}
              data-testid={`native-connector-${id}-disconnect`}
            >
              {busy === id ? t('Working', '处理中') : t('Remove', '断开')}
            </button>
          </>
        ) : (
          <button
            type="button"
            className="z-button z-button--primary zw-small"
            disabled={anyBusy || !provider.configured || !runtimeReady}
            onClick={() => onConnect(id)}
            data-testid={`native-connector-${id}-connect`}
          >
            {busy === id ? t('Starting', '启动中') : t('Connect', '连接')}
          </button>
        )}
      </div>
    </li>
  );
}
