import { localText, useAppStore } from '../core';
import { workpacks, type Workpack } from './composerRules';

interface Props {
  chosen: Workpack | null;
  open: boolean;
  onToggle(): void;
  onChoose(workpack: Workpack): void;
}

export function WorkpackPicker({ chosen, open, onToggle, onChoose }: Props) {
  const locale = useAppStore((s) => s.locale);
  return (
    <div className="zc-workpack">
      <button
        type="button"
        className="zc-tool"
        aria-label={localText('Choose workpack', '选择工作包', locale)}
        aria-expanded={open}
        onClick={onToggle}
      >
        <span aria-hidden="true">{chosen ? chosen.icon : '+'}</span>{' '}
        {chosen ? localText(chosen.en, chosen.zh, locale) : localText('Workpack', '工作包', locale)}
      </button>
      {open && (
        <div className="zc-workpack-menu" role="menu">
          <div className="zc-menu-head">{localText('Workpack', '选择意图', locale)}</div>
          {workpacks.map((w) => (
            <button
              key={w.kind}
              type="button"
              role="menuitem"
              className="zc-workpack-item"
              data-testid={`native-workpack-${w.kind}`}
              onClick={() => onChoose(w)}
            >
              <span aria-hidden="true">{w.icon}</span>
              <span className="zc-workpack-name">{localText(w.en, w.zh, locale)}</span>
              <span className="zc-workpack-hint">{localText(w.hintEn, w.hintZh, locale)}</span>
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
