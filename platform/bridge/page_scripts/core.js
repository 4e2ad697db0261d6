// The shell object of ov-rix desktop, added to the embedded console before its
// own scripts run. Every call is a POST on the private "ipc:" scheme; the
// shell decides from the request itself which page is calling, so nothing
// here is trusted by the other side. Native events arrive through __deliver.
(function () {
  'use strict';
  if (window.__OVRIX_SHELL__) return;

  const post = window.fetch.bind(window);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const BASE = 'ipc://localhost/';

  function address(service, operation) {
    return BASE + encodeURIComponent(service) + '/' + encodeURIComponent(operation);
  }

  async function answer(response, name) {
    const text = await response.text();
    if (!response.ok) throw new Error(text || 'failed: ' + name);
    return text ? parse(text) : undefined;
  }

  function invoke(service, operation, args) {
    let body;
    try {
      body = stringify(args === undefined || args === null ? {} : args);
    } catch (e) {
      return Promise.reject(e);
    }
    return post(address(service, operation), { method: 'POST', body }).then((r) =>
      answer(r, service + '.' + operation),
    );
  }

  // Bytes travel as the raw body (no Base64), the arguments in the address.
  function bytesOf(data) {
    if (data instanceof ArrayBuffer) return Promise.resolve(data);
    if (ArrayBuffer.isView(data)) return Promise.resolve(new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
    if (data instanceof Blob) return data.arrayBuffer();
    if (typeof data === 'string') return Promise.resolve(new TextEncoder().encode(data));
    if (Array.isArray(data)) return Promise.resolve(Uint8Array.from(data));
    return Promise.reject(new TypeError('expected bytes'));
  }

  function invokeWithBytes(service, operation, args, data) {
    return bytesOf(data).then((body) => {
      const url = address(service, operation) + '?args=' + encodeURIComponent(stringify(args || {}));
      return post(url, { method: 'POST', body }).then((r) => answer(r, service + '.' + operation));
    });
  }

  const nothing = () => undefined;

  // ---- events ----
  const handlers = new Map(); // name -> Map(key -> handler)
  let nextKey = 0;

  function listen(name, handler) {
    if (typeof handler !== 'function') return Promise.reject(new TypeError('the handler must be a function'));
    return invoke('event', 'listen', { event: name }).then((id) => {
      const key = ++nextKey;
      let set = handlers.get(name);
      if (!set) handlers.set(name, (set = new Map()));
      set.set(key, handler);
      let done = false;
      return function unlisten() {
        if (done) return;
        done = true;
        set.delete(key);
        if (set.size === 0 && handlers.get(name) === set) handlers.delete(name);
        invoke('event', 'unlisten', { event: name, id }).catch(nothing);
      };
    });
  }

  function payloadText(payload) {
    const text = payload === undefined ? undefined : stringify(payload);
    return text === undefined ? null : text;
  }

  function emit(name, payload) {
    let text;
    try {
      text = payloadText(payload);
    } catch (e) {
      return Promise.reject(e);
    }
    return invoke('event', 'emit', { event: name, payload: text }).then(nothing);
  }

  function emitTo(target, name, payload) {
    let text;
    try {
      text = payloadText(payload);
    } catch (e) {
      return Promise.reject(e);
    }
    const label = typeof target === 'string' ? target : target && target.label;
    return invoke('event', 'emit_to', { target: String(label), event: name, payload: text }).then(nothing);
  }

  // Called by the shell with the event's name and its payload as JSON text.
  function deliver(name, text) {
    const set = handlers.get(name);
    if (!set) return;
    let payload;
    try {
      payload = parse(text);
    } catch (e) {
      payload = text;
    }
    for (const handler of Array.from(set.values())) {
      try {
        handler({ event: name, payload });
      } catch (e) {
        setTimeout(() => {
          throw e;
        });
      }
    }
  }

  const call = (service, operation) => (args) => invoke(service, operation, args);
  const query = (service, operation) => () => invoke(service, operation);
  const act = (service, operation) => () => invoke(service, operation).then(nothing);

  const shell = {
    invoke,
    event: { listen, emit, emitTo },
    app: {
      getName: query('app', 'get_name'),
      getVersion: query('app', 'get_version'),
      getIdentifier: query('app', 'get_identifier'),
      getBundleType: query('app', 'get_bundle_type'),
      getPlatformVersion: query('app', 'get_platform_version'),
    },
    window: {
      startDragging: act('window', 'start_dragging'),
      toggleMaximize: act('window', 'toggle_maximize'),
      title: query('window', 'title'),
      scaleFactor: query('window', 'scale_factor'),
      innerSize: query('window', 'inner_size'),
      outerSize: query('window', 'outer_size'),
      innerPosition: query('window', 'inner_position'),
      outerPosition: query('window', 'outer_position'),
      isVisible: query('window', 'is_visible'),
      isFocused: query('window', 'is_focused'),
      isMaximized: query('window', 'is_maximized'),
      isMinimized: query('window', 'is_minimized'),
      isFullscreen: query('window', 'is_fullscreen'),
      isDecorated: query('window', 'is_decorated'),
      isResizable: query('window', 'is_resizable'),
      isClosable: query('window', 'is_closable'),
      isEnabled: query('window', 'is_enabled'),
    },
    webview: {
      clearAllBrowsingData: act('webview', 'clear_all_browsing_data'),
    },
  };
  Object.defineProperty(shell, '__deliver', { value: deliver });
  Object.defineProperty(shell, '__invokeWithBytes', { value: invokeWithBytes });
  Object.defineProperty(shell, '__call', { value: call });
  Object.defineProperty(window, '__OVRIX_SHELL__', { value: shell, enumerable: false });

  // Drag regions: a primary press on an element marked data-shell-drag-region
  // (not on a control inside it) moves the window, a double press toggles
  // maximized.
  const controls = 'a,button,input,select,textarea,label,[contenteditable]';
  document.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    const region = e.target.closest('[data-shell-drag-region]');
    if (!region || e.target.closest(controls)) return;
    e.preventDefault();
    (e.detail === 2 ? shell.window.toggleMaximize() : shell.window.startDragging()).catch(nothing);
  });
})();
