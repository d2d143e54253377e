import { useQueryClient } from '@tanstack/react-query';
import { useId, useRef, useState } from 'react';
import {
  cacheKeys,
  errorText,
  localText,
  returnToSimulatedTeam,
  saveModelSettings,
  testModelConnection,
  useAppStore,
  type ModelCheck,
  type ModelSettings,
  type TeamEngine,
} from '../core';
import { SegmentedChoice, useToast } from '../ui';
import { KeyField } from './KeyField';
import {
  addressWarning,
  checkRequest,
  formChanged,
  formOf,
  keyMovesToAnotherServer,
  lastCheckOf,
  saveRequest,
  type ModelForm,
} from './modelSettingsRules';
import { checkResultText, formProblemText, modelProblemText, saveErrorText } from './modelTexts';
import { useOfferedModels } from './queries';
import '../ui/styles/tones.css';

/** A check made from this form, with the models it found, for the form as it was then. */
interface FreshCheck {
  check: ModelCheck;
  models: string[];
}

export function ModelSettingsForm({ settings }: { settings: ModelSettings }) {
  const locale = useAppStore((s) => s.locale);
  const backendUrl = useAppStore((s) => s.backendUrl);
  const cache = useQueryClient();
  const toast = useToast();
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const ids = {
    engine: useId(),
    address: useId(),
    warning: useId(),
    model: useId(),
    models: useId(),
    context: useId(),
    result: useId(),
  };

  const [form, setForm] = useState<ModelForm>(() => formOf(settings));
  const [fresh, setFresh] = useState<FreshCheck | null>(null);
  const [checking, setChecking] = useState(false);
  const [saving, setSaving] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  // Each edit makes a running check's answer stale: it no longer speaks of the form.
  const edits = useRef(0);

  const typedAddress = form.baseUrl.trim();
  const savedList = useOfferedModels(
    backendUrl,
    settings.mode === 'model' && settings.baseUrl !== '',
  );
  const models = new Set<string>(fresh?.models ?? []);
  if (typedAddress === settings.baseUrl) for (const m of savedList.data ?? []) models.add(m);

  const update = (patch: Partial<ModelForm>) => {
    edits.current += 1;
    setForm((now) => ({ ...now, ...patch }));
    setFresh(null);
    setProblem(null);
  };

  const test = () => {
    const request = checkRequest(form);
    if (request.kind === 'invalid') {
      setProblem(formProblemText(request.problem, locale));
      return;
    }
    const asked = edits.current;
    setChecking(true);
    setProblem(null);
    setFresh(null);
    testModelConnection(backendUrl, request.input).then(
      (result) => {
        setChecking(false);
        if (asked === edits.current) setFresh({ check: result, models: result.models });
      },
      (error: unknown) => {
        setChecking(false);
        setProblem(
          t(`Could not run the check: ${errorText(error)}`, `无法进行检查：${errorText(error)}`),
        );
      },
    );
  };

  const save = () => {
    const request = saveRequest(form, settings);
    if (request.kind === 'nothing') return;
    if (request.kind === 'invalid') {
      setProblem(formProblemText(request.problem, locale));
      return;
    }
    setSaving(true);
    setProblem(null);
    const saving =
      request.kind === 'simulated'
        ? returnToSimulatedTeam(backendUrl)
        : saveModelSettings(backendUrl, request.input);
    saving.then(
      (saved) => {
        setSaving(false);
        edits.current += 1;
        setFresh(null);
        if (saved) {
          cache.setQueryData(cacheKeys.modelSettings(backendUrl), saved);
          // The typed key goes with the form it was typed in.
          setForm(formOf(saved));
        } else {
          void cache.invalidateQueries({ queryKey: cacheKeys.modelSettings(backendUrl) });
        }
        void cache.invalidateQueries({ queryKey: cacheKeys.offeredModels(backendUrl) });
        toast.success(
          request.kind === 'simulated'
            ? t('Back to the simulated team.', '已切回模拟团队。')
            : t(
                'Saved. The next task uses the model server.',
                '已保存。下一个任务起使用模型服务。',
              ),
        );
      },
      (error: unknown) => {
        setSaving(false);
        setProblem(saveErrorText(error, locale));
      },
    );
  };

  const warning = form.engine === 'model' ? addressWarning(form, settings) : null;
  const shown = fresh?.check ?? lastCheckOf(form, settings);
  let resultText = '';
  if (checking) resultText = t('Testing the connection…', '正在测试连接…');
  else if (shown) resultText = checkResultText(shown, locale);

  let hint: string;
  if (form.engine === 'model') {
    hint = t(
      'Every teammate answers through an OpenAI-compatible server (Ollama, llama.cpp, vLLM, LM Studio or a hosted one). A save applies from the next task.',
      '每位成员都通过 OpenAI 兼容服务回答（Ollama、llama.cpp、vLLM、LM Studio 或托管服务）。保存后从下一个任务起生效。',
    );
  } else if (settings.mode === 'model') {
    hint = t(
      'Saving hands the team back to the simulated team and removes the stored key.',
      '保存后将切回模拟团队，并删除已保存的密钥。',
    );
  } else {
    hint = t(
      'The built-in simulated team answers. Choose Model server to connect a language model.',
      '由内置的模拟团队回答。选择“模型服务”即可接入语言模型。',
    );
  }

  return (
    <div className="zai" data-testid="model-settings" data-mode={settings.mode}>
      <div className="zai-field">
        <span className="zai-label" id={ids.engine}>
          {t('Team engine', '团队引擎')}
        </span>
        <SegmentedChoice<TeamEngine>
          value={form.engine}
          onChange={(engine) => update({ engine })}
          labelledBy={ids.engine}
          testId="model-settings-mode"
          options={[
            { value: 'simulated', label: t('Simulated team', '模拟团队') },
            { value: 'model', label: t('Model server', '模型服务') },
          ]}
        />
      </div>
      <p className="zai-hint">{hint}</p>

      {form.engine === 'model' && (
        <>
          <div className="zai-field">
            <label className="zai-label" htmlFor={ids.address}>
              {t('Server address', '服务地址')}
            </label>
            <input
              id={ids.address}
              className="z-input z-input--mono"
              type="url"
              inputMode="url"
              autoComplete="off"
              autoCapitalize="none"
              spellCheck={false}
              placeholder="http://127.0.0.1:11434/v1"
              value={form.baseUrl}
              onChange={(e) => update({ baseUrl: e.target.value })}
              aria-describedby={warning ? ids.warning : undefined}
              data-testid="model-settings-base-url"
            />
          </div>
          {warning && (
            <p
              id={ids.warning}
              className="zai-warning zw-tone--warning"
              data-testid="model-settings-warning"
              data-code={warning.code}
            >
              {modelProblemText(warning, locale)}
            </p>
          )}

          <KeyField
            locale={locale}
            keySet={settings.keySet}
            fromEnvironment={settings.keySource === 'environment'}
            edit={form.keyEdit}
            text={form.keyText}
            keyMoves={keyMovesToAnotherServer(form, settings)}
            onEdit={(keyEdit) => update({ keyEdit, keyText: '' })}
            onText={(keyText) => update({ keyText })}
          />

          <div className="zai-field">
            <label className="zai-label" htmlFor={ids.model}>
              {t('Model', '模型')}
            </label>
            <input
              id={ids.model}
              className="z-input z-input--mono"
              list={ids.models}
              autoComplete="off"
              autoCapitalize="none"
              spellCheck={false}
              placeholder={t('The server’s first model', '服务提供的第一个模型')}
              value={form.model}
              onChange={(e) => update({ model: e.target.value })}
              data-testid="model-settings-model"
            />
            <datalist id={ids.models} data-testid="model-settings-models">
              {[...models].map((m) => (
                <option key={m} value={m} />
              ))}
            </datalist>
          </div>

          <div className="zai-field">
            <label className="zai-label" htmlFor={ids.context}>
              {t('Context size (tokens)', '上下文大小（token）')}
            </label>
            <input
              id={ids.context}
              className="z-input zai-context"
              type="number"
              inputMode="numeric"
              min={256}
              max={2097152}
              step={1}
              value={form.contextTokens}
              onChange={(e) => update({ contextTokens: e.target.value })}
              data-testid="model-settings-context"
            />
          </div>
        </>
      )}

      <div className="zai-actions">
        {form.engine === 'model' && (
          <button
            type="button"
            className="z-button z-button--ghost"
            onClick={test}
            disabled={checking}
            aria-describedby={ids.result}
            data-testid="model-settings-test"
          >
            {t('Test connection', '测试连接')}
          </button>
        )}
        <button
          type="button"
          className="z-button z-button--primary"
          onClick={save}
          disabled={saving || !formChanged(form, settings)}
          data-testid="model-settings-save"
        >
          {saving ? t('Saving…', '正在保存…') : t('Save', '保存')}
        </button>
      </div>
      {form.engine === 'model' && (
        <p
          id={ids.result}
          className={
            shown && !checking
              ? `zai-result zai-result--${shown.ok ? 'ok' : 'failed'}`
              : 'zai-result'
          }
          role="status"
          aria-live="polite"
          data-testid="model-settings-test-result"
          data-ok={shown && !checking ? String(shown.ok) : undefined}
          data-code={shown && !checking ? shown.error?.code : undefined}
        >
          {resultText}
        </p>
      )}
      {problem && (
        <p className="zai-problem" role="alert" data-testid="model-settings-error">
          {problem}
        </p>
      )}
    </div>
  );
}
