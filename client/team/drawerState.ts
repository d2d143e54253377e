// What the workspace drawers remember while they are closed: the connectors drawer's busy
// marker, the schedules drawer's fields, edit state and receipt, and the memory draft.
import { create } from 'zustand';
import { localText, useAppStore } from '../core';
import { DEFAULT_CRON } from './scheduleRules';

export interface ScheduleEdit {
  id: string;
  prompt: string;
  cron: string;
}

export type ScheduleReceipt = 'created' | 'paused' | 'resumed' | 'queued' | 'updated' | 'deleted';

interface DrawerState {
  /** A provider id (connecting or removing), "test:{id}" (verifying), or null. */
  connectorBusy: string | null;
  newPrompt: string;
  newCron: string;
  editing: ScheduleEdit | null;
  receipt: ScheduleReceipt | null;
  memoryDraft: string;
  set(patch: Partial<Omit<DrawerState, 'set'>>): void;
}

function initialPrompt(): string {
  return localText(
    'Every morning, summarize the three things I should move today.',
    '每天早上帮我整理今天最该推进的三件事。',
    useAppStore.getState().locale,
  );
}

export const useDrawerState = create<DrawerState>((set) => ({
  connectorBusy: null,
  newPrompt: initialPrompt(),
  newCron: DEFAULT_CRON,
  editing: null,
  receipt: null,
  memoryDraft: '',
  set: (patch) => set(patch),
}));
