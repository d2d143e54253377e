// What the connectors drawer remembers while it is closed: the provider it is working on.
import { create } from 'zustand';

interface ConnectorsDrawerState {
  /** A provider id (connecting or removing), "test:{id}" (verifying), or null. */
  connectorBusy: string | null;
  set(patch: Partial<Omit<ConnectorsDrawerState, 'set'>>): void;
}

export const useConnectorsDrawerState = create<ConnectorsDrawerState>((set) => ({
  connectorBusy: null,
  set: (patch) => set(patch),
}));
