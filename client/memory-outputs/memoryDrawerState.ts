// What the memory drawer remembers while it is closed: the draft of a new memory.
import { create } from 'zustand';

interface MemoryDrawerState {
  memoryDraft: string;
  set(patch: Partial<Omit<MemoryDrawerState, 'set'>>): void;
}

export const useMemoryDrawerState = create<MemoryDrawerState>((set) => ({
  memoryDraft: '',
  set: (patch) => set(patch),
}));
