import { useEffect, useState, type ReactNode } from 'react';
import {
  authMe,
  clearAuthTokens,
  isLocalBackend,
  localText,
  loginWithLocalQa,
  loginWithPassword,
  normalizeBackendUrl,
  useAppStore,
} from '../core';
import { Pulse } from '../ui';
import { SignInScreen } from './SignInScreen';
import { SIGN_IN_TEXT, signInFailureText } from './signInText';
import './SignInGate.css';

export interface SignInGateProps {
  authenticated: boolean;
  onSignedIn(): void;
  children: ReactNode;
}

export function SignInGate({ authenticated, onSignedIn, children }: SignInGateProps) {
  const backendUrl = useAppStore((s) => s.backendUrl);
  const locale = useAppStore((s) => s.locale);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // The address whose server last accepted the stored token; the workspace shows only for it.
  const [confirmedUrl, setConfirmedUrl] = useState<string | null>(null);
  const [wasAuthenticated, setWasAuthenticated] = useState(authenticated);

  if (wasAuthenticated !== authenticated) {
    setWasAuthenticated(authenticated);
    setConfirmedUrl(null);
    if (authenticated) setError(null);
  }

  useEffect(() => {
    if (!authenticated) return;
    let current = true;
    authMe(backendUrl).then(
      () => {
        if (current) setConfirmedUrl(backendUrl);
      },
      // Whatever went wrong (rejected token, unreachable server), the user signs in again;
      // an overtaken check still clears the tokens.
      () => clearAuthTokens(),
    );
    return () => {
      current = false;
    };
  }, [authenticated, backendUrl]);

  useEffect(() => {
    if (authenticated || !isLocalBackend(normalizeBackendUrl(backendUrl))) return;
    let current = true;
    const signIn = async () => {
      setBusy(true);
      setError(null);
      try {
        await loginWithLocalQa(backendUrl);
        if (current) onSignedIn();
      } catch (failure) {
        if (current) setError(signInFailureText(failure, backendUrl, locale));
      } finally {
        // Even an overtaken run ends its busy state, or the form could stay disabled.
        setBusy(false);
      }
    };
    void signIn();
    return () => {
      current = false;
    };
  }, [authenticated, backendUrl, locale, onSignedIn]);

  const attempt = async (address: string, login: () => Promise<unknown>) => {
    setBusy(true);
    setError(null);
    try {
      await login();
      onSignedIn();
    } catch (failure) {
      setError(signInFailureText(failure, address, useAppStore.getState().locale));
    } finally {
      setBusy(false);
    }
  };

  const submit = ({
    address,
    email,
    password,
  }: {
    address: string;
    email: string;
    password: string;
  }) => {
    const trimmed = address.trim();
    const current = useAppStore.getState().locale;
    if (!trimmed) {
      setError(localText(SIGN_IN_TEXT.apiRequired.en, SIGN_IN_TEXT.apiRequired.zh, current));
      return;
    }
    if (!email.trim() || !password) {
      setError(
        localText(
          SIGN_IN_TEXT.credentialsRequired.en,
          SIGN_IN_TEXT.credentialsRequired.zh,
          current,
        ),
      );
      return;
    }
    useAppStore.getState().setBackendUrl(trimmed);
    void attempt(trimmed, () => loginWithPassword(trimmed, email, password));
  };

  const localQa = (address: string) => {
    const trimmed = address.trim();
    useAppStore.getState().setBackendUrl(trimmed);
    void attempt(trimmed, () => loginWithLocalQa(trimmed));
  };

  if (!authenticated) {
    return <SignInScreen busy={busy} error={error} onSubmit={submit} onLocalQa={localQa} />;
  }
  if (confirmedUrl !== backendUrl) {
    return (
      <div
        className="z-auth-checking"
        role="status"
        aria-live="polite"
        data-testid="native-auth-checking"
      >
        <Pulse className="z-auth-checking__spinner" motion="spin" />
        {localText('Checking sign-in status…', '正在确认登录状态…', locale)}
      </div>
    );
  }
  return <>{children}</>;
}
