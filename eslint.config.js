import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';

// The client's layers: app → {frame, features} → ui → core. Each folder imports only what stands
// below it, through that folder's index (core's test helpers and ui's style sheets aside), so the
// arrows hold without anyone remembering them.
const FEATURES = [
  'chats',
  'chat-info',
  'team',
  'discover',
  'me',
  'approvals',
  'memory-outputs',
  'connectors',
  'schedules',
  'goals',
  'notifications',
  'ai-model',
];

/** Allows only the given relative imports that leave the folder (`^\.\./…` against a regex). */
function onlyUp(allowed, message) {
  return {
    'no-restricted-imports': [
      'error',
      { patterns: [{ regex: `^\\.\\./(?!(?:${allowed.join('|')})$)`, message }] },
    ],
  };
}

const layers = [
  {
    files: ['client/core/*.{ts,tsx}'],
    rules: onlyUp([], 'core imports nothing outside core.'),
  },
  {
    files: ['client/core/*/*.{ts,tsx}'],
    rules: {
      'no-restricted-imports': [
        'error',
        { patterns: [{ regex: '^\\.\\./\\.\\./', message: 'core imports nothing outside core.' }] },
      ],
    },
  },
  {
    files: ['client/ui/*.{ts,tsx}'],
    rules: onlyUp(['core'], 'ui imports core (its index) and nothing else outside ui.'),
  },
  {
    files: ['client/frame/*.{ts,tsx}'],
    rules: onlyUp(
      ['core', 'ui', 'core/testing/[\\w-]+'],
      'The frame imports core and ui (their indexes) and no feature: it draws what the registry gives it.',
    ),
  },
  {
    files: FEATURES.map((feature) => `client/${feature}/*.{ts,tsx}`),
    rules: onlyUp(
      ['core', 'ui', 'core/testing/[\\w-]+', 'ui/styles/[\\w-]+\\.css'],
      'A feature imports core and ui (their indexes) and its own files: never another feature, the frame or app. Link to other screens by address (paths, drawer keys).',
    ),
  },
  {
    files: ['client/app/*.{ts,tsx}'],
    rules: onlyUp(
      ['core', 'frame', `(?:${FEATURES.join('|')})/feature`],
      'app imports core, the frame and the feature.ts of each feature only.',
    ),
  },
];

export default tseslint.config(
  { ignores: ['dist/**', 'build*/**', 'node_modules/**', 'tests/shell/page/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['client/**/*.{ts,tsx}', 'tests/**/*.ts'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      '@typescript-eslint/no-explicit-any': 'error',
      'react/no-danger': 'off',
      'no-restricted-syntax': [
        'error',
        {
          selector: "JSXAttribute[name.name='dangerouslySetInnerHTML']",
          message: 'Never build HTML from text.',
        },
      ],
    },
  },
  ...layers,
);
