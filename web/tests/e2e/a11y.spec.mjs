// Every page of the console under the axe-core accessibility engine, in
// English and in Arabic, in Chromium against the fake server's demo data.
// The pages come from the router's own table (a page added later is checked
// without touching this file); a few are opened the way a user meets them
// (a conversation open, a ticket open, the two-factor steps after a sign-in).
// A critical or serious finding fails the test, and so does a page without an
// <h1>, a sign-in page without <main>, two landmarks of one kind without
// their own names, or a field that shows no focus ring of at least 2px.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { operatorSession, resellerSession, tenantSession, useRig } from './rig.mjs'
import { fakeShellScript, mounted } from './support.mjs'

const rig = useRig({ consoleOnly: true })
const { api } = rig
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8')

/** Findings that fail whatever their impact: the page's structure. */
const STRUCTURE = new Set(['page-has-heading-one', 'landmark-one-main', 'landmark-unique'])

/** Demo records for the routes that take one. */
const PARAMS = { '/app/customers/:id': '1', '/app/visitors/:id': '5001', '/merchant/channel/:id': '1' }

/**
 * Pages opened in a state of their own, by path (they replace the plain visit
 * of that path); `names`: what controls that axe cannot judge are called, in
 * English (a remove button must say what it removes).
 */
const SPECIAL = {
  // the workspace with a conversation open and its side panel
  '/app': {
    hash: '/app?conv=1',
    ready: '.side-panel .sp-label',
    names: { '.sp-label[data-label-id] .sp-label-x': 'Remove label VIP' },
  },
  '/app/customers/1': {
    ready: '.tag-chip',
    names: { '.tag-chip .tag-x': 'Remove tag VIP', '.contact .contact-x': 'Remove 13912345678' },
  },
  // the tickets with one open in its dialog
  '/app/tickets': {
    ready: '.ticket-row',
    act: async (page) => {
      await page.locator('.ticket-row').first().click()
      await page.locator('.td-status').waitFor()
    },
  },
  // the two-factor steps, reached by signing in
  '/totp': {
    hash: '/login',
    act: async (page) => {
      await page.locator('#login-account').fill('totp@demo.test')
      await page.locator('#login-password').fill('demo1234')
      await page.locator('.pwd-form .btn-lg-full').click()
      await page.waitForFunction(() => location.hash === '#/totp')
    },
  },
  '/platform/totp': {
    hash: '/platform/login',
    act: async (page) => {
      await page.locator('#p-user').fill('newop')
      await page.locator('#p-password').fill('demo1234')
      await page.locator('.btn-lg-full').click()
      await page.waitForFunction(() => location.hash === '#/platform/totp')
    },
  },
}

/** Who looks at a path. */
function realmOf(path) {
  if (path === '/desktop-setup') return 'desktop'
  if (path.startsWith('/app') || path.startsWith('/merchant') || path === '/change-password') return 'tenant'
  if (['/platform/login', '/platform/totp', '/portal/login'].includes(path)) return 'out'
  if (path.startsWith('/platform')) return 'operator'
  if (path.startsWith('/portal')) return 'reseller'
  return 'out'
}

const storageOf = (realm, lang) =>
  ({
    out: { lang },
    desktop: { lang },
    tenant: { ...tenantSession(api), lang },
    operator: { ...operatorSession(api), lang },
    reseller: { ...resellerSession(api), lang },
  })[realm]

// Counts the page's requests in flight (axios uses XMLHttpRequest), so that a
// check waits until the page has what it asked for.
function trackRequests() {
  window.__inflight = 0
  const send = XMLHttpRequest.prototype.send
  XMLHttpRequest.prototype.send = function (...args) {
    window.__inflight++
    this.addEventListener('loadend', () => window.__inflight--, { once: true })
    return send.apply(this, args)
  }
  const fetch0 = window.fetch
  window.fetch = (...args) => {
    window.__inflight++
    return fetch0(...args).finally(() => window.__inflight--)
  }
}

/** Goes to `hash` through the console's router (the page is not reloaded). */
async function visit(page, hash) {
  await page.evaluate((to) => document.querySelector('#app').__vue_app__.config.globalProperties.$router.push(to), hash)
  await settle(page)
}

/**
 * Waits until the route's views are mounted, no request is in flight and no
 * finite animation runs, the same across two frames (a mounted view starts
 * its reads at once, and an answer's follow-up reads start before the next
 * frame). A page that never settles fails after a minute instead of hanging.
 */
async function settle(page) {
  const settled = await page.evaluate(async () => {
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()))
    const router = document.querySelector('#app').__vue_app__.config.globalProperties.$router
    const viewsMounted = () => router.currentRoute.value.matched.every((r) => !r.components?.default || r.instances.default)
    const running = () =>
      document.getAnimations().filter((a) => a.playState === 'running' && a.effect?.getTiming().iterations !== Infinity)
    const quiet = () => viewsMounted() && window.__inflight === 0 && running().length === 0
    const end = performance.now() + 60_000
    while (performance.now() < end) {
      await Promise.all(running().map((a) => a.finished.catch(() => {})))
      await frame()
      if (!quiet()) continue
      await frame()
      if (quiet()) return true
    }
    return false
  })
  assert.ok(settled, 'the page never settled: ' + page.url())
}

/** The router's pages: leaves with a component, no catch-all, parameters filled from the demo data. */
async function routedPaths(page) {
  const paths = await page.evaluate(() =>
    document
      .querySelector('#app')
      .__vue_app__.config.globalProperties.$router.getRoutes()
      .filter((r) => !r.redirect && r.children.length === 0 && !r.path.includes('(.*)'))
      .map((r) => r.path),
  )
  return paths.map((p) => {
    if (!p.includes(':')) return p
    assert.ok(PARAMS[p], `no demo record for the route ${p}: add one to PARAMS`)
    return p.replace(/:[a-z]+/, PARAMS[p])
  })
}

/**
 * axe-core on the page once it has settled: the findings that fail, one entry
 * per rule with its elements. An audit during which elements came or went
 * (an answer or a lazily built part arriving late) judged a page in passing:
 * the page settles and is audited again.
 */
async function audit(page) {
  if (!(await page.evaluate(() => !!window.axe))) await page.addScriptTag({ content: axeSource })
  for (let round = 0; round < 5; round++) {
    await settle(page)
    const { changed, violations } = await page.evaluate(async () => {
      let changed = false
      const seen = (records) => (changed ||= records.some((m) => m.type === 'childList'))
      const watch = new MutationObserver(seen)
      watch.observe(document.body, { subtree: true, childList: true })
      const r = await window.axe.run(document, { resultTypes: ['violations'] })
      seen(watch.takeRecords())
      watch.disconnect()
      return { changed, violations: r.violations.map((v) => ({ id: v.id, impact: v.impact, targets: v.nodes.map((n) => n.target.join(' ')) })) }
    })
    if (!changed) return violations.filter((v) => v.impact === 'critical' || v.impact === 'serious' || STRUCTURE.has(v.id))
  }
  assert.fail('the page kept changing while it was audited: ' + page.url())
}

/**
 * The fields of the page that show no focus ring of 2px or more once the
 * keyboard moved to them (a text field shows it however it got the focus).
 */
async function weakFocus(page) {
  await page.keyboard.press('Shift') // the keyboard is in use: a select's or tick box's ring shows too
  return page.evaluate(() => {
    const shown = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility === 'visible'
    const fields = [...document.querySelectorAll('input, select, textarea')].filter(
      (el) => !el.disabled && !['hidden', 'file', 'color', 'range'].includes(el.type) && shown(el),
    )
    const weak = []
    for (const el of fields) {
      el.focus({ preventScroll: true })
      if (document.activeElement !== el) continue
      const s = getComputedStyle(el)
      if (s.outlineStyle === 'none' || parseFloat(s.outlineWidth) < 2) {
        weak.push(el.tagName.toLowerCase() + (el.id ? '#' + el.id : '') + [...el.classList].map((c) => '.' + c).join(''))
      }
    }
    document.activeElement?.blur()
    return weak
  })
}

/** The accessible names of the first elements the selectors match, as assistive technology computes them. */
async function namesOf(page, selectors) {
  if (!(await page.evaluate(() => !!window.axe))) await page.addScriptTag({ content: axeSource })
  return page.evaluate((sels) => {
    window.axe.setup(document)
    try {
      return Object.fromEntries(sels.map((s) => [s, window.axe.commons.text.accessibleText(document.querySelector(s))]))
    } finally {
      window.axe.teardown()
    }
  }, selectors)
}

async function openRealm(realm, lang) {
  const context = await rig.browser.newContext({ locale: 'en-US', viewport: { width: 1440, height: 900 } })
  await context.addInitScript(trackRequests)
  if (realm === 'desktop') await context.addInitScript(fakeShellScript({}))
  await context.addInitScript((s) => {
    for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v)
  }, storageOf(realm, lang))
  const page = await context.newPage()
  const errors = []
  page.on('pageerror', (e) => errors.push(e))
  await page.goto((realm === 'desktop' ? rig.consoleOnly.url : api.url + '/') + '#/login')
  await mounted(page)
  return { context, page, errors }
}

/** Every page for `lang`; answers [{path, landed, found}] in the order visited. */
async function auditAll(lang) {
  const realms = {}
  const pageFor = async (realm) => (realms[realm] ??= await openRealm(realm, lang)).page
  const report = []
  try {
    const paths = await routedPaths(await pageFor('out'))
    const byRealm = new Map()
    for (const path of paths) {
      const realm = realmOf(path)
      if (!byRealm.has(realm)) byRealm.set(realm, [])
      byRealm.get(realm).push(path)
    }
    for (const [realm, list] of byRealm) {
      const page = await pageFor(realm)
      for (const path of list) {
        const special = SPECIAL[path] ?? {}
        await visit(page, special.hash ?? path)
        if (special.ready) await page.locator(special.ready).first().waitFor()
        if (special.act) await special.act(page)
        if (special.names && lang === 'en') {
          assert.deepEqual(await namesOf(page, Object.keys(special.names)), special.names, path)
        }
        const landed = await page.evaluate(() => location.hash.slice(1))
        const found = await audit(page)
        const weak = await weakFocus(page)
        if (weak.length) found.push({ id: 'focus-ring', impact: 'keyboard', targets: weak })
        report.push({ path, landed, found })
      }
    }
    for (const { errors } of Object.values(realms)) assert.deepEqual(errors, [])
  } finally {
    for (const { context } of Object.values(realms)) await context.close()
  }
  return report
}

const count = (found) => found.reduce((n, v) => n + (v.impact === 'critical' || v.impact === 'serious' ? v.targets.length : 0), 0)

describe('accessibility of every page', () => {
  for (const lang of ['en', 'ar']) {
    it(`no critical or serious finding, and every page has its structure (${lang})`, async (t) => {
      const report = await auditAll(lang)
      if (process.env.OVRIX_A11Y_TABLE) {
        for (const r of report) t.diagnostic(`${lang} ${r.path}${r.landed !== r.path ? ' -> ' + r.landed : ''}: ${count(r.found)}`)
      }
      // each page was audited where it is routed (a page that sent elsewhere would go unchecked)
      assert.deepEqual(report.filter((r) => r.landed.split('?')[0] !== r.path).map((r) => `${r.path} -> ${r.landed}`), [])
      const failing = report.filter((r) => r.found.length > 0)
      assert.deepEqual(
        failing.map((r) => ({ page: r.landed, findings: r.found.map((v) => `${v.id} (${v.impact}): ${v.targets.slice(0, 6).join(' | ')}`) })),
        [],
      )
    })
  }
})
