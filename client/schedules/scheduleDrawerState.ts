// What the schedules drawer remembers while it is closed: the new schedule's fields, the one
// being edited and the last receipt.
import { create } from 'zustand';
import { localText, useAppStore } from '../core';
import { DEFAULT_CRON } from './scheduleRules';

export interface ScheduleEdit {
  id: string;
  prompt: string;
  cron: string;
}

export type ScheduleReceipt = 'created' | 'paused' | 'resumed' | 'queued' | 'updated' | 'deleted';

interface ScheduleDrawerState {
  newPrompt: string;
  newCron: string;
  editing: ScheduleEdit | null;
  receipt: ScheduleReceipt | null;
  set(patch: Partial<Omit<ScheduleDrawerState, 'set'>>): void;
}

function initialPrompt(): string {
  return localText(
    'Every morning, summarize the three things I should move today.',
    '每天早上帮我整理今天最该推进的三件事。',
    useAppStore.getState().locale,
  );
}

export const useScheduleDrawerState = create<ScheduleDrawerState>((set) => ({
  newPrompt: initialPrompt(),
  newCron: DEFAULT_CRON,
  editing: null,
  receipt: null,
  set: (patch) => set(patch),
}));
