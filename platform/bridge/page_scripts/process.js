// The process service: registered, never called; the page's calls are
// refused.
(function () {
  'use strict';
  const shell = window.__OVRIX_SHELL__;
  if (!shell || shell.process) return;
  const call = shell.__call;
  shell.process = {
    exit: (code) => call('process', 'exit')({ code }),
    relaunch: () => call('process', 'restart')(),
  };
})();
