import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import {
  announce,
  cacheFamily,
  cacheKeys,
  errorText,
  localText,
  shortcutText,
  useAppStore,
} from '../core';
import type { SessionAgent } from '../core';
import { useToast } from '../ui';
import {
  appendDictation,
  attachmentsInScope,
  canSend,
  trayHasOtherChatItems,
  voiceErrorText,
  workpacks,
  type Workpack,
} from './composerRules';
import { applyMention, detectMention, mentionCandidates } from './mentions';
import { BrowserTaskPanel } from './BrowserTaskPanel';
import { emptyBrowserTaskFields, type BrowserTaskFields } from './browserTaskRules';
import { ComposerTools } from './ComposerTools';
import { MentionPicker } from './MentionPicker';
import { useAgentBoard } from './queries';
import { QuoteTile } from './QuoteTile';
import { chatDepsNow } from './chatDeps';
import { sendToTeam } from './sendFlow';
import { SuggestionsRow } from './SuggestionsRow';
import { pluralCount } from './trayRules';
import { useTouchMode } from './useTouchMode';
import { useComposerText } from './useComposerText';
import { useVoiceInput } from './useVoiceInput';
import './Composer.css';

const noAgents: SessionAgent[] = [];

export function Composer() {
  const locale = useAppStore((s) => s.locale);
  const backendUrl = useAppStore((s) => s.backendUrl);
  const currentSessionId = useAppStore((s) => s.currentSessionId);
  const items = useAppStore((s) => s.items);
  const replyingTo = useAppStore((s) => s.replyingTo);
  const clearItems = useAppStore((s) => s.clearItems);
  const toast = useToast();
  const queryClient = useQueryClient();
  const touch = useTouchMode();
  const agents = useAgentBoard(backendUrl, currentSessionId).data ?? noAgents;

  const { text, textRef, fieldRef, replaceText, focusAtEnd } = useComposerText();
  const [sending, setSending] = useState(false);
  const [mentionQuery, setMentionQuery] = useState<string | null>(null);
  const [routed, setRouted] = useState<SessionAgent | null>(null);
  const [workpack, setWorkpack] = useState<Workpack | null>(null);
  const [workpackOpen, setWorkpackOpen] = useState(false);
  const [browserOpen, setBrowserOpen] = useState(false);
  const [browserFields, setBrowserFields] = useState<BrowserTaskFields>(emptyBrowserTaskFields);
  const guard = useRef(false);
  const armed = useRef(false);

  const scoped = useMemo(
    () => attachmentsInScope(items, currentSessionId),
    [items, currentSessionId],
  );
  const possible = canSend(text, scoped.length, sending);
  const candidates = useMemo(() => mentionCandidates(agents, mentionQuery), [agents, mentionQuery]);

  const detectAtCaret = useCallback(() => {
    const field = fieldRef.current;
    if (!field) return;
    setMentionQuery(
      detectMention(field.value.slice(0, field.selectionStart ?? field.value.length)),
    );
  }, [fieldRef]);

  // Tray clean-up: items of another chat never travel with this chat's message.
  useEffect(() => {
    if (!trayHasOtherChatItems(items, currentSessionId)) return;
    clearItems();
    toast.info(
      localText('Cleared attachments from the previous chat', '已清空上一会话的附件暂存', locale),
    );
  }, [items, currentSessionId, clearItems, toast, locale]);

  const send = useCallback(async () => {
    const state = useAppStore.getState();
    const scopedNow = attachmentsInScope(state.items, state.currentSessionId);
    if (guard.current || !canSend(textRef.current, scopedNow.length, false)) return;
    guard.current = true;
    setSending(true);
    const lang = state.locale;
    announce(localText('Handing off to your AI team', '正在交给 AI 团队', lang));
    try {
      const chatId = await sendToTeam(
        {
          text: textRef.current,
          quote: state.replyingTo ? state.replyingTo.text : null,
          routed: routed ? { agentId: routed.agentId, name: routed.name } : null,
          workpackKind: workpack ? workpack.kind : null,
        },
        { ...chatDepsNow(), items: state.items },
      );
      replaceText('');
      if (fieldRef.current) fieldRef.current.value = '';
      useAppStore.getState().clearItems();
      setRouted(null);
      setWorkpack(null);
      setMentionQuery(null);
      useAppStore.getState().setReplyingTo(null);
      if (touch) fieldRef.current?.blur();
      else focusAtEnd();
      void queryClient.invalidateQueries({ queryKey: cacheFamily('workspace-home') });
      void queryClient.invalidateQueries({
        queryKey: cacheKeys.chatDetail(state.backendUrl, chatId),
      });
      void queryClient.invalidateQueries({
        queryKey: cacheKeys.chatTasks(state.backendUrl, chatId),
      });
      const done = localText('Handed off to your AI team', '已交给 AI 团队', lang);
      announce(done);
      toast.success(done);
    } catch (error) {
      const failed = localText(
        `Send failed: ${errorText(error)}`,
        `发送失败:${errorText(error)}`,
        lang,
      );
      announce(failed);
      toast.error(failed);
    } finally {
      guard.current = false;
      setSending(false);
    }
  }, [routed, workpack, touch, focusAtEnd, queryClient, replaceText, toast, fieldRef, textRef]);

  const sendRef = useRef(send);
  useEffect(() => {
    sendRef.current = send;
  });

  const tryArmedSend = useCallback(() => {
    setTimeout(() => {
      if (!armed.current || guard.current) return;
      const state = useAppStore.getState();
      if (
        !canSend(
          textRef.current,
          attachmentsInScope(state.items, state.currentSessionId).length,
          false,
        )
      )
        return;
      armed.current = false;
      void sendRef.current();
    }, 0);
  }, [textRef]);

  const editStep = useCallback(
    (content: string) => {
      let value = content;
      if (touch && /\n$/u.test(value)) {
        value = value.replace(/\n+$/u, '');
        if (fieldRef.current) fieldRef.current.value = value;
        armed.current = true;
      }
      replaceText(value);
      detectAtCaret();
      if (armed.current) tryArmedSend();
    },
    [touch, replaceText, detectAtCaret, tryArmedSend, fieldRef],
  );

  // Text that arrives without change notifications (system dictation, some input methods). Such
  // text can only come into the focused field, so the check runs while it has the focus and once
  // more as it loses it; an idle window has no timer running.
  useEffect(() => {
    const field = fieldRef.current;
    if (!field) return;
    let timer: number | undefined;
    const check = () => {
      if (field.value !== textRef.current) editStep(field.value);
    };
    const start = () => {
      if (timer === undefined) timer = window.setInterval(check, 250);
    };
    const stop = () => {
      window.clearInterval(timer);
      timer = undefined;
      check();
    };
    field.addEventListener('focus', start);
    field.addEventListener('blur', stop);
    if (field.ownerDocument.activeElement === field) start();
    return () => {
      field.removeEventListener('focus', start);
      field.removeEventListener('blur', stop);
      window.clearInterval(timer);
    };
  }, [editStep, fieldRef, textRef]);

  const voice = useVoiceInput({
    lang: locale === 'zh' ? 'zh-CN' : 'en-US',
    onFinal: (finalText) => {
      const next = appendDictation(textRef.current, finalText);
      if (next === textRef.current) return;
      replaceText(next);
      focusAtEnd();
    },
    onUnsupported: () =>
      toast.warn(
        localText(
          'This system WebView does not support voice transcription. Use dictation or type text.',
          '当前系统 WebView 不支持语音转写，请先用系统听写或输入文本。',
          locale,
        ),
      ),
    onError: (code) => toast.error(voiceErrorText(code, locale)),
  });

  const chooseMention = (agent: SessionAgent) => {
    const field = fieldRef.current;
    const caret = field?.selectionStart ?? textRef.current.length;
    replaceText(applyMention(textRef.current, caret, agent.name));
    setRouted(agent);
    setMentionQuery(null);
    focusAtEnd();
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key !== 'Enter' || e.nativeEvent.isComposing) return;
    if (e.metaKey || e.ctrlKey || (touch && !e.shiftKey)) {
      e.preventDefault();
      void send();
    }
  };

  const hintId = 'zc-composer-hint';
  const sendKeys = shortcutText('Enter');
  const n = scoped.length;
  const hint = touch
    ? localText(
        pluralCount(n, 'Tap Send to hand off {n} item', 'Tap Send to hand off {n} items'),
        `点发送,把 ${n} 个物件交给 AI`,
        locale,
      )
    : localText(
        pluralCount(n, `${sendKeys} to hand off {n} item`, `${sendKeys} to hand off {n} items`),
        `按 ${sendKeys} 把 ${n} 个物件交给 AI`,
        locale,
      );
  const sendLabel = sending
    ? localText('Sending', '发送中', locale)
    : localText('Send', '发送', locale);

  return (
    <div className="zc-composer-wrap">
      <QuoteTile />
      {!replyingTo && <SuggestionsRow />}
      {browserOpen && (
        <BrowserTaskPanel
          fields={browserFields}
          onChange={setBrowserFields}
          onClose={() => setBrowserOpen(false)}
          onLaunched={() => setWorkpack(workpacks.find((w) => w.kind === 'browser_qa') ?? null)}
        />
      )}
      <div
        className="zc-composer"
        role="group"
        aria-label={localText('Message composer', '消息发送区', locale)}
      >
        <div className="zc-input-row" data-testid="native-composer" aria-busy={sending}>
          {mentionQuery !== null && (
            <MentionPicker candidates={candidates} onChoose={chooseMention} />
          )}
          <textarea
            ref={fieldRef}
            className="zc-input"
            data-testid="native-chat-input"
            rows={1}
            value={text}
            aria-label={localText('Chat input', '聊天输入框', locale)}
            aria-keyshortcuts="Meta+Enter Control+Enter"
            aria-describedby={n > 0 ? hintId : undefined}
            enterKeyHint="send"
            placeholder={
              touch
                ? localText(
                    'Say something, or hand attachments to AI…',
                    '说一句话,或把附件交给 AI…',
                    locale,
                  )
                : localText(
                    `Say something, or ${sendKeys} to hand off what you dropped…`,
                    `说一句话,或直接 ${sendKeys} 把已扔的东西交给 AI…`,
                    locale,
                  )
            }
            onChange={(e) => editStep(e.target.value)}
            onSelect={detectAtCaret}
            onKeyDown={onKeyDown}
          />
          <button
            type="button"
            className={possible ? 'zc-send zc-send-ready' : 'zc-send'}
            data-testid="native-composer-send"
            disabled={sending}
            aria-disabled={!possible}
            aria-label={sendLabel}
            onPointerDown={(e) => {
              if (!possible) return;
              // Keeps the focus (and an on-screen keyboard) in the field.
              e.preventDefault();
              void send();
            }}
            onClick={() => void send()}
          >
            {sendLabel}
          </button>
        </div>
        <ComposerTools
          recording={voice.recording}
          onToggleVoice={voice.toggle}
          browserOpen={browserOpen}
          onToggleBrowser={() => setBrowserOpen((open) => !open)}
          workpack={workpack}
          workpackMenuOpen={workpackOpen}
          onToggleWorkpackMenu={() => setWorkpackOpen((open) => !open)}
          onChooseWorkpack={(w) => {
            setWorkpack(w);
            setWorkpackOpen(false);
            focusAtEnd();
          }}
          onClearWorkpack={() => setWorkpack(null)}
          routed={routed}
          onClearRoute={() => setRouted(null)}
        />
        {n > 0 && (
          <p
            id={hintId}
            className="zc-hint"
            role="status"
            aria-live="polite"
            data-testid="native-composer-attachment-hint"
          >
            {hint}
          </p>
        )}
      </div>
    </div>
  );
}
