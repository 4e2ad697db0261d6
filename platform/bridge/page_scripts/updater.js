// Updates are checked and installed by the shell alone; the page's calls are
// refused.
(function () {
  'use strict';
  const shell = window.__OVRIX_SHELL__;
  if (!shell || shell.updater) return;
  const call = shell.__call;
  shell.updater = {
    check: () => call('updater', 'check')(),
  };
})();
