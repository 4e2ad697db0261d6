// Desktop notifications through the desktop's notification service.
(function () {
  'use strict';
  const shell = window.__OVRIX_SHELL__;
  if (!shell || shell.notification) return;

  shell.notification = {
    isPermissionGranted() {
      return shell.invoke('notification', 'is_permission_granted');
    },
    requestPermission() {
      return shell.invoke('notification', 'request_permission');
    },
    sendNotification(options) {
      const o = typeof options === 'string' ? { title: options } : options || {};
      const args = { title: o.title == null ? '' : String(o.title) };
      if (o.body != null) args.body = String(o.body);
      return shell.invoke('notification', 'notify', args).then(() => undefined);
    },
  };
})();
