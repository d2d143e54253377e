/* global window, document, location, fetch, setTimeout, URL */
// Loaded before the client by the hostile-text test's page server. Defines the canary the
// hostile strings call, then walks the screens the test lists (GET /__probe/plan) and reports
// what each one shows (POST /__probe/report): whether the app is still drawn, what overflows the
// window, which links and inline handlers the page holds.
(() => {
  const canaryCalls = [];
  const report = (body) =>
    fetch('/__probe/report', { method: 'POST', body: JSON.stringify(body) }).catch(() => {});
  Object.defineProperty(window, '__zarnuCanary', {
    value: (name) => {
      canaryCalls.push(String(name));
      report({ canary: String(name) });
    },
  });

  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const byTestId = (id) => document.querySelector(`[data-testid="${id}"]`);
  async function waitFor(find, ms) {
    const until = Date.now() + ms;
    for (;;) {
      const found = find();
      if (found) return found;
      if (Date.now() > until) return null;
      await sleep(100);
    }
  }

  // The innermost element wider than the container, or whose text runs out of it: what does
  // not wrap.
  function widest(container) {
    let found = 'nothing visible';
    for (const el of container.querySelectorAll('*')) {
      const wide = el.getBoundingClientRect().width > container.clientWidth + 1;
      const spills = el.scrollWidth > el.clientWidth + 1 && el.clientWidth > 0;
      if (wide || spills) {
        const parent = el.parentElement;
        found = `${parent?.tagName.toLowerCase()}.${String(parent?.className).split(' ')[0]} > ${el.tagName.toLowerCase()}.${String(el.className).split(' ')[0]}`;
      }
    }
    return found;
  }

  const ALLOWED = new Set(['http:', 'https:', 'mailto:']);
  function measure() {
    const view = document.documentElement.clientWidth;
    const wide = [];
    for (const el of document.querySelectorAll('body *')) {
      const box = el.getBoundingClientRect();
      if (box.width === 0 || box.right <= view + 1) continue;
      // Only an element that itself breaks out: its parent still fits.
      const parent = el.parentElement?.getBoundingClientRect();
      if (parent && parent.right > view + 1) continue;
      const scroller = el.closest('[data-testid]');
      wide.push(
        `${el.tagName.toLowerCase()}.${String(el.className).split(' ')[0]} in ${
          scroller?.getAttribute('data-testid') ?? 'page'
        }`,
      );
    }
    const containers = ['native-shell', 'native-chat-body', 'native-chat-list']
      .map((id) => [id, byTestId(id)])
      .filter(([, el]) => el)
      .filter(([, el]) => el.scrollWidth > el.clientWidth + 1)
      .map(([id, el]) => `${id} ${el.scrollWidth}>${el.clientWidth} by ${widest(el)}`);
    for (const dialog of document.querySelectorAll('[role="dialog"]'))
      if (dialog.scrollWidth > dialog.clientWidth + 1)
        containers.push(`dialog ${dialog.scrollWidth}>${dialog.clientWidth} by ${widest(dialog)}`);
    const links = [...document.querySelectorAll('a[href], area[href], [src], [formaction]')]
      .map(
        (el) => el.getAttribute('href') ?? el.getAttribute('src') ?? el.getAttribute('formaction'),
      )
      .filter((href) => {
        try {
          return !ALLOWED.has(new URL(href, location.href).protocol);
        } catch {
          return true;
        }
      });
    const handlers = [...document.querySelectorAll('body *')]
      .flatMap((el) => [...el.attributes].filter((a) => /^on/i.test(a.name)))
      .map((a) => `${a.ownerElement.tagName.toLowerCase()} ${a.name}`);
    const foreign = [
      ...document.querySelectorAll('body script, body iframe, body object, body embed'),
    ].map((el) => el.tagName.toLowerCase());
    return {
      drawn: Boolean(byTestId('native-shell')),
      pageWidth: `${document.documentElement.scrollWidth}/${view}`,
      wide: wide.slice(0, 5),
      containers,
      links,
      handlers,
      foreign,
    };
  }

  async function run() {
    const plan = await (await fetch('/__probe/plan')).json();
    if (!(await waitFor(() => byTestId('native-shell'), 150_000))) {
      report({ step: 'sign-in', failed: 'the signed-in frame never showed', ...measure() });
      return;
    }
    for (const step of plan.steps) {
      document.querySelector('[role="dialog"] button[aria-label="Close panel"]')?.click();
      if (step.route) location.hash = step.route;
      let failed;
      if (step.click) {
        const target = await waitFor(() => byTestId(step.click), 15_000);
        // The id may mark a row around the button that takes the click.
        if (target)
          (target.closest('button, a') ?? target.querySelector('button, a') ?? target).click();
        else failed = `no ${step.click}`;
      }
      if (!failed && step.expect && !(await waitFor(() => byTestId(step.expect), 30_000)))
        failed = `no ${step.expect}`;
      // Let the screen's reads arrive and draw.
      await sleep(step.settle ?? 1500);
      report({ step: step.name, failed, ...measure() });
    }
    report({ done: true, canaryCalls });
  }
  window.addEventListener('load', () => void run());
})();
