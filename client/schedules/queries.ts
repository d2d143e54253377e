// Reads of the schedules drawer.
import { useQuery } from '@tanstack/react-query';
import { cacheKeys, listSchedules, scheduleHealth } from '../core';

export function useScheduleList(url: string) {
  return useQuery({
    queryKey: cacheKeys.schedules(url),
    queryFn: () => listSchedules(url),
    retry: false,
  });
}

export function useScheduleHealth(url: string) {
  return useQuery({
    queryKey: cacheKeys.scheduleHealth(url),
    queryFn: () => scheduleHealth(url),
    retry: false,
  });
}
