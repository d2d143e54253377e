// Exercises the bridge from a real page and reports through the native window title,
// which the GUI tests read with xprop: "bridge·ok|key=value|...".
async function outcome(promise) {
  try {
    return 'resolved:' + JSON.stringify(await promise);
  } catch (error) {
    return 'rejected:' + typeof error + ':' + error;
  }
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
