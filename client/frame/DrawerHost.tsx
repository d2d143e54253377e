import { Suspense } from 'react';
import {
  localText,
  useAppStore,
  type DrawerKey,
  type DrawerTable,
  type Locale,
  type TextPair,
  type View,
} from '../core';
import { InlineStatusBox } from '../ui';
import { DrawerFrame } from './DrawerFrame';
import { useRegistry } from './registry';

function isTextPair(subtitle: TextPair | View): subtitle is TextPair {
  return typeof subtitle === 'object' && 'en' in subtitle;
}

function subtitleView(subtitle: TextPair | View | undefined, locale: Locale) {
  if (!subtitle) return undefined;
  if (isTextPair(subtitle)) return localText(subtitle.en, subtitle.zh, locale);
  const Subtitle = subtitle;
  return (
    <Suspense fallback={null}>
      <Subtitle />
    </Suspense>
  );
}

// Every drawer the features declared, opened by key (`setOpenDrawer`); each draws nothing while
// closed, and loads its body with its own chunk when it first opens (lazyView).
export function DrawerHost() {
  const { drawers } = useRegistry();
  const locale = useAppStore((s) => s.locale);
  const loading = localText('Loading…', '加载中…', locale);
  const keys = Object.keys(drawers) as (keyof DrawerTable)[];
  return (
    <>
      {keys.map((key: DrawerKey) => {
        const { title, width, body: Body, subtitle } = drawers[key];
        return (
          <DrawerFrame
            key={key}
            drawerKey={key}
            title={title.en}
            titleZh={title.zh}
            width={width}
            subtitle={subtitleView(subtitle, locale)}
          >
            <Suspense fallback={<InlineStatusBox>{loading}</InlineStatusBox>}>
              <Body />
            </Suspense>
          </DrawerFrame>
        );
      })}
    </>
  );
}
