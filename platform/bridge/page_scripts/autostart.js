// Launch at login.
(function () {
  'use strict';
  const shell = window.__OVRIX_SHELL__;
  if (!shell || shell.autostart) return;

  shell.autostart = {
    isEnabled() {
      return shell.invoke('autostart', 'is_enabled');
    },
    enable() {
      return shell.invoke('autostart', 'enable').then(() => undefined);
    },
    disable() {
      return shell.invoke('autostart', 'disable').then(() => undefined);
    },
  };
})();
