import { useQueryClient } from '@tanstack/react-query';
import {
  errorText,
  localText,
  navigate,
  requestComposePrefill,
  useAppStore,
  type SessionMemory,
} from '../core';
import { useToast } from '../ui';
import { teamApi } from './api';
import { GrowthDossier } from './GrowthDossier';
import { GrowthProfileEditor } from './GrowthProfileEditor';
import { contractSyncKey, growthDraftFrom, growthSyncKey } from './growthProfile';
import { MemberActions } from './MemberActions';
import { memberFlows } from './memberFlows';
import { MemberHero } from './MemberHero';
import {
  memberOutputs,
  priorityMemories,
  profileMapEntry,
  skillPackages,
  styleMap,
  taskReceipts,
  trainingRecord,
  type ResolvedMember,
} from './memberProfile';
import { useMemberArtifacts, useMemberMemory, useMemberTasks, useSessionMemory } from './queries';
import { SkillPackagesPanel } from './SkillPackagesPanel';
import { useResettableState } from './useResettableState';

/** Everything the profile shows of one resolved AI, derived afresh on every display. */
export function MemberProfileView({ resolved }: { resolved: ResolvedMember }) {
  const locale = useAppStore((s) => s.locale);
  const url = useAppStore((s) => s.backendUrl);
  const sessionId = useAppStore((s) => s.currentSessionId);
  const projectId = useAppStore((s) => s.currentProjectId);
  const setCurrent = useAppStore((s) => s.setCurrent);
  const setOpenDrawer = useAppStore((s) => s.setOpenDrawer);
  const setTaskAuditId = useAppStore((s) => s.setTaskAuditId);
  const cache = useQueryClient();
  const toast = useToast();
  const { profile, teammate, profession, candidates } = resolved;

  const memory: SessionMemory | undefined = useSessionMemory(url, sessionId).data;
  const memoryItems = useMemberMemory(url, projectId).data?.items;
  const tasks = useMemberTasks(url, sessionId).data;
  const artifacts = useMemberArtifacts(url, projectId, sessionId).data;

  const savedGrowth = profileMapEntry(styleMap(memory, 'agentGrowthProfiles'), candidates);
  const savedContract = profileMapEntry(styleMap(memory, 'agentSkillContracts'), candidates);
  const [draft, setDraft] = useResettableState(
    () => growthDraftFrom(savedGrowth),
    growthSyncKey(savedGrowth, profile.id),
  );
  const [note, setNote] = useResettableState(
    () => (typeof savedContract?.note === 'string' ? savedContract.note : ''),
    contractSyncKey(savedContract, profile.id),
  );

  const packages = skillPackages(profile, profession?.id);
  const training = trainingRecord(memory, candidates);
  const priority = priorityMemories(memoryItems ?? [], profile, draft.pinnedOnly);
  const receipts = taskReceipts(tasks ?? [], profile);
  const outputs = memberOutputs(artifacts ?? [], receipts, profile);

  const flows = memberFlows({
    url,
    locale,
    sessionId,
    projectId,
    profile,
    teammate,
    packages,
    api: teamApi,
    setCurrent,
    setOpenDrawer,
    invalidate: (queryKey) => void cache.invalidateQueries({ queryKey }),
    prefill: requestComposePrefill,
    navigate,
    toast,
    errorText,
  });

  return (
    <div className="zm-page" data-testid="native-member-page">
      <div className="zm-page__inner">
        <header className="zm-subheader">
          <button
            type="button"
            className="zm-back"
            aria-label="Back"
            title={localText('Back', '返回', locale)}
            onClick={() => window.history.back()}
          >
            ‹
          </button>
          <h1 className="zm-subheader__title">{localText('AI profile', 'AI 详情', locale)}</h1>
        </header>
        <MemberHero
          locale={locale}
          profile={profile}
          teammate={teammate}
          memorySummary={typeof memory?.summaryText === 'string' ? memory.summaryText : ''}
          training={training}
          priorityCount={priority.length}
          receiptCount={receipts.length}
          onTrain={flows.train}
        />
        <GrowthDossier
          locale={locale}
          training={training}
          priority={priority}
          packageCount={packages.length}
          receipts={receipts}
          outputs={outputs}
          onTrain={flows.train}
          onOpenDrawer={setOpenDrawer}
          onOpenTask={setTaskAuditId}
        />
        <GrowthProfileEditor
          locale={locale}
          name={profile.name}
          draft={draft}
          onChange={setDraft}
          onSave={flows.saveGrowthProfile}
        />
        <SkillPackagesPanel
          locale={locale}
          profile={profile}
          packages={packages}
          savedContract={savedContract}
          helpedCount={receipts.filter((r) => r.status === 'SUCCESS').length}
          note={note}
          onNoteChange={setNote}
          onSave={flows.saveSkillContract}
        />
        <MemberActions
          locale={locale}
          name={profile.name}
          state={teammate?.state ?? 'idle'}
          onDirectChat={flows.directChat}
          onAddToGroup={flows.addToGroup}
        />
      </div>
    </div>
  );
}
