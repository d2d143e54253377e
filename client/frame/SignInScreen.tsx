import { useId, useState, type FormEvent } from 'react';
import { isLocalBackend, localText, normalizeBackendUrl, useAppStore } from '../core';
import { SIGN_IN_POINTS, SIGN_IN_TEXT, type TextPair } from './signInText';
import './SignInScreen.css';

export interface SignInScreenProps {
  busy: boolean;
  error: string | null;
  onSubmit(fields: { address: string; email: string; password: string }): void;
  onLocalQa(address: string): void;
}

export function SignInScreen({ busy, error, onSubmit, onLocalQa }: SignInScreenProps) {
  const locale = useAppStore((s) => s.locale);
  const setLocale = useAppStore((s) => s.setLocale);
  // The address starts from the store and is the user's own text from then on.
  const [address, setAddress] = useState(() => useAppStore.getState().backendUrl);
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const headingId = useId();
  const errorId = useId();
  const t = (pair: TextPair) => localText(pair.en, pair.zh, locale);
  const showLocalQa = isLocalBackend(normalizeBackendUrl(address));

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    onSubmit({ address, email, password });
  };

  return (
    <main className="z-signin" data-testid="native-auth-gate">
      <div className="z-signin__grid">
        <section className="z-signin__intro" aria-labelledby={`${headingId}-title`}>
          <div className="z-signin__brand">
            <span className="z-signin__mark" aria-hidden="true">
              Y
            </span>
            <div>
              <div className="z-signin__product">Zarnu</div>
              <div className="z-signin__kicker">{t(SIGN_IN_TEXT.kicker)}</div>
            </div>
          </div>
          <h1 className="z-signin__title" id={`${headingId}-title`}>
            {t(SIGN_IN_TEXT.title)}
          </h1>
          <p className="z-signin__body">{t(SIGN_IN_TEXT.body)}</p>
          <ul className="z-signin__points">
            {SIGN_IN_POINTS.map((point) => (
              <li key={point.title.en} className="z-signin__point">
                <strong>{t(point.title)}</strong>
                <span>{t(point.body)}</span>
              </li>
            ))}
          </ul>
        </section>

        <section className="z-signin__card" aria-labelledby={headingId}>
          <div className="z-signin__card-head">
            <div>
              <h2 id={headingId}>{t(SIGN_IN_TEXT.signIn)}</h2>
              <p>{t(SIGN_IN_TEXT.signInBody)}</p>
            </div>
            <button
              type="button"
              className="z-signin__locale"
              onClick={() => setLocale(locale === 'zh' ? 'en' : 'zh')}
              aria-label={locale === 'zh' ? '切换到英文' : 'Switch to Chinese'}
              title={locale === 'zh' ? 'Switch to English' : '切换中文'}
              data-glyph={locale === 'zh' ? 'EN' : '中'}
            />
          </div>

          <form
            className="z-signin__form"
            onSubmit={submit}
            noValidate
            aria-describedby={error ? errorId : undefined}
          >
            <label className="z-signin__field">
              <span>{t(SIGN_IN_TEXT.email)}</span>
              <input
                className="z-input"
                type="email"
                name="email"
                autoComplete="username"
                autoCapitalize="none"
                spellCheck={false}
                placeholder="you@company.com"
                value={email}
                onChange={(e) => setEmail(e.target.value)}
                data-testid="native-login-email"
              />
            </label>
            <label className="z-signin__field">
              <span>{t(SIGN_IN_TEXT.password)}</span>
              <input
                className="z-input"
                type="password"
                name="password"
                autoComplete="current-password"
                placeholder="••••••••"
                value={password}
                onChange={(e) => setPassword(e.target.value)}
                data-testid="native-login-password"
              />
            </label>
            <label className="z-signin__field">
              <span>{t(SIGN_IN_TEXT.api)}</span>
              <input
                className="z-input z-input--mono"
                type="url"
                name="api"
                autoCapitalize="none"
                autoComplete="off"
                spellCheck={false}
                value={address}
                onChange={(e) => setAddress(e.target.value)}
                data-testid="native-login-api"
              />
            </label>

            {error ? (
              <div
                className="z-signin__error"
                role="alert"
                id={errorId}
                data-testid="native-login-error"
              >
                {error}
              </div>
            ) : null}

            <button
              type="submit"
              className="z-button z-button--primary z-button--block"
              disabled={busy}
              aria-busy={busy}
              data-testid="native-login-submit"
            >
              {busy ? t(SIGN_IN_TEXT.working) : t(SIGN_IN_TEXT.continue)}
            </button>
            {showLocalQa ? (
              <button
                type="button"
                className="z-button z-button--ghost z-button--block"
                disabled={busy}
                onClick={() => onLocalQa(address)}
                data-testid="native-login-local-qa"
              >
                {t(SIGN_IN_TEXT.localQa)}
              </button>
            ) : null}
          </form>
        </section>
      </div>
    </main>
  );
}
