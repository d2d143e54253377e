// The client foundation: store and settings, transport and sign-in, workspace records, the
// workspace operations and the native bridge. Other client folders import from here only.
import './bridgeGlobal';

export type { DragDropEvent, ZarnuShellBridge } from './bridgeGlobal';

// Build configuration
export { buildConfig, HOSTED_API_URL, LOCAL_DEV_SERVER_URL, PUBLIC_WORKSPACE_URL } from './config';
export type { BuildConfig } from './config';

// The one beat of the page's polls
export { createPollClock, pollClock, POLL_BEAT_MS } from './pollClock';
export type { PageVisibility, PollClock, PollId, PollOptions } from './pollClock';

// Addresses: the route table with typed paths, drawer keys, tab ids; moving between them
export {
  DEFAULT_PATH,
  DEFAULT_ROUTE,
  DRAWER_KEYS,
  matchRoute,
  paths,
  ROUTE_PATTERNS,
} from './addresses';
export type { DrawerKey, RouteMatch, RouteName, RouteParams, TabId } from './addresses';
export {
  currentRoutePath,
  navigate,
  onNavigate,
  pathFromHash,
  redirectBareRoute,
} from './navigate';
export type { NavigateOptions } from './navigate';

// What a feature declares about itself
export { defineFeature, prefetchRead } from './manifest';
export type {
  DrawerEntry,
  DrawerTable,
  FeatureManifest,
  FrameSlots,
  NavigationTab,
  Registry,
  RouteEntry,
  RouteTable,
  SettingsSectionEntry,
  SlotName,
  SlotPiece,
  TabEntry,
  TextPair,
  View,
  WarmUpContext,
} from './manifest';

// The query cache: its keys, the reads the polls keep, the cache itself
export { cacheFamily, cacheKeys, inCacheFamily } from './cacheKeys';
export type { CacheFamily } from './cacheKeys';
export {
  hasUnnamedMember,
  KEPT_FRESH_MS,
  keptProjects,
  keptRead,
  readSessionTasks,
} from './keptReads';
export type { SessionTaskReads } from './keptReads';
export { createQueryCache, QUERY_STALE_MS } from './queryCache';

// Storage, events, theme
export { readStored, writeStored, removeStored, StorageKeys } from './storage';
export { AppEvents, announce, fireAppEvent, onAppEvent, requestComposePrefill } from './events';
export type { AppEventName, AppEventPayloads } from './events';
export {
  applyTheme,
  FONT_STACK,
  RAISED_SHADOW,
  systemTheme,
  themePalette,
  WINDOW_THEME_COLOR,
} from './theme';
export type { Theme, ThemeProperty } from './theme';

// Store and text utilities
export {
  appStoreCreator,
  initialAppState,
  initialBackendUrl,
  initialLocale,
  initialTheme,
  useAppStore,
} from './store';
export type { AppStore, AppStoreActions, AppStoreState, CurrentSelection } from './store';
export { bilingualText, isChineseText, localText } from './text';
export { currentKeyPlatform, keyPlatformOf, modifierKeyName, shortcutText } from './keyNames';
export type { KeyPlatform } from './keyNames';
export { errorText } from './errorText';
export type { Locale } from './text';
export { clientMode, normalizeWebImUrl, webAuditLink, webImUrl } from './settings';

// Records and small readers for loosely shaped server JSON
export type * from './records';
export {
  asList,
  asObject,
  cleanTextList,
  firstChars,
  firstText,
  isObject,
  textOf,
  textOr,
} from './values';

// Transport and sign-in
export {
  apiErrorFromBody,
  ApiRequestError,
  apiRequest,
  artifactDownloadUrl,
  authMe,
  AuthRequiredError,
  clearAuthTokens,
  ensureLocalQaSession,
  hasAuthToken,
  hasErrorCode,
  isLocalBackend,
  loginWithLocalQa,
  loginWithPassword,
  normalizeBackendUrl,
  pathSegment,
  postLogin,
  readAuthToken,
  readCsrfToken,
  signOut,
  storeAuthTokens,
} from './transport';
export type { ApiRequestOptions, SignInResult } from './transport';

// Normalisers, profession catalogue, company profile
export {
  languageHint,
  matchProfession,
  normalizeArtifact,
  normalizeCard,
  normalizeHandoff,
  normalizeMemoryItem,
  normalizeMemoryStats,
  normalizeMessage,
  normalizeProject,
  normalizeSession,
  normalizeSessionAgent,
  normalizeSessionSettings,
  normalizeStrategyTemplates,
  normalizeTask,
  normalizeTaskStatus,
  normalizeTaskTemplates,
  normalizeTrace,
  traceType,
} from './normalize';
export { ProfessionCatalogue } from './professions';
export type { BilingualLabel, Profession, ProfessionMember } from './professions';
export {
  COMPANY_PROFILE_TAG,
  COMPANY_PROFILE_TITLE,
  companyProfileForSaving,
  companyProfileFromText,
  defaultCompanyProfile,
} from './companyProfile';

// Workspace operations, one module per concern
export * from './operations/workspace';
export * from './operations/chats';
export * from './operations/chatMembers';
export * from './operations/workflow';
export * from './operations/templates';
export * from './operations/tasks';
export * from './operations/messages';
export * from './operations/chatMemory';
export * from './operations/upload';
export * from './operations/memory';
export * from './operations/outputs';
export * from './operations/goals';
export * from './operations/team';
export * from './operations/connectors';
export * from './operations/schedules';
export * from './operations/approvals';
export * from './operations/activity';
export * from './operations/insights';
export * from './operations/model';
export * from './operations/modelChanges';
export { WorkspaceApi } from './operations/catalogue';

// Native bridge
export {
  cancelUpload,
  captureScreenshot,
  invokeCommand,
  isDesktopRuntime,
  isOldAndroidWebView,
  makeLocalId,
  NativeBridge,
  openExternal,
  pingBackend,
  setWindowTitle,
  subscribeFileDrops,
  subscribeUploadProgress,
  toDroppedItem,
  uploadDroppedFiles,
  uploadProgressAvailable,
} from './nativeBridge';
export type {
  PingResult,
  ScreenshotResult,
  UploadArgs,
  UploadEvent,
  UploadResult,
} from './nativeBridge';
export { tellShellLocale } from './shellWindow';
export { autostartAvailable, readAutostart, setUnread, writeAutostart } from './desktopHabits';
export {
  desktopNotificationsAvailable,
  pageOutOfSight,
  showDesktopNotification,
  subscribeNotificationActivations,
} from './desktopNotifications';
export type { NotificationEvent, ShellNotification } from './desktopNotifications';

// Live updates from a server that streams its changes
export {
  LIVE_SAFETY_NET_MS,
  safetyNetMs,
  SAFETY_NET_TEST_KEY,
  startLiveUpdates,
} from './live/liveUpdates';
export type { LiveUpdates, LiveUpdatesOptions } from './live/liveUpdates';
