// Opens addresses in the default application. The user's own primary click on
// a link to an http or https address that would open a new window (target
// "_blank", or Ctrl or Shift held; never with Meta or Alt) goes to the opener,
// unless another handler already took the click. Other schemes are not the
// opener's (its scope refuses them). Whatever comes here, the shell opens only
// what a press in the window asked for; a click made by a script is left to
// the view, which opens nothing without the user's gesture either.
(function () {
  'use strict';
  const shell = window.__OVRIX_SHELL__;
  if (!shell || shell.opener) return;

  shell.opener = {
    openUrl(url) {
      return shell.invoke('opener', 'open_url', { url: String(url) }).then(() => undefined);
    },
  };

  const schemes = ['http:', 'https:'];

  function onClick(e) {
    if (!e.isTrusted || e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const start = e.composedPath()[0];
    const link = start instanceof Element ? start.closest('a[href]') : null;
    if (!link || typeof link.href !== 'string') return;
    const newWindow = (link.getAttribute('target') || '').toLowerCase() === '_blank';
    if (!newWindow && !e.ctrlKey && !e.shiftKey) return;
    let url;
    try {
      url = new URL(link.href);
    } catch (err) {
      return;
    }
    if (!schemes.includes(url.protocol)) return;
    e.preventDefault();
    shell.opener.openUrl(url.href).catch(() => {});
  }

  // Decide last: each click registers the handler anew at the end of the
  // window's listeners, so every handler of the page has run before it.
  let pending = null;
  window.addEventListener(
    'click',
    (e) => {
      if (pending) window.removeEventListener('click', pending);
      const handler = (ev) => {
        window.removeEventListener('click', handler);
        if (pending === handler) pending = null;
        if (ev === e) onClick(ev);
      };
      pending = handler;
      window.addEventListener('click', handler);
    },
    true,
  );
})();
