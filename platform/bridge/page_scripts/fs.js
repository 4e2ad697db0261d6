// File access, limited by the shell to the user's home, downloads, desktop,
// documents and temporary directories.
(function () {
  'use strict';
  const shell = window.__OVRIX_SHELL__;
  if (!shell || shell.fs) return;

  shell.fs = {
    writeFile(path, data) {
      return shell.__invokeWithBytes('fs', 'write_file', { path: String(path) }, data).then(() => undefined);
    },
    writeTextFile(path, text) {
      return shell.fs.writeFile(path, new TextEncoder().encode(String(text)));
    },
  };
})();
