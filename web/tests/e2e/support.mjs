// Shared pieces of the browser tests: a build of the console made for them,
// a tiny static server for it, Debian's chromium through playwright-core, and
// a fake shell global object for the desktop cases.
import { createServer } from 'node:http'
import { existsSync, readFileSync, statSync } from 'node:fs'
import { spawnSync } from 'node:child_process'
import { dirname, extname, join, normalize, sep } from 'node:path'
import { fileURLToPath } from 'node:url'
import { chromium } from 'playwright-core'

const here = dirname(fileURLToPath(import.meta.url))
const web = join(here, '..', '..')

/** The built-in default server address of the test build. */
export const TEST_DEFAULT_SERVER = 'https://support.example.test'

/** The folder of the test build (made by run.mjs, or here when one test file runs alone). */
export function consoleDist() {
  const dir = process.env.OVRIX_E2E_DIST || join(here, '.dist')
  if (!existsSync(join(dir, 'index.html'))) buildConsole(dir)
  return dir
}

/** A desktop-mode build with the test's default server address. */
export function buildConsole(dir) {
  const r = spawnSync(
    process.execPath,
    [join(web, 'node_modules', 'vite', 'bin', 'vite.js'), 'build', '--mode', 'desktop', '--outDir', dir, '--emptyOutDir'],
    { cwd: web, stdio: ['ignore', 'ignore', 'inherit'], env: { ...process.env, VITE_DEFAULT_SERVER_ADDR: TEST_DEFAULT_SERVER } },
  )
  if (r.status !== 0) throw new Error('console build failed')
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
}

/** Serves a folder on 127.0.0.1; unknown paths answer index.html. Resolves to {url, close}. */
export function serveStatic(root) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname)
    let file = normalize(join(root, path))
    if (!file.startsWith(root + sep) || !existsSync(file) || statSync(file).isDirectory()) {
      file = join(root, 'index.html')
    }
    res.writeHead(200, { 'content-type': TYPES[extname(file)] || 'application/octet-stream' })
    res.end(readFileSync(file))
  })
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      resolve({ url: `http://127.0.0.1:${port}/`, close: () => new Promise((r) => server.close(r)) })
    })
  })
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  })
}

/**
 * An init script that defines a fake `__OVRIX_SHELL__` before the console
 * runs. Its state is in `window.__fakeShell`: settings, saves, emitted events.
 * Store operations answer a moment later, as calls through the shell do.
 */
export function fakeShellScript(settings = {}) {
  const body = (initial) => {
    const lag = () => new Promise((r) => setTimeout(r, 5))
    const state = { settings: { ...initial }, saves: 0, emitted: [], listeners: {} }
    const store = {
      get: async (k) => (await lag(), state.settings[k]),
      set: async (k, v) => {
        await lag()
        state.settings[k] = v
      },
      has: async (k) => (await lag(), k in state.settings),
      delete: async (k) => (await lag(), delete state.settings[k]),
      save: async () => {
        await lag()
        state.saves++
      },
    }
    const deliverParsed = (name, payload) => {
      for (const h of state.listeners[name] || []) h({ event: name, payload })
    }
    window.__fakeShell = state
    window.__OVRIX_SHELL__ = {
      event: {
        listen: async (name, h) => {
          ;(state.listeners[name] = state.listeners[name] || []).push(h)
          return () => {}
        },
        emit: async (name, payload) => {
          state.emitted.push({ name, payload: payload === undefined ? null : payload })
          deliverParsed(name, payload === undefined ? null : payload)
        },
      },
      store: { load: async (name) => (await lag(), name === 'settings.json' ? store : Promise.reject(new Error('no'))) },
      webview: { clearAllBrowsingData: async () => Promise.reject(new Error('not allowed: webview.clear_all_browsing_data')) },
      __deliver: (name, text) => deliverParsed(name, JSON.parse(text)),
    }
  }
  return `(${body.toString()})(${JSON.stringify(settings)})`
}

/**
 * Puts `storage` into the page's localStorage before the console runs, on the
 * context's first page load only (a reload finds what the console left).
 */
export async function seedStorage(context, storage) {
  await context.addInitScript((s) => {
    if (sessionStorage.getItem('__seeded')) return
    sessionStorage.setItem('__seeded', '1')
    for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v)
  }, storage)
}

/** Waits until the console has mounted. */
export async function mounted(page) {
  await page.waitForFunction(() => !!document.querySelector('#app')?.__vue_app__)
}

/** The page's workspace instance (WorkspaceView exposes it), kept as `window.__ws`. */
export async function exposeWorkspace(page) {
  await page.evaluate(() => {
    const stack = [document.querySelector('#app')._vnode]
    while (stack.length) {
      const v = stack.pop()
      if (!v || typeof v !== 'object') continue
      const c = v.component
      if (c) {
        if (c.type && c.type.__name === 'WorkspaceView') {
          window.__ws = c.exposed.ws
          return
        }
        stack.push(c.subTree)
      }
      if (Array.isArray(v.children)) stack.push(...v.children)
      if (v.suspense) stack.push(v.suspense.activeBranch)
    }
    throw new Error('no WorkspaceView on the page')
  })
}

/**
 * An init script that replaces the page's audio context with a stand-in that
 * counts the tones started, in `window[counter]` (a number; for
 * "__probe.tones", the member of that object). Its clock, by default, moves
 * on a second at every look, so each tone is over before the next is asked
 * for: the rule that drops a tone asked for while another still sounds drops
 * none, and the count is every tone the page asked for, not the tones that
 * sounded. With `heldClock` the test holds the clock instead
 * (`window.__audioTime`, seconds) and `window.__contexts` counts the contexts
 * made, for tests of that rule itself.
 */
export function fakeAudioScript({ counter = '__tones', heldClock = false } = {}) {
  const body = (path, held) => {
    const [first, member] = path.split('.')
    const count = () => {
      if (member) window[first][member]++
      else window[first]++
    }
    if (!member) window[first] = 0
    if (held) {
      window.__audioTime = 0
      window.__contexts = 0
    }
    window.AudioContext = class {
      constructor() {
        if (held) window.__contexts++
        this.clock = 0
        this.destination = {}
        this.state = 'running'
      }
      get currentTime() {
        return held ? window.__audioTime : (this.clock += 1)
      }
      createOscillator() {
        return { type: '', frequency: { value: 0 }, connect() {}, disconnect() {}, start: count, stop() {}, onended: null }
      }
      createGain() {
        return { gain: { value: 0 }, connect() {}, disconnect() {} }
      }
      suspend() {
        return Promise.resolve()
      }
      resume() {
        return Promise.resolve()
      }
      close() {
        return Promise.resolve()
      }
    }
  }
  return `(${body.toString()})(${JSON.stringify(counter)}, ${JSON.stringify(heldClock)})`
}

/** Counts every alert tone the page asks for (see fakeAudioScript). */
export const countAskedTones = (counter = '__tones') => fakeAudioScript({ counter })
