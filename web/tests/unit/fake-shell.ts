// A stand-in for the shell global object: a settings store, an event bus
// that pages and tests can deliver to, and recorders for the other services.
import { vi } from 'vitest'
import type { OvrixShell, ShellEvent, ShellStore } from '@/shell/types'

export interface FakeShellOptions {
  /** initial content of "settings.json" */
  settings?: Record<string, unknown>
  /** store.load rejects */
  storeLoadFails?: boolean
  /** every store get/set/save rejects */
  storeOpsFail?: boolean
  /** store.save rejects with this message (the shell refused the write) */
  saveRefusal?: string
  /** services left out of the object */
  without?: (keyof OvrixShell)[]
  openerFails?: boolean
  /** the opener rejects with this message */
  openerRefusal?: string
  clipboardFails?: boolean
  saveDialogAnswer?: string | null
  writeFails?: boolean
  clearBrowsingDataFails?: boolean
  /** launch at login is on at start */
  autostartEnabled?: boolean
  /** which launch-at-login operations reject */
  autostartFails?: ('isEnabled' | 'enable' | 'disable')[]
}

export interface FakeShell {
  shell: OvrixShell
  settings: Map<string, unknown>
  saves: number
  emitted: { name: string; payload: unknown }[]
  opened: string[]
  copied: string[]
  written: { path: string; bytes: Uint8Array }[]
  saveDialogs: unknown[]
  clearedBrowsingData: number
  /** launch at login as the fake service holds it */
  autostart: boolean
  /** launch-at-login calls in order ("isEnabled", "enable", "disable") */
  autostartCalls: string[]
  /** what the native side does to reach page listeners */
  deliver(name: string, payload: unknown): void
  listenerCount(name: string): number
}

export function makeFakeShell(o: FakeShellOptions = {}): FakeShell {
  const listeners = new Map<string, ((e: ShellEvent) => void)[]>()
  const fake: FakeShell = {
    shell: {},
    settings: new Map(Object.entries(o.settings ?? {})),
    saves: 0,
    emitted: [],
    opened: [],
    copied: [],
    written: [],
    saveDialogs: [],
    clearedBrowsingData: 0,
    autostart: o.autostartEnabled ?? false,
    autostartCalls: [],
    deliver(name, payload) {
      for (const h of listeners.get(name) ?? []) h({ event: name, payload })
    },
    listenerCount(name) {
      return listeners.get(name)?.length ?? 0
    },
  }
  const fail = () => Promise.reject(new Error('store failure'))
  const store: ShellStore = {
    get: (k) => (o.storeOpsFail ? fail() : Promise.resolve(fake.settings.get(k))),
    set: (k, v) => (o.storeOpsFail ? fail() : (fake.settings.set(k, v), Promise.resolve())),
    has: (k) => Promise.resolve(fake.settings.has(k)),
    delete: (k) => Promise.resolve(fake.settings.delete(k)),
    save: () =>
      o.storeOpsFail
        ? fail()
        : o.saveRefusal !== undefined
          ? Promise.reject(new Error(o.saveRefusal))
          : (fake.saves++, Promise.resolve()),
  }
  const autostartOp = <T>(name: 'isEnabled' | 'enable' | 'disable', act: () => T) => () => {
    fake.autostartCalls.push(name)
    if (o.autostartFails?.includes(name)) return Promise.reject(new Error('cannot create /home/u/.config/autostart'))
    return Promise.resolve(act())
  }
  const all: OvrixShell = {
    autostart: {
      isEnabled: autostartOp('isEnabled', () => fake.autostart),
      enable: autostartOp('enable', () => {
        fake.autostart = true
      }),
      disable: autostartOp('disable', () => {
        fake.autostart = false
      }),
    },
    event: {
      listen: <T>(name: string, h: (e: ShellEvent<T>) => void) => {
        const list = listeners.get(name) ?? []
        list.push(h as (e: ShellEvent) => void)
        listeners.set(name, list)
        return Promise.resolve(() => {})
      },
      emit: (name: string, payload?: unknown) => {
        fake.emitted.push({ name, payload })
        fake.deliver(name, payload ?? null)
        return Promise.resolve()
      },
    },
    store: {
      load: (name: string) =>
        o.storeLoadFails || name !== 'settings.json' ? Promise.reject(new Error('no store')) : Promise.resolve(store),
    },
    opener: {
      openUrl: (url: string) => {
        if (o.openerRefusal !== undefined) return Promise.reject(new Error(o.openerRefusal))
        if (o.openerFails || !/^https?:\/\//.test(url)) return Promise.reject(new Error('not allowed: ' + url))
        fake.opened.push(url)
        return Promise.resolve()
      },
    },
    clipboard: {
      writeText: (t: string) => {
        if (o.clipboardFails) return Promise.reject(new Error('clipboard'))
        fake.copied.push(t)
        return Promise.resolve()
      },
    },
    dialog: {
      save: (opts) => {
        fake.saveDialogs.push(opts)
        return Promise.resolve(o.saveDialogAnswer === undefined ? '/home/u/Downloads/x.csv' : o.saveDialogAnswer)
      },
    },
    fs: {
      writeFile: (path: string, data: Uint8Array | ArrayBuffer) => {
        if (o.writeFails) return Promise.reject(new Error('forbidden path: ' + path))
        fake.written.push({ path, bytes: new Uint8Array(data) })
        return Promise.resolve()
      },
    },
    webview: {
      clearAllBrowsingData: () => {
        fake.clearedBrowsingData++
        return o.clearBrowsingDataFails
          ? Promise.reject(new Error('not allowed: webview.clear_all_browsing_data'))
          : Promise.resolve()
      },
    },
  }
  for (const k of o.without ?? []) delete (all as Record<string, unknown>)[k]
  fake.shell = all
  return fake
}

/** Loads a fresh copy of a console module with (or without) the fake shell in place. */
export async function freshImport<T>(path: string, shell?: OvrixShell): Promise<T> {
  const { vi } = await import('vitest')
  if (shell) window.__OVRIX_SHELL__ = shell
  else delete window.__OVRIX_SHELL__
  vi.resetModules()
  return (await import(/* @vite-ignore */ path)) as T
}

export interface FakeFrames {
  /** Lets `n` animation frames pass (work paced per frame runs), each followed by pending promise callbacks. */
  next(n?: number): Promise<void>
}

/**
 * The display's frames under the test's control (jsdom's own stop for good
 * once a test fakes the timers): requestAnimationFrame callbacks wait until
 * `next`. Flush a few frames at the end of a test so nothing paced per frame
 * is left for the next one.
 */
export function fakeFrames(): FakeFrames {
  let pending = new Map<number, FrameRequestCallback>()
  let id = 0
  vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => {
    pending.set(++id, cb)
    return id
  })
  vi.stubGlobal('cancelAnimationFrame', (h: number) => void pending.delete(h))
  return {
    async next(n = 1) {
      for (let i = 0; i < n; i++) {
        const due = pending
        pending = new Map()
        for (const cb of due.values()) cb(performance.now())
        await settle()
      }
    },
  }
}

export interface FakeIdle {
  /** the idle callbacks asked for and neither run nor cancelled */
  readonly waiting: number
  /** Runs the idle callbacks waiting now, then lets pending promise callbacks run. */
  run(): Promise<void>
}

/** The page's idle moments under the test's control: requestIdleCallback callbacks wait until `run`. */
export function fakeIdle(): FakeIdle {
  const waiting = new Map<number, () => void>()
  let id = 0
  vi.stubGlobal('requestIdleCallback', (cb: () => void) => (waiting.set(++id, cb), id))
  vi.stubGlobal('cancelIdleCallback', (h: number) => void waiting.delete(h))
  return {
    get waiting() {
      return waiting.size
    },
    async run() {
      const due = [...waiting.values()]
      waiting.clear()
      for (const cb of due) cb()
      await settle()
    },
  }
}

/** Lets pending promise callbacks run. */
export async function settle(rounds = 10): Promise<void> {
  for (let i = 0; i < rounds; i++) await Promise.resolve()
  await new Promise((r) => setTimeout(r, 0))
}

/** Shows or hides the page as the browser does: the document's visibility and its event. */
export function setVisibility(v: DocumentVisibilityState): void {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => v })
  document.dispatchEvent(new Event('visibilitychange'))
}

/** The document's own visibility again (after setVisibility). */
export function restoreVisibility(): void {
  delete (document as { visibilityState?: unknown }).visibilityState
}
