import { useCallback, useEffect, useRef, useState } from 'react';

interface RecognitionResult {
  isFinal: boolean;
  0: { transcript: string };
}

interface RecognitionEvent {
  resultIndex: number;
  results: ArrayLike<RecognitionResult>;
}

interface Recognition {
  continuous: boolean;
  interimResults: boolean;
  lang: string;
  onresult: ((event: RecognitionEvent) => void) | null;
  onerror: ((event: { error: string }) => void) | null;
  onend: (() => void) | null;
  start(): void;
  stop(): void;
  abort(): void;
}

type RecognitionConstructor = new () => Recognition;

function recognitionConstructor(): RecognitionConstructor | null {
  if (typeof window === 'undefined') return null;
  const w = window as unknown as {
    SpeechRecognition?: RecognitionConstructor;
    webkitSpeechRecognition?: RecognitionConstructor;
  };
  return w.SpeechRecognition ?? w.webkitSpeechRecognition ?? null;
}

export interface VoiceHandlers {
  lang: string;
  onFinal(text: string): void;
  onUnsupported(): void;
  onError(code: string): void;
}

/** Dictation through the web view's speech recognition; stops when the owner goes away. */
export function useVoiceInput(handlers: VoiceHandlers) {
  const [recording, setRecording] = useState(false);
  const recognition = useRef<Recognition | null>(null);
  const latest = useRef(handlers);
  useEffect(() => {
    latest.current = handlers;
  });

  const stop = useCallback(() => {
    const current = recognition.current;
    recognition.current = null;
    if (current) {
      current.onend = null;
      current.onerror = null;
      current.onresult = null;
      try {
        current.stop();
      } catch {
        // already stopped
      }
    }
    setRecording(false);
  }, []);

  const toggle = useCallback(() => {
    if (recognition.current) {
      stop();
      return;
    }
    const Ctor = recognitionConstructor();
    if (!Ctor) {
      latest.current.onUnsupported();
      return;
    }
    const rec = new Ctor();
    rec.continuous = true;
    rec.interimResults = true;
    rec.lang = latest.current.lang;
    rec.onresult = (event) => {
      // Interim results are never shown, so only final text is collected.
      let finalText = '';
      for (let i = event.resultIndex; i < event.results.length; i += 1) {
        const result = event.results[i];
        if (result.isFinal) finalText += result[0].transcript;
      }
      if (finalText) latest.current.onFinal(finalText);
    };
    rec.onerror = (event) => {
      if (event.error !== 'aborted') latest.current.onError(event.error);
      recognition.current = null;
      setRecording(false);
    };
    rec.onend = () => {
      recognition.current = null;
      setRecording(false);
    };
    recognition.current = rec;
    try {
      rec.start();
      setRecording(true);
    } catch (error) {
      recognition.current = null;
      latest.current.onError(error instanceof Error ? error.name : 'start-failed');
    }
  }, [stop]);

  useEffect(() => stop, [stop]);
  return { recording, toggle };
}
