// @vitest-environment jsdom
// The frame draws what the features declare: settings sections in their order and pieces in
// the slots, also those that load with a chunk of their own.
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { useAppStore, type Registry, type SettingsSectionEntry } from '../core';
import { lazyView } from '../ui';
import { framePieces } from './framePieces';
import { RegistryProvider } from './registry';
import { SettingsDrawerBody } from './SettingsDrawer';
import { Slot } from './Slot';

const Note = ({ text }: { text: string }) => <p data-testid="piece">{text}</p>;
const later = (text: string) =>
  lazyView(async () => ({ Piece: () => <Note text={text} /> }), 'Piece');

function registryWith(parts: Partial<Registry>): Registry {
  return {
    ...({} as Registry),
    settings: [],
    slots: { titleBar: [], aboveMain: [], overlays: [], background: [] },
    ...parts,
  };
}

afterEach(cleanup);

it("draws the settings sections by their order, features' among the frame's, then sign-out", async () => {
  useAppStore.setState({ locale: 'en' });
  const notifications: SettingsSectionEntry = {
    id: 'notifications',
    order: 150,
    caption: { en: 'Notifications', zh: '通知' },
    view: later('desktop notifications'),
  };
  const settings = [...(framePieces.settings ?? []), notifications].sort(
    (a, b) => a.order - b.order,
  );
  render(
    <RegistryProvider registry={registryWith({ settings })}>
      <SettingsDrawerBody />
    </RegistryProvider>,
  );
  await act(async () => {});
  const drawer = screen.getByTestId('native-settings-drawer');
  const captions = [...drawer.querySelectorAll('.z-setting-section__caption')].map(
    (c) => c.textContent,
  );
  expect(captions).toEqual(['Appearance', 'Notifications', 'Backend']);
  expect(screen.getByTestId('piece').textContent).toBe('desktop notifications');
  expect(drawer.lastElementChild?.getAttribute('data-testid')).toBe('native-settings-sign-out');
});

it('draws the pieces of a slot in order, each as soon as its chunk is there', async () => {
  const slots = {
    titleBar: [],
    aboveMain: [
      { id: 'first', view: () => <Note text="first" /> },
      { id: 'second', view: later('second') },
      { id: 'third', view: () => <Note text="third" /> },
    ],
    overlays: [],
    background: [],
  };
  render(
    <RegistryProvider registry={registryWith({ slots })}>
      <Slot name="aboveMain" />
    </RegistryProvider>,
  );
  expect(screen.getAllByTestId('piece').map((p) => p.textContent)).toEqual(['first', 'third']);
  await act(async () => {});
  expect(screen.getAllByTestId('piece').map((p) => p.textContent)).toEqual([
    'first',
    'second',
    'third',
  ]);
});
