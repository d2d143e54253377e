// Exercises the bridge from a real page and reports through the native window title,
// which the GUI tests read with xprop: "bridge·ok|key=value|...".
async function outcome(promise) {
  try {
    return 'resolved:' + JSON.stringify(await promise);
  } catch (error) {
    return 'rejected:' + typeof error + ':' + error;
  }
}

// The page's policy: an inline script does not run and is reported, eval is refused, and a
// connection to a server the shell was not told about is refused and reported.
// "inline=blocked:script-src-elem,eval=EvalError,connect=blocked:connect-src".
async function policyCheck() {
  const reported = (directive) =>
    new Promise((resolve) => {
      const listener = (event) => {
        if (!event.effectiveDirective.startsWith(directive)) return;
        document.removeEventListener('securitypolicyviolation', listener);
        resolve(event.effectiveDirective);
      };
      document.addEventListener('securitypolicyviolation', listener);
      setTimeout(() => resolve('none'), 5000);
    });
  const inlineReport = reported('script-src');
  const injected = document.createElement('script');
  injected.textContent = 'window.__zarnuInlineRan = true;';
  document.body.append(injected);
  const inline = (window.__zarnuInlineRan ? 'ran' : 'blocked') + ':' + (await inlineReport);

  let evaluated;
  try {
    evaluated = 'ran:' + (0, eval)('1 + 1');
  } catch (error) {
    evaluated = error.name;
  }

  const connectReport = reported('connect-src');
  const fetched = await fetch('http://127.0.0.1:7/elsewhere').then(
    () => 'answered',
    () => 'failed',
  );
  const connect = (fetched === 'failed' ? 'blocked' : fetched) + ':' + (await connectReport);
  return 'inline=' + inline + ',eval=' + evaluated + ',connect=' + connect;
}

// A workspace server the user chose: refused at first, then, once the shell has been told and
// the page has loaded again, allowed ("chosen=allowed"; "chosen=pending" before the reload).
async function chosenServerCheck() {
  const chosen = 'http://127.0.0.1:6';
  const first = localStorage.getItem('zarnu.backendUrl') !== chosen;
  localStorage.setItem('zarnu.backendUrl', chosen);
  let refused = false;
  const listener = (event) => {
    if (event.effectiveDirective === 'connect-src') refused = true;
  };
  document.addEventListener('securitypolicyviolation', listener);
  await fetch(chosen + '/health').catch(() => {});
  await new Promise((resolve) => setTimeout(resolve, 100));
  document.removeEventListener('securitypolicyviolation', listener);
  if (!refused) return 'allowed';
  return first ? 'pending' : 'refused';
}

async function check() {
  const bridge = window.__ZARNU__;
  if (!bridge) {
    document.title = 'bridge·missing';
    return;
  }
  const parts = ['bridge·ok'];
  parts.push('version=' + bridge.version);
  parts.push('backend=' + bridge.backendUrl);
  parts.push('frozen=' + Object.isFrozen(bridge));
  parts.push(
    'read=' +
      (await outcome(bridge.invoke('read_dropped_file', { path: '/nonexistent/zarnu-gui-test' }))),
  );
  parts.push(
    'refused=' + (await outcome(bridge.invoke('fs_read_file', { path: '/etc/hostname' }))),
  );
  const missing = await fetch('./assets/missing.js');
  parts.push('missing=' + missing.status);
  const entry = await fetch('./index.html');
  parts.push('type=' + entry.headers.get('content-type'));
  const visits = localStorage.getItem('zarnu.test.visits');
  localStorage.setItem('zarnu.test.visits', String(Number(visits || 0) + 1));
  parts.push('visits=' + visits);
  const unsubscribe = bridge.onDragDrop(() => {});
  parts.push('unsubscribe=' + typeof unsubscribe);
  parts.push('reducedMotion=' + matchMedia('(prefers-reduced-motion: reduce)').matches);
  parts.push('policy=' + (await policyCheck()));
  parts.push('chosen=' + (await chosenServerCheck()));
  await bridge.setTitle(parts.join('|'));
}

// Native drags: each finished drag (a leave or a drop) reports every event it produced,
// e.g. "drag·enter,over,leave" or "drag·enter,over,drop:/tmp/a b.txt;/tmp/c.txt".
function recordDrags() {
  let events = [];
  window.__ZARNU__.onDragDrop((event) => {
    events.push(event.type === 'drop' ? 'drop:' + event.paths.join(';') : event.type);
    if (event.type === 'leave' || event.type === 'drop') {
      // Moves repeat as often as the pointer moves; one "over" stands for them all.
      const seen = events.filter((type, i) => type !== 'over' || events[i - 1] !== 'over');
      events = [];
      window.__ZARNU__.setTitle('drag·' + seen.join(','));
    }
  });
}

// An ordinary drag inside the page, handled by the page alone.
function acceptPageDrags() {
  document.getElementById('drag-source').addEventListener('dragstart', (event) => {
    // A link, which a native drag would offer as text/uri-list too.
    event.dataTransfer.setData('text/uri-list', 'https://zarnu.example/in-page');
  });
  const zone = document.getElementById('drop-zone');
  zone.addEventListener('dragover', (event) => event.preventDefault());
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    window.__ZARNU__.setTitle('page-drop·' + event.dataTransfer.getData('text/uri-list'));
  });
}

if (window.__ZARNU__) {
  recordDrags();
  acceptPageDrags();
}

check().catch((error) => {
  document.title = 'bridge·error ' + error;
  window.__ZARNU__ && window.__ZARNU__.setTitle('bridge·error ' + error);
});
