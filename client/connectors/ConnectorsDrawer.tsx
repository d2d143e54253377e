import { useQueryClient } from '@tanstack/react-query';
import {
  disconnectConnector,
  errorText,
  localText,
  openExternal,
  startConnectorOAuth,
  testConnector,
  useAppStore,
} from '../core';
import { InlineStatusBox, StatTile, useToast } from '../ui';
import { ConnectorCard } from './ConnectorCard';
import {
  connectionsOf,
  connectorService,
  providersOf,
  testMarker,
  verifiedWho,
} from './connectorRules';
import { useConnectorConnections, useConnectorProviders } from './queries';
import { useConnectorsDrawerState } from './connectorsDrawerState';
import '../ui/styles/WorkspaceDrawerParts.css';

export function ConnectorsSubtitle() {
  const locale = useAppStore((s) => s.locale);
  return <>{localText('Grant AI access to external sources', '给 AI 授权外部资料源', locale)}</>;
}

export function ConnectorsDrawer() {
  const locale = useAppStore((s) => s.locale);
  const url = useAppStore((s) => s.backendUrl);
  const queryClient = useQueryClient();
  const toast = useToast();
  const busy = useConnectorsDrawerState((s) => s.connectorBusy);
  const setState = useConnectorsDrawerState((s) => s.set);
  const providersRead = useConnectorProviders(url);
  const connectionsRead = useConnectorConnections(url);
  const t = (en: string, zh: string) => localText(en, zh, locale);

  const failed = providersRead.isError || connectionsRead.isError;
  const service = connectorService(providersRead.data, connectionsRead.data, failed);
  const providers = providersOf(providersRead.data);
  const connections = connectionsOf(connectionsRead.data);
  const loading = providersRead.isPending || connectionsRead.isPending;

  const refresh = () => {
    void queryClient.invalidateQueries({ queryKey: ['native-connectors-providers'] });
    void queryClient.invalidateQueries({ queryKey: ['native-connectors-connections'] });
  };

  // One action at a time; the marker outlives a closed drawer.
  const run = async (
    marker: string,
    action: () => Promise<void>,
    failure: (e: string) => string,
  ) => {
    if (useConnectorsDrawerState.getState().connectorBusy !== null) return;
    setState({ connectorBusy: marker });
    try {
      await action();
    } catch (error) {
      toast.error(failure(errorText(error)));
    } finally {
      setState({ connectorBusy: null });
    }
  };

  const connect = (providerId: string) =>
    run(
      providerId,
      async () => {
        const answer = await startConnectorOAuth(url, providerId, window.location.href);
        const address = (answer as { authorizeUrl?: unknown } | null)?.authorizeUrl;
        await openExternal(typeof address === 'string' ? address : '');
        toast.info(t('Authorization opened', '授权页已打开'));
      },
      (e) => t(`Could not start authorization: ${e}`, `启动授权失败: ${e}`),
    );

  const verify = (providerId: string) =>
    run(
      testMarker(providerId),
      async () => {
        const who = verifiedWho(await testConnector(url, providerId));
        toast.success(t(`Authorization verified: ${who}`, `授权检查通过：${who}`));
        refresh();
      },
      (e) => t(`Authorization check failed: ${e}`, `授权检查失败: ${e}`),
    );

  const remove = (providerId: string) =>
    run(
      providerId,
      async () => {
        await disconnectConnector(url, providerId);
        toast.success(t('Disconnected', '已断开'));
        refresh();
      },
      (e) => t(`Disconnect failed: ${e}`, `断开失败: ${e}`),
    );

  const serviceText = service.serviceReady
    ? t(
        'Ready. Connected sources can be verified before AI uses them.',
        '已就绪。AI 使用资料源前可先验真授权。',
      )
    : service.storageReady
      ? t('Secure token storage is not ready yet.', '安全 Token 存储暂未就绪。')
      : t(
          'Connector storage is resyncing. Chat and file tasks still work.',
          '连接器存储正在同步。聊天和文件任务不受影响。',
        );

  return (
    <div className="zw-drawer" data-testid="native-connectors-drawer">
      <div className="zw-figures zw-figures--two" data-testid="native-connectors-summary">
        <StatTile caption={t('Authorized', '已授权')} value={connections.length} tone="brand" />
        <StatTile
          caption={t('Configured', '已配置')}
          value={providers.filter((p) => p.configured).length}
        />
      </div>

      <section
        className={`zw-service ${service.serviceReady ? 'zw-service--ok' : 'zw-service--warn'}`}
        data-testid="native-connectors-service-state"
        aria-label={t('Authorization status', '授权服务状态')}
      >
        <div className="zw-caption">{t('Authorization status', '授权服务状态')}</div>
        <p>{serviceText}</p>
        {service.tokenCryptoReason ? (
          <p className="zw-service__reason">{service.tokenCryptoReason}</p>
        ) : null}
      </section>

      {failed ? (
        <div className="zw-recovery" role="alert" data-testid="native-connectors-recovery">
          <span>{t('Connected tools are resyncing', '外部工具正在重新同步')}</span>
          <button type="button" className="z-button z-button--ghost zw-small" onClick={refresh}>
            {t('Retry', '重试')}
          </button>
        </div>
      ) : null}

      {loading ? (
        <InlineStatusBox>{t('Loading connected tools...', '正在读取外部工具...')}</InlineStatusBox>
      ) : providers.length === 0 ? (
        <InlineStatusBox>
          {t('No external tools are configured yet.', '暂未配置外部工具。')}
        </InlineStatusBox>
      ) : (
        <ul className="zw-list">
          {providers.map((provider) => (
            <ConnectorCard
              key={provider.id}
              provider={provider}
              connection={connections.find((c) => c.provider === provider.id)}
              runtimeReady={service.runtimeReady}
              busy={busy}
              onConnect={connect}
              onTest={verify}
              onRemove={remove}
            />
          ))}
        </ul>
      )}
    </div>
  );
}
