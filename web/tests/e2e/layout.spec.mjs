// Every route of the console, at the window's minimum (1280×720) and default
// (1440×900) size, in simplified Chinese, English and Arabic, with the fake
// server's demo data and once more with long names and large figures (at the
// minimum size): no page scrolls sideways, every table's actions can be
// reached, no text is cut or sticks out, nothing is drawn over anything else,
// right to left reads right (layout-checks.mjs).
// The routes come from the console's own router, so a new page is visited
// without being listed here: the desktop table in the desktop shell (a fake
// shell object), the browser's other routes in a browser. A screenshot of
// every route and size goes to build/layout-shots/ for a person to look at.
import { after, before, it } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, writeFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { chromium } from 'playwright-core'
import { startFakeServer } from '../server/fake-server.mjs'
import { consoleDist, fakeShellScript, serveStatic } from './support.mjs'
import { layoutProblems, recordCanvasDrawing } from './layout-checks.mjs'

const here = dirname(fileURLToPath(import.meta.url))
const SHOTS = join(here, '..', '..', '..', 'build', 'layout-shots')
// The window's default and its minimum; long names and large figures are
// looked at in the narrower.
const SIZES = {
  demo: [
    { width: 1440, height: 900 },
    { width: 1280, height: 720 },
  ],
  large: [{ width: 1280, height: 720 }],
}
const LANGS = ['zh-CN', 'en', 'ar']
// Pages open at once per language and build (the desktop shell's table is the longer).
const PAGES = { desktop: 2, web: 1 }

// Besides every route: the workspace with a conversation open (its side panel).
const EXTRA = ['/app?conv=1']

// A route with a parameter is visited with a record of the demo data.
const PARAMS = {
  '/app/customers/:id': (s) => s.customers.find((c) => c.tenant_id === 1 && !c.deleted_at).id,
  '/app/visitors/:id': (s) => s.visitors.find((v) => v.tenant_id === 1).id,
  '/merchant/channel/:id': (s) => s.channels.find((c) => c.tenant_id === 1).id,
}

// No motion: what is measured and shown is the page at rest.
function stillPage() {
  const calm = () => {
    const s = document.createElement('style')
    s.textContent = '*,*::before,*::after{transition:none!important;animation:none!important;caret-color:transparent!important}'
    document.head.appendChild(s)
  }
  if (document.head) calm()
  else document.addEventListener('DOMContentLoaded', calm)
}

/** Everyone signed in at once: the tenant's administrator, the platform operator and the reseller. */
function sessions(server, lang, desktop) {
  return {
    lang,
    token: server.mintToken({ userId: 1 }),
    role: '1',
    user_id: '1',
    user_name: 'Ada Admin',
    platform_token: server.mintToken({ userId: 1, realm: 'platform' }),
    platform_name: 'Rita Root',
    portal_token: server.mintToken({ userId: 1, realm: 'portal' }),
    onboard_done: '1',
    ...(desktop ? { server_addr: server.url } : {}),
  }
}

// A busy machine may take long to load a page: the waits are bounds, not measures.
const LOAD = { timeout: 180_000 }

/** Loads the console at `url` and waits until it has mounted. */
async function load(page, url) {
  await page.goto(url, LOAD)
  await page.waitForFunction(() => !!document.querySelector('#app')?.__vue_app__, null, LOAD)
}

/** The routes of the page's router that show a page of their own, parameters filled. */
async function routesOf(page, state) {
  const paths = await page.evaluate(() =>
    document
      .querySelector('#app')
      .__vue_app__.config.globalProperties.$router.getRoutes()
      .filter((r) => !r.redirect && r.components?.default && !r.path.includes(':rest'))
      .map((r) => r.path),
  )
  return [...new Set(paths)].map((p) => {
    if (!p.includes(':')) return p
    const id = PARAMS[p]
    assert.ok(id, `no demo record for the route ${p}: add it to PARAMS`)
    return p.replace(/:\w+/, String(id(state)))
  })
}

/** Waits until the page stands still: no request open, no change to the document or a canvas over two frames. */
async function settle(page, open) {
  for (let round = 0; ; round++) {
    while (open.size) await new Promise((r) => setTimeout(r, 10))
    const still = await page.evaluate(
      () =>
        new Promise((resolve) => {
          let changed = false
          const watch = new MutationObserver(() => (changed = true))
          // (texts that tick, such as a waiting time, change nothing that matters here)
          watch.observe(document, { subtree: true, childList: true, attributes: true })
          const draws = window.__canvasDraws
          const frames = (n) => requestAnimationFrame(() => (n ? frames(n - 1) : finish()))
          const finish = () => {
            watch.disconnect()
            resolve(!changed && draws === window.__canvasDraws)
          }
          void document.fonts.ready.then(() => frames(2))
        }),
    )
    if (still && !open.size) return
    assert.ok(round < 500, 'the page never stands still')
  }
}

const shotName = (data, lang, size, path) =>
  `${data}-${lang}-${size.width}x${size.height}-${path.replace(/^\//, '').replace(/[^A-Za-z0-9]+/g, '-') || 'root'}.jpg`

/** Goes to `path` the way the console's own links do, and waits until the router is there. */
const go = (page, path) =>
  page.evaluate(async (to) => {
    const router = document.querySelector('#app').__vue_app__.config.globalProperties.$router
    await router.push(to)
  }, path)

/** A context for one build (the desktop shell's or a browser's) in one language, everyone signed in. */
async function openBuild(browser, { server, lang, desktop, size }) {
  const context = await browser.newContext({ locale: lang, viewport: size })
  await context.addInitScript(stillPage)
  await context.addInitScript(recordCanvasDrawing)
  if (desktop) await context.addInitScript(fakeShellScript({ server_addr: server.url }))
  await context.addInitScript((s) => {
    for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v)
  }, sessions(server, lang, desktop))
  const first = await context.newPage()
  await load(first, (desktop ? desktopConsole.url : server.url + '/') + '#/login')
  const routes = await routesOf(first, server.state)
  await first.close()
  return { context, routes, consoleUrl: desktop ? desktopConsole.url : server.url + '/' }
}

/**
 * Visits `routes` in the build's context, `pages` at a time, at both sizes;
 * answers the problems found, one line each.
 */
async function visitAll({ context, consoleUrl }, routes, { data, lang, pages, sizes }) {
  const found = []
  let next = 0
  const worker = async () => {
    const page = await context.newPage()
    const open = new Set()
    page.on('request', (r) => open.add(r))
    page.on('requestfinished', (r) => open.delete(r))
    page.on('requestfailed', (r) => open.delete(r))
    const errors = []
    page.on('pageerror', (e) => errors.push(e.message))
    const cdp = await context.newCDPSession(page)
    try {
      let loaded = false
      while (next < routes.length) {
        const path = routes[next++]
        await page.setViewportSize(sizes[0])
        if (loaded) await go(page, path)
        else {
          await load(page, consoleUrl + '#' + path)
          loaded = true
        }
        for (const size of sizes) {
          await page.setViewportSize(size)
          await settle(page, open)
          const where = `${data} ${lang} ${size.width}×${size.height} ${path}`
          for (const p of await page.evaluate(layoutProblems)) found.push(`${where}: ${p.check}: ${p.what}: ${p.detail}`)
          for (const e of errors.splice(0)) found.push(`${where}: page error: ${e}`)
          // (the protocol's own capture: Playwright's screenshot waits for more than a still page needs)
          const shot = await cdp.send('Page.captureScreenshot', { format: 'jpeg', quality: 80, optimizeForSpeed: true })
          writeFileSync(join(SHOTS, shotName(data, lang, size, path)), Buffer.from(shot.data, 'base64'))
        }
      }
    } finally {
      await page.close()
    }
  }
  await Promise.all(Array.from({ length: pages }, worker))
  return found
}

let browser
let desktopConsole
const servers = {}

before(async () => {
  mkdirSync(SHOTS, { recursive: true })
  const dist = consoleDist()
  servers.demo = await startFakeServer({ port: 0, staticDir: dist })
  servers.large = await startFakeServer({ port: 0, staticDir: dist, seed: { large: true } })
  desktopConsole = await serveStatic(dist)
  // Scroll bars drawn as a person sees them (headless Chromium hides them by default).
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    ignoreDefaultArgs: ['--hide-scrollbars'],
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run', '--font-render-hinting=none'],
  })
})

after(async () => {
  await browser?.close()
  await desktopConsole?.close()
  for (const s of Object.values(servers)) await s.close()
})

for (const data of ['demo', 'large']) {
  it(`every route with the ${data} data, in ${LANGS.join(', ')}: no page scrolls sideways, hides its actions, cuts or covers text`, async () => {
    const server = servers[data]
    const runs = await Promise.all(
      LANGS.map(async (lang) => {
        const sizes = SIZES[data]
        const desktop = await openBuild(browser, { server, lang, desktop: true, size: sizes[0] })
        const web = await openBuild(browser, { server, lang, desktop: false, size: sizes[0] })
        try {
          assert.ok(desktop.routes.includes('/app') && web.routes.includes('/platform'), 'both route tables read')
          // The browser's routes that the desktop shell has too are visited there.
          const webOnly = web.routes.filter((r) => !desktop.routes.includes(r))
          const found = await Promise.all([
            visitAll(desktop, [...desktop.routes, ...EXTRA], { data, lang, pages: PAGES.desktop, sizes }),
            visitAll(web, webOnly, { data, lang, pages: PAGES.web, sizes }),
          ])
          return found.flat()
        } finally {
          await desktop.context.close()
          await web.context.close()
        }
      }),
    )
    const found = runs.flat().sort()
    assert.deepEqual(found, [], `${found.length} layout faults:\n${found.join('\n')}`)
  })
}
