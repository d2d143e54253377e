// The page-side half of the native bridge: defines `window.__ZARNU__` before any page
// script runs. This file is one function expression; the shell calls it with its settings:
//   { version, backendUrl, defaultBackendUrl, channel, token }
// Calls travel to the shell as JSON text over the web view's script message channel; the
// shell answers through `window.__zarnuReceive`, which also delivers native file drags.
(function installZarnuBridge(settings) {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[settings.channel];
  if (!channel || Object.prototype.hasOwnProperty.call(window, '__ZARNU__')) return;

  const pending = new Map();
  const dragHandlers = new Set();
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
          JSON.stringify({ token: settings.token, id: id, name: name, args: args === undefined ? {} : args }),
        );
      } catch (error) {
        pending.delete(id);
        reject(errorText(error));
      }
    });
  }

  function deliverDrag(type, paths) {
    const event = Object.freeze({ type: type, paths: Object.freeze(paths.slice()) });
    Array.from(dragHandlers).forEach(function (handler) {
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

  function receive(message) {
    if (message.kind === 'reply') {
      const call = pending.get(message.id);
      if (!call) return;
      pending.delete(message.id);
      if (message.ok) call.resolve(message.value);
      else call.reject(String(message.error));
    } else if (message.kind === 'drag') {
      deliverDrag(message.type, message.paths);
    }
  }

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
        if (typeof handler !== 'function') throw new TypeError('onDragDrop expects a function');
        const subscription = function (event) {
          handler(event);
        };
        dragHandlers.add(subscription);
        return function unsubscribe() {
          dragHandlers.delete(subscription);
        };
      },
    }),
  });
});
