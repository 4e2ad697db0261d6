// Key-value store: JSON files by a name relative to the application's data
// directory, one instance per file shared with the shell ("settings.json").
(function () {
  'use strict';
  const shell = window.__OVRIX_SHELL__;
  if (!shell || shell.store) return;
  const nothing = () => undefined;

  class Store {
    #name;
    constructor(name) {
      this.#name = name;
    }
    #call(operation, args) {
      return shell.invoke('store', operation, Object.assign({ name: this.#name }, args));
    }
    get name() {
      return this.#name;
    }
    get(key) {
      return this.#call('get', { key }).then((r) => (r && r.exists ? r.value : undefined));
    }
    set(key, value) {
      return this.#call('set', { key, value: value === undefined ? null : value }).then(nothing);
    }
    has(key) {
      return this.#call('has', { key });
    }
    delete(key) {
      return this.#call('delete', { key });
    }
    clear() {
      return this.#call('clear').then(nothing);
    }
    reset() {
      return this.#call('reset').then(nothing);
    }
    keys() {
      return this.#call('keys');
    }
    values() {
      return this.#call('values');
    }
    entries() {
      return this.#call('entries');
    }
    length() {
      return this.#call('length');
    }
    reload() {
      return this.#call('reload').then(nothing);
    }
    save() {
      return this.#call('save').then(nothing);
    }
  }

  shell.store = {
    load(name) {
      return shell.invoke('store', 'load', { name }).then(() => new Store(name));
    },
    // The store when it is already loaded, else undefined.
    get(name) {
      return shell.invoke('store', 'get_store', { name }).then((loaded) => (loaded ? new Store(name) : undefined));
    },
  };
})();
