// The window geometry is kept by the shell alone; the page's calls are
// refused.
(function () {
  'use strict';
  const shell = window.__OVRIX_SHELL__;
  if (!shell || shell.windowState) return;
  const call = shell.__call;
  shell.windowState = {
    saveWindowState: () => call('window_state', 'save_window_state')(),
    restoreState: (label) => call('window_state', 'restore_state')({ label }),
  };
})();
