import { Suspense } from 'react';
import type { SlotName } from '../core';
import { useRegistry } from './registry';

/** The pieces the features put in one of the frame's slots, in their order. */
export function Slot({ name }: { name: SlotName }) {
  const pieces = useRegistry().slots[name];
  return (
    <>
      {pieces.map(({ id, view: Piece }) => (
        // A piece that loads with its own chunk shows nothing until it is there.
        <Suspense key={id} fallback={null}>
          <Piece />
        </Suspense>
      ))}
    </>
  );
}
