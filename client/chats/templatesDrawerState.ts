// What the templates drawer keeps while it is closed: the search text, the chosen category and
// whether a start is running (a start outlives the drawer and still lands in the new chat).
import { create } from 'zustand';
import { ALL_CATEGORIES } from './templateRules';

interface TemplatesDrawerState {
  search: string;
  category: string;
  starting: boolean;
  setSearch(search: string): void;
  setCategory(category: string): void;
  setStarting(starting: boolean): void;
}

export const useTemplatesDrawerState = create<TemplatesDrawerState>((set) => ({
  search: '',
  category: ALL_CATEGORIES,
  starting: false,
  setSearch: (search) => set({ search }),
  setCategory: (category) => set({ category }),
  setStarting: (starting) => set({ starting }),
}));
