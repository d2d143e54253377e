import { create } from 'zustand';

export type ToastTone = 'info' | 'success' | 'warn' | 'error';

export interface Toast {
  id: string;
  tone: ToastTone;
  text: string;
}

export interface ToastCalls {
  info(text: string): void;
  success(text: string): void;
  warn(text: string): void;
  error(text: string): void;
}

export const TOAST_LIFETIME_MS = 3200;

export function makeToastId(now: number = Date.now(), random: number = Math.random()): string {
  return `t_${now}_${random.toString(36).slice(2, 6)}`;
}

interface ToastState {
  toasts: Toast[];
  push(tone: ToastTone, text: string): void;
  dismiss(id: string): void;
}

export const useToastStore = create<ToastState>((set, get) => ({
  toasts: [],
  push(tone, text) {
    const toast: Toast = { id: makeToastId(), tone, text };
    set({ toasts: [...get().toasts, toast] });
    setTimeout(() => get().dismiss(toast.id), TOAST_LIFETIME_MS);
  },
  dismiss(id) {
    const rest = get().toasts.filter((t) => t.id !== id);
    if (rest.length !== get().toasts.length) set({ toasts: rest });
  },
}));

function callsOf(push: (tone: ToastTone, text: string) => void): ToastCalls {
  return {
    info: (text) => push('info', text),
    success: (text) => push('success', text),
    warn: (text) => push('warn', text),
    error: (text) => push('error', text),
  };
}

const viewCalls = callsOf((tone, text) => useToastStore.getState().push(tone, text));

/** The four toast calls for views (stable across renders). */
export function useToast(): ToastCalls {
  return viewCalls;
}

// Code outside views reaches toasts only once the layout has registered itself;
// earlier calls are dropped on purpose (nothing is on screen to show them).
let accessPoint: ToastCalls | null = null;

export function registerToastAccess(): () => void {
  accessPoint = viewCalls;
  return () => {
    if (accessPoint === viewCalls) accessPoint = null;
  };
}

export function showToast(tone: ToastTone, text: string): void {
  accessPoint?.[tone](text);
}

export const toast: ToastCalls = callsOf(showToast);
