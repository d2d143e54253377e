// Exercises the bridge from a real page and reports through the native window title,
// which the GUI tests read with xprop: "bridge·ok|key=value|...". A scenario that needs the
// page to do something else names it after a "#" in the --backend address it starts the
// shell with ("http://127.0.0.1:9#shots:3").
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
  const english = await outcome(bridge.setLocale('en'));
  const chinese = await outcome(bridge.setLocale('zh'));
  parts.push('spelling=' + english + ';' + chinese);
  parts.push('policy=' + (await policyCheck()));
  parts.push('chosen=' + (await chosenServerCheck()));
  await bridge.setTitle(parts.join('|'));
}

// "shots:N": N screenshots one after another, each outcome as outcome() writes it.
async function screenshots(count) {
  const outcomes = [];
  for (let i = 0; i < count; i++)
    outcomes.push(await outcome(window.__ZARNU__.invoke('capture_screenshot')));
  await window.__ZARNU__.setTitle('shots·' + outcomes.join('|'));
}

// "uploads:A,B,C" against the sink at the backend address: three named files, the first
// cancelled as soon as some of it was sent; then the same last file without ids. Reports per
// file "id=status:progress reports:rising:last sent/total:final state", then what the call
// without ids answered and how many reports it caused.
async function uploads(backendUrl, list) {
  const bridge = window.__ZARNU__;
  const paths = list.split(',');
  const ids = ['cancelled', 'kept', 'tiny'];
  const reports = {};
  let cancelAsked = false;
  bridge.onUpload((event) => {
    (reports[event.id] = reports[event.id] || []).push(event);
    if (event.id === 'cancelled' && event.state === 'sending' && event.sent > 0 && !cancelAsked) {
      cancelAsked = true;
      bridge.invoke('cancel_upload', { id: 'cancelled' });
    }
  });
  const args = { paths, backendUrl, projectId: 'p1', sessionId: 's1', ids };
  const results = await bridge.invoke('upload_drop', { args });
  const parts = results.map((result) => {
    const told = reports[result.id] || [];
    const sending = told.filter((event) => event.state === 'sending');
    const rising = sending.every((event, i) => i === 0 || event.sent > sending[i - 1].sent);
    const last = told[told.length - 1] || {};
    return `${result.id}=${result.status}:${sending.length}:${rising}:${last.sent}/${last.total}:${last.state}`;
  });
  const before = Object.values(reports).flat().length;
  const plain = await bridge.invoke('upload_drop', {
    args: { paths: [paths[2]], backendUrl, projectId: 'p1' },
  });
  parts.push('plain=' + Object.keys(plain[0]).join(','));
  parts.push('plainReports=' + (Object.values(reports).flat().length - before));
  await bridge.setTitle('uploads·' + parts.join('|'));
}

// "notify": once the window is hidden, a burst of three notifications for one chat and one for
// another, then the tray's attention; an activated notification is reported.
function notifyWhenHidden() {
  const bridge = window.__ZARNU__;
  let sent = false;
  bridge.onNotification((event) => bridge.setTitle('notify·' + event.action + '=' + event.id));
  document.addEventListener('visibilitychange', async () => {
    if (document.visibilityState !== 'hidden' || sent) return;
    sent = true;
    const answers = await Promise.all([
      bridge.notify({ id: 'chat:c1', title: 'Iris · Launch', body: 'first' }),
      bridge.notify({ id: 'chat:c1', title: 'Iris · Launch', body: 'second' }),
      bridge.notify({ id: 'chat:c1', title: 'Iris · Launch', body: 'third' }),
      bridge.notify({ id: 'chat:c2', title: 'Max · Budget', body: 'other chat' }),
    ]);
    const unread = await bridge.setUnread(true);
    await bridge.setTitle(
      'notify·shown=' + answers.map((a) => a.shown).join(',') + '|attention=' + unread.attention,
    );
  });
}

// "zoom": the page's size in CSS pixels, which the zoom level divides.
function reportSize() {
  let last = '';
  setInterval(() => {
    const size = 'zoom·' + window.innerWidth + 'x' + window.innerHeight;
    if (size !== last) {
      last = size;
      window.__ZARNU__.setTitle(size);
    }
  }, 200);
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

function run() {
  const bridge = window.__ZARNU__;
  const [backendUrl, scenario = ''] = String(bridge ? bridge.backendUrl : '').split('#');
  const [name, detail = ''] = scenario.split(/:(.*)/s);
  if (name === 'shots') return screenshots(Number(detail));
  if (name === 'uploads') return uploads(backendUrl, detail);
  if (name === 'notify') return notifyWhenHidden();
  if (name === 'zoom') return reportSize();
  if (bridge) {
    recordDrags();
    acceptPageDrags();
  }
  return check();
}

Promise.resolve()
  .then(run)
  .catch((error) => {
    document.title = 'bridge·error ' + error;
    window.__ZARNU__ && window.__ZARNU__.setTitle('bridge·error ' + error);
  });
