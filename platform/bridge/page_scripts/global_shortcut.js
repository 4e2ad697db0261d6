// The global shortcut is driven by the shell alone; the page's calls are
// refused.
(function () {
  'use strict';
  const shell = window.__OVRIX_SHELL__;
  if (!shell || shell.globalShortcut) return;
  const call = shell.__call;
  shell.globalShortcut = {
    register: (shortcut) => call('global_shortcut', 'register')({ shortcut }),
    unregister: (shortcut) => call('global_shortcut', 'unregister')({ shortcut }),
    unregisterAll: () => call('global_shortcut', 'unregister_all')(),
    isRegistered: (shortcut) => call('global_shortcut', 'is_registered')({ shortcut }),
  };
})();
