// The clipboard: writing text only.
(function () {
  'use strict';
  const shell = window.__OVRIX_SHELL__;
  if (!shell || shell.clipboard) return;

  shell.clipboard = {
    writeText(text) {
      return shell.invoke('clipboard', 'write_text', { text: String(text) }).then(() => undefined);
    },
  };
})();
