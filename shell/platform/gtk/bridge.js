// The page-side half of the native bridge: defines `window.__ZARNU__` before any page
// script runs. This file is one function expression; the shell calls it with its settings:
//   { version, backendUrl, defaultBackendUrl, channel, token }
// Calls travel to the shell as JSON text over the web view's script message channel; the
// shell answers through `window.__zarnuReceive`, which also delivers native file drags,
// activated notifications and the progress of uploads.
(function installZarnuBridge(settings) {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[settings.channel];
  if (!channel || Object.prototype.hasOwnProperty.call(window, '__ZARNU__')) return;

  const pending = new Map();
  const dragHandlers = new Set();
  const notificationHandlers = new Set();
  const uploadHandlers = new Set();
  let nextId = 1;

  function errorText(error) {
    return String(error && error.message ? error.message : error);
  }

  function send(name, args) {
    return new Promise(function (resolve, reject) {
      const id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      try {
        channel.postMessage(
          JSON.stringify({
            token: settings.token,
            id: id,
            name: name,
            args: args === undefined ? {} : args,
          }),
        );
      } catch (error) {
        pending.delete(id);
        reject(errorText(error));
      }
    });
  }

  function deliver(handlers, event) {
    Array.from(handlers).forEach(function (handler) {
      try {
        handler(event);
      } catch (error) {
        // One failing handler must not keep the event from the others.
        setTimeout(function () {
          throw error;
        });
      }
    });
  }

  function subscribe(handlers, handler, name) {
    if (typeof handler !== 'function') throw new TypeError(name + ' expects a function');
    const subscription = function (event) {
      handler(event);
    };
    handlers.add(subscription);
    return function unsubscribe() {
      handlers.delete(subscription);
    };
  }

  function receive(message) {
    if (message.kind === 'reply') {
      const call = pending.get(message.id);
      if (!call) return;
      pending.delete(message.id);
      if (message.ok) call.resolve(message.value);
      else call.reject(String(message.error));
    } else if (message.kind === 'drag') {
      deliver(
        dragHandlers,
        Object.freeze({ type: message.type, paths: Object.freeze(message.paths.slice()) }),
      );
    } else if (message.kind === 'notification') {
      deliver(
        notificationHandlers,
        Object.freeze({ id: String(message.id), action: String(message.action) }),
      );
    } else if (message.kind === 'upload') {
      const event = {
        id: String(message.id),
        state: String(message.state),
        sent: message.sent,
        total: message.total,
      };
      if (message.result) event.result = Object.freeze(message.result);
      deliver(uploadHandlers, Object.freeze(event));
    }
  }

  // The page's policy lets it connect only to the workspace servers the shell knows. When the
  // user chooses another one (the client keeps it under "zarnu.backendUrl"), the first refused
  // request to it tells the shell, which allows it from then on; the page then loads again under
  // a policy that includes it. The address settles first: the settings field changes per key.
  const refusedOrigins = new Set();
  let serverCheck = 0;

  function originOf(address) {
    try {
      const url = new URL(address);
      return url.protocol === 'http:' || url.protocol === 'https:' ? url.origin : null;
    } catch (error) {
      return null;
    }
  }

  function useChosenServer() {
    let chosen = null;
    try {
      chosen = window.localStorage.getItem('zarnu.backendUrl');
    } catch (error) {
      return;
    }
    const origin = chosen && originOf(chosen.trim());
    const refused = origin !== null && refusedOrigins.has(origin);
    refusedOrigins.clear();
    if (!refused) return;
    send('window:use_server', { url: origin }).then(
      function (answer) {
        if (answer && answer.reload) window.location.reload();
      },
      function () {},
    );
  }

  document.addEventListener('securitypolicyviolation', function (event) {
    if (event.effectiveDirective !== 'connect-src') return;
    const origin = originOf(event.blockedURI);
    if (origin === null) return;
    refusedOrigins.add(origin);
    clearTimeout(serverCheck);
    serverCheck = setTimeout(useChosenServer, 1000);
  });

  Object.defineProperty(window, '__zarnuReceive', { value: receive });
  Object.defineProperty(window, '__ZARNU__', {
    enumerable: true,
    value: Object.freeze({
      version: settings.version,
      backendUrl: settings.backendUrl,
      defaultBackendUrl: settings.defaultBackendUrl,
      invoke: function invoke(name, args) {
        return send(String(name), args);
      },
      setTitle: function setTitle(title) {
        return send('window:set_title', { title: String(title) }).then(function () {
          return undefined;
        });
      },
      onDragDrop: function onDragDrop(handler) {
        return subscribe(dragHandlers, handler, 'onDragDrop');
      },
      // Shown only while the window is hidden or unfocused; resolves with { shown }.
      notify: function notify(notification) {
        const n = notification || {};
        const args = { id: String(n.id), title: String(n.title) };
        if (n.body !== undefined && n.body !== null) args.body = String(n.body);
        return send('window:notify', args);
      },
      onNotification: function onNotification(handler) {
        return subscribe(notificationHandlers, handler, 'onNotification');
      },
      // Files of an upload_drop call that names them (args.ids): { id, state, sent, total, result? }.
      onUpload: function onUpload(handler) {
        return subscribe(uploadHandlers, handler, 'onUpload');
      },
      // The tray entry's attention state; resolves with { attention }.
      setUnread: function setUnread(unread) {
        return send('window:set_unread', { unread: Boolean(unread) });
      },
      // The user's language ("en", "zh"); resolves with { spellChecking: [dictionaries] }.
      setLocale: function setLocale(locale) {
        return send('window:set_locale', { locale: String(locale) });
      },
    }),
  });
});
