// File dialogs and message boxes. The page's alert() and confirm() are shown
// as native dialogs by the shell itself.
(function () {
  'use strict';
  const shell = window.__OVRIX_SHELL__;
  if (!shell || shell.dialog) return;

  shell.dialog = {
    save(options) {
      return shell.invoke('dialog', 'save', options || {});
    },
    open(options) {
      return shell.invoke('dialog', 'open', options || {});
    },
    message(text, options) {
      const o = typeof options === 'string' ? { title: options } : options || {};
      return shell
        .invoke('dialog', 'message', { message: String(text), title: o.title, kind: o.kind })
        .then(() => undefined);
    },
  };
})();
