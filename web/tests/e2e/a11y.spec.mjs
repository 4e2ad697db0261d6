// Every page of the console under the axe-core accessibility engine and the
// keyboard, in Chromium against the fake server's demo data.
// The pages come from the router's own table (a page added later is checked
// without touching this file); a few are opened the way a user meets them
// (a conversation open, a ticket open, the two-factor steps after a sign-in).
// axe runs in English at 1440×900 and in Arabic and Chinese at 1280×720: a
// critical or serious finding fails, and so does a page without an <h1>, a
// sign-in page without <main>, two landmarks of one kind without their own
// names, or a field that shows no focus ring of at least 2px.
// In English every page is also walked with the Tab key (real key presses):
// the focus never falls to the page's body before its last control nor lands
// behind a modal dialog, and every control it reaches is shown and named, a
// name that holds the control's visible text. Then each kind of menu and
// dialog is worked by keyboard alone: the focus goes in, stays in on Tab and
// Shift+Tab, and comes back to what opened it.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { operatorSession, resellerSession, tenantSession, until, useRig, waitHash } from './rig.mjs'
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
  // the workspace with a conversation open and its side panel, its row among
  // the list's (the all tab: the open row's tint under its texts)
  '/app': {
    hash: '/app?conv=1',
    ready: '.side-panel .sp-label',
    names: { '.sp-label[data-label-id] .sp-label-x': 'Remove label VIP' },
    act: async (page) => {
      await page.locator('.ws-tab[data-tab="all"]').click()
      await page.locator('.conv-row.active[data-conv-id="1"]').waitFor()
    },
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

/**
 * In the page (an init script): where each Tab took the focus. On the key's
 * release (the focus has moved) `window.__kb.log` gets the element, or
 * `at: null` when the focus fell to the page's body — with whether no control
 * came after the stop before it (the walk's end) —, whether it is shown in the window,
 * whether it lies behind the top-most modal dialog, and whether it is the
 * walk's first stop again (the walk went round).
 */
function keyboardRecorder() {
  const TABBABLE = 'a[href], button, input, select, textarea, summary, iframe, [tabindex], [contenteditable]:not([contenteditable="false"])'
  const shown = (el) => el.getClientRects().length > 0 && el.checkVisibility({ opacityProperty: true, visibilityProperty: true })
  const tabbable = (el) => el.tabIndex >= 0 && !el.disabled && !el.closest('[inert]') && el.type !== 'hidden' && shown(el)
  /** Some control of the page comes after `el` (the Tab key had somewhere to go). */
  const controlAfter = (el) =>
    [...document.querySelectorAll(TABBABLE)].some((c) => el.compareDocumentPosition(c) & Node.DOCUMENT_POSITION_FOLLOWING && tabbable(c))
  const stacking = (el) => {
    let z = 0
    for (let e = el; e; e = e.parentElement) {
      const v = parseInt(getComputedStyle(e).zIndex, 10)
      if (!Number.isNaN(v)) z = Math.max(z, v)
    }
    return z
  }
  /** The modal dialog drawn over the others (the highest stacking, then the latest in the page). */
  const topDialog = () =>
    [...document.querySelectorAll('[aria-modal="true"]')].filter(shown).reduce((top, d) => (!top || stacking(d) >= stacking(top) ? d : top), null)
  const describe = (el) =>
    el.tagName.toLowerCase() +
    (el.id ? '#' + el.id : '') +
    [...el.classList].slice(0, 3).map((c) => '.' + c).join('') +
    ` «${(el.getAttribute('aria-label') || el.textContent || el.value || '').replace(/\s+/g, ' ').trim().slice(0, 30)}»`
  /**
   * The name as it is at the moment of the stop, worked out plainly (labelled
   * by, label, the label elements, the content without hidden parts, the
   * title): for controls drawn only while they hold the focus, which axe
   * cannot judge afterwards.
   */
  const textOf = (el) =>
    [...el.childNodes]
      .map((n) => (n.nodeType === 3 ? n.textContent : n.nodeType === 1 && n.getAttribute('aria-hidden') !== 'true' ? (n.alt ?? textOf(n)) : ''))
      .join('')
  const plainName = (el) => {
    const ids = el.getAttribute('aria-labelledby')
    const name =
      (ids ? ids.split(/\s+/).map((id) => textOf(document.getElementById(id) ?? document.createElement('i'))).join(' ') : '') ||
      el.getAttribute('aria-label') ||
      [...(el.labels ?? [])].map(textOf).join(' ') ||
      textOf(el) ||
      el.getAttribute('title') ||
      ''
    return name.replace(/\s+/g, ' ').trim()
  }
  const kb = (window.__kb = { on: false, log: [], els: [], after: '', describe, topDialog })
  addEventListener(
    'keyup',
    (e) => {
      if (!kb.on || e.key !== 'Tab') return
      const a = document.activeElement
      if (!a || a === document.body || a === document.documentElement) {
        const prev = kb.els.at(-1)
        kb.log.push({ at: null, endOfPage: !!prev && !controlAfter(prev), after: kb.after })
        return
      }
      const r = a.getBoundingClientRect()
      const inView = r.width > 0 && r.height > 0 && r.bottom > 0 && r.right > 0 && r.top < innerHeight && r.left < innerWidth
      const top = topDialog()
      kb.log.push({
        at: describe(a),
        i: kb.els.push(a) - 1,
        shown: inView && shown(a),
        behind: !!top && !top.contains(a),
        again: a === kb.els[0] && kb.els.length > 1,
        plainName: plainName(a),
      })
      kb.after = describe(a)
    },
    true,
  )
}

/**
 * The names of the stops logged from `from` on (axe computes them as
 * assistive technology does) and, for a control that could be named by its
 * content (a button, a link, a menu item, a tab …) but is named by
 * aria-label or aria-labelledby, whether its name holds its visible text (the
 * words it shows, in their order: what a speech-input user says). A control
 * drawn only while it had the focus (a row's actions) keeps the name it had
 * then.
 */
function namedStops(from) {
  const kb = window.__kb
  const { aria, text } = window.axe.commons
  const words = (t) => t.normalize('NFKD').toLowerCase().split(/[^\p{L}\p{N}]+/u).filter(Boolean)
  const drawn = (el) => el.checkVisibility({ opacityProperty: true, visibilityProperty: true })
  const visibleWords = (el) => {
    const out = []
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT)
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const p = n.parentElement
      if (!p || p.closest('[aria-hidden="true"]') || !drawn(p)) continue
      const r = p.getBoundingClientRect()
      if (r.width < 2 || r.height < 2) continue // read out, not drawn (sr-only)
      out.push(...words(n.textContent))
    }
    return out
  }
  const holds = (name, shown) => shown.length === 0 || name.some((_, i) => shown.every((w, j) => name[i + j] === w))
  window.axe.setup(document)
  try {
    return kb.log.slice(from).map((e) => {
      if (e.at === null) return e
      const el = kb.els[e.i]
      if (!el.isConnected) return { ...e, name: null }
      if (!drawn(el)) return { ...e, name: e.plainName, labelInName: true }
      const name = text.accessibleText(el).trim()
      const role = aria.getRole(el)
      const fromContent = aria.getRolesByType('widget').includes(role) && aria.getRolesWithNameFromContents().includes(role)
      const labelled = el.hasAttribute('aria-label') || el.hasAttribute('aria-labelledby')
      return { ...e, name, labelInName: !fromContent || !labelled || holds(words(name), visibleWords(el)) }
    })
  } finally {
    window.axe.teardown()
  }
}

/** Stops of a walk before it is given up (the longest pages hold a few dozen controls). */
const WALK_MAX = 240
const WALK_BATCH = 16

/**
 * Walks the page with Tab from its start until the focus leaves its last
 * control or comes round to the first stop again; answers what went wrong.
 */
async function keyboardWalk(page) {
  if (!(await page.evaluate(() => !!window.axe))) await page.addScriptTag({ content: axeSource })
  await page.evaluate(() => {
    document.activeElement?.blur?.()
    const start = document.createElement('span')
    start.id = '__walk-start'
    start.tabIndex = -1
    document.body.prepend(start)
    start.focus()
    Object.assign(window.__kb, { on: true, log: [], els: [], after: '(the start)' })
  })
  const wrong = []
  let seen = 0
  try {
    while (seen < WALK_MAX) {
      // one press at a time (presses sent without waiting for each other can lose the page's focus)
      for (let i = 0; i < WALK_BATCH; i++) await page.keyboard.press('Tab')
      const stops = await page.evaluate(namedStops, seen)
      let end = false
      for (const e of stops) {
        seen++
        if (e.at === null) {
          if (!e.endOfPage) wrong.push(`the focus fell to the page after ${e.after}`)
          end = true
          break
        }
        if (e.again) {
          end = true
          break
        }
        if (e.behind) wrong.push(`behind the dialog: ${e.at}`)
        if (!e.shown) wrong.push(`not shown: ${e.at}`)
        if (e.name === '') wrong.push(`no name: ${e.at}`)
        if (e.name && !e.labelInName) wrong.push(`name «${e.name}» without its visible text: ${e.at}`)
      }
      if (end) break
    }
  } finally {
    await page.evaluate(() => {
      window.__kb.on = false
      document.getElementById('__walk-start')?.remove()
      document.activeElement?.blur?.()
    })
  }
  return [...new Set(wrong)]
}

async function openRealm(realm, lang, viewport) {
  const context = await rig.browser.newContext({ locale: 'en-US', viewport })
  await context.addInitScript(trackRequests)
  await context.addInitScript(keyboardRecorder)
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

/**
 * Every page for `lang` at `viewport`, walked with Tab too when `walk`;
 * answers [{path, landed, found}] in the order visited.
 */
async function auditAll(lang, { viewport, walk = false }) {
  const byRealm = new Map()
  const first = await openRealm('out', lang, viewport)
  try {
    for (const path of await routedPaths(first.page)) {
      const realm = realmOf(path)
      if (!byRealm.has(realm)) byRealm.set(realm, [])
      byRealm.get(realm).push(path)
    }
  } finally {
    await first.context.close()
  }
  const report = []
  // One realm's page at a time: the keys go to the browser's one page (a page
  // opened before it and still there could take the window's focus from it).
  for (const [realm, list] of byRealm) {
    const { context, page, errors } = await openRealm(realm, lang, viewport)
    try {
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
        if (walk) {
          const wrong = await keyboardWalk(page)
          if (wrong.length) found.push({ id: 'keyboard-walk', impact: 'keyboard', targets: wrong })
        }
        report.push({ path, landed, found })
      }
      assert.deepEqual(errors, [], realm)
    } finally {
      await context.close()
    }
  }
  return report
}

const count = (found) => found.reduce((n, v) => n + (v.impact === 'critical' || v.impact === 'serious' ? v.targets.length : 0), 0)

/** The runs over every page: each language once, the window's two sizes between them. */
const RUNS = [
  { lang: 'en', viewport: { width: 1440, height: 900 }, walk: true },
  { lang: 'ar', viewport: { width: 1280, height: 720 } },
  { lang: 'zh-CN', viewport: { width: 1280, height: 720 } },
]

describe('accessibility of every page', () => {
  for (const run of RUNS) {
    const size = `${run.viewport.width}×${run.viewport.height}`
    it(`no critical or serious finding, and every page has its structure (${run.lang}, ${size}${run.walk ? ', walked with Tab' : ''})`, async (t) => {
      const report = await auditAll(run.lang, run)
      if (process.env.OVRIX_A11Y_TABLE) {
        for (const r of report) t.diagnostic(`${run.lang} ${r.path}${r.landed !== r.path ? ' -> ' + r.landed : ''}: ${count(r.found)}`)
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

// ---- menus, dialogs and the workspace by keyboard alone ----

/** Opens `hash` as `storage`'s user, with the keyboard recorder's helpers in the page. */
const openAs = (hash, storage) => rig.open(hash, { storage, init: [keyboardRecorder] })

/** Where the focus is, described. */
const focused = (page) => page.evaluate(() => (document.activeElement ? window.__kb.describe(document.activeElement) : 'nothing'))

/** Waits until the element with the focus matches `sel`. */
async function focusOn(page, sel, what) {
  try {
    await page.waitForFunction((s) => document.activeElement?.matches(s) === true, sel)
  } catch {
    assert.fail(`${what}: the focus is on ${await focused(page)}, not ${sel}`)
  }
}

/** Presses `key` and waits until the focus is on `sel`. */
async function pressTo(page, key, sel, what = key) {
  await page.keyboard.press(key)
  await focusOn(page, sel, what)
}

/** Tab and Shift+Tab, `n` times each, never take the focus out of `box`. */
async function keepsFocus(page, box, n) {
  for (const key of ['Tab', 'Shift+Tab']) {
    for (let i = 0; i < n; i++) {
      await page.keyboard.press(key)
      const inside = await page.evaluate((b) => !!document.activeElement?.closest(b) && document.activeElement !== document.body, box)
      assert.ok(inside, `${key} ${i + 1} left ${box} for ${await focused(page)}`)
    }
  }
}

/** axe's critical and serious findings inside `sel` (a menu or dialog while it is open). */
async function auditPart(page, sel) {
  if (!(await page.evaluate(() => !!window.axe))) await page.addScriptTag({ content: axeSource })
  return page.evaluate(async (s) => {
    const r = await window.axe.run(s, { resultTypes: ['violations'] })
    return r.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious').map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(' | ')}`)
  }, sel)
}

describe('menus by keyboard', () => {
  it('the availability and account menus: open, move round, choose, close, and sign out without a mouse', async () => {
    const { context, page, errors } = await openAs('#/app/kb', tenantSession(api, { userId: 2 }))
    try {
      await page.locator('.presence[data-link="up"]').waitFor()
      const item = (n) => `.presence-menu [role="menuitemradio"]:nth-child(${n})`
      await page.locator('.presence').focus()
      await pressTo(page, 'Enter', item(1))
      assert.equal(await page.locator('.presence').getAttribute('aria-expanded'), 'true')
      assert.deepEqual(await auditPart(page, '.presence-wrap'), [])
      await pressTo(page, 'ArrowDown', item(2))
      await pressTo(page, 'ArrowUp', item(1))
      await pressTo(page, 'ArrowUp', item(3), 'ArrowUp goes round')
      await pressTo(page, 'ArrowDown', item(1), 'ArrowDown goes round')
      await pressTo(page, 'End', item(3))
      await pressTo(page, 'Home', item(1))
      await pressTo(page, 'Escape', '.presence')
      assert.equal(await page.locator('.presence-menu').count(), 0)
      await pressTo(page, 'ArrowUp', item(3), 'ArrowUp on the button')
      await pressTo(page, 'Tab', '.avatar', 'Tab leaves the menu')
      assert.equal(await page.locator('.presence-menu').count(), 0)
      // Space opens; Enter chooses "Busy" and gives the focus back
      await page.locator('.presence').focus()
      await pressTo(page, 'Space', item(1))
      await pressTo(page, 'ArrowDown', item(2))
      await pressTo(page, 'Enter', '.presence')
      await page.locator('.presence-label', { hasText: 'Busy' }).waitFor()
      await until(() => rig.requestsTo('PUT', '/api/agent/availability').some((r) => r.body?.availability === 1), 'the choice sent')

      // the bell's panel closes on Escape, back on the bell
      await page.locator('.bell').focus()
      await page.keyboard.press('Enter')
      await page.locator('.bell-panel').waitFor()
      await pressTo(page, 'Escape', '.bell')
      assert.equal(await page.locator('.bell-panel').count(), 0)

      // the account menu; its language entry unfolds the languages at the current one
      await page.locator('.avatar').focus()
      await pressTo(page, 'ArrowDown', '.account-menu a.menu-item')
      await pressTo(page, 'ArrowDown', '.account-menu .lang-entry')
      await pressTo(page, 'Enter', '.account-menu .lang-list [lang="en"][aria-checked="true"]')
      await pressTo(page, 'ArrowDown', '.account-menu .lang-list [lang="ar"]')
      assert.deepEqual(await auditPart(page, '.account-wrap'), [])
      await pressTo(page, 'Escape', '.avatar')
      assert.equal(await page.locator('.account-menu').count(), 0)
      await pressTo(page, 'ArrowUp', '.account-menu .logout')
      await page.keyboard.press('Enter')
      await waitHash(page, '#/login')

      // the sign-in page's language list
      await page.locator('.lang-btn').focus()
      await pressTo(page, 'Enter', '.lang-list .lang-item:first-child')
      assert.deepEqual(await auditPart(page, '.lang-menu'), [])
      await pressTo(page, 'End', '.lang-list .lang-item[lang="de"]')
      await pressTo(page, 'Escape', '.lang-btn')
      await pressTo(page, 'ArrowUp', '.lang-list .lang-item[lang="de"]')
      await pressTo(page, 'Enter', '.lang-btn')
      await page.waitForFunction(() => document.documentElement.lang === 'de')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('dialogs by keyboard', () => {
  it('a dialog, the ticket dialog with a confirmation over it: the focus goes in, stays in, and comes back', async () => {
    const { context, page, errors } = await openAs('#/app/tickets', tenantSession(api))
    try {
      await page.locator('.ticket-row').first().waitFor()
      // errors are read out from an alert region that was there before them
      const alerts = await page.locator('.ui-alerts[role="alert"]').elementHandle()
      assert.equal(await alerts.textContent(), '')

      await page.locator('.create-btn').focus()
      await pressTo(page, 'Enter', '[data-modal="ticket-create"] #tc-title', 'the first field')
      await keepsFocus(page, '[data-modal="ticket-create"]', 9)
      await page.locator('.tc-submit').focus()
      await page.keyboard.press('Enter') // no title
      await until(async () => (await alerts.textContent()).includes('Enter a title'), 'the error in the alert region')
      await pressTo(page, 'Escape', '.create-btn', 'back to the opener')
      assert.equal(await page.locator('[data-modal="ticket-create"]').count(), 0)

      // the ticket dialog from its row, named by its title: it opens before
      // its ticket is read, holds the focus on itself meanwhile, and starts
      // in its first field once the ticket is there
      const row = page.locator('.ticket-row').first()
      const read = `/api/agent/tickets/${await row.getAttribute('data-id')}`
      const held = () => until(() => api.holding('GET', read) >= 1, 'the ticket read held')
      api.setAnswer('GET', read, { hold: true, times: 1 })
      await row.focus()
      await page.keyboard.press('Enter')
      const detail = '[data-modal="ticket-detail"]'
      await held()
      await focusOn(page, detail, 'the dialog while its ticket is read')
      api.release('GET', read)
      await focusOn(page, `${detail} .td-status`, 'its first field once the ticket is there')
      const title = (await page.locator(`${detail} .td-title`).innerText()).trim()
      assert.deepEqual(await namesOf(page, [detail]), { [detail]: title })
      await keepsFocus(page, detail, 14)
      // a confirmation over it holds the focus, then gives it back into the dialog
      await page.locator(`${detail} .td-delete`).focus()
      await pressTo(page, 'Enter', '.ui-dlg .ui-btn-primary', 'the confirmation')
      await keepsFocus(page, '.ui-dlg', 3)
      await pressTo(page, 'Escape', `${detail} .td-delete`, 'back into the dialog')
      await pressTo(page, 'Escape', '.ticket-row:first-child', 'back to the row')
      assert.equal(await page.locator(detail).count(), 0)
      // a focus the user moved while the ticket was read stays where they put it
      api.setAnswer('GET', read, { hold: true, times: 1 })
      await page.keyboard.press('Enter')
      await held()
      await focusOn(page, detail, 'the dialog while its ticket is read')
      await pressTo(page, 'Tab', `${detail} .m-close`)
      api.release('GET', read)
      await page.locator(`${detail} .td-status`).waitFor()
      await focusOn(page, `${detail} .m-close`, 'still on ✕ once the ticket is there')
      await pressTo(page, 'Escape', '.ticket-row:first-child', 'back to the row')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a form dialog of the kit (FormModal)', async () => {
    const { context, page, errors } = await openAs('#/platform/resellers', operatorSession(api))
    try {
      await page.locator('.rs-create').focus()
      await pressTo(page, 'Enter', '[data-modal="reseller"] input', 'its first field')
      await keepsFocus(page, '[data-modal="reseller"]', 12)
      await page.locator('[data-modal="reseller"] .m-close').focus()
      await pressTo(page, 'Space', '.rs-create', 'closed by the ✕ with Space, back to the opener')
      assert.equal(await page.locator('[data-modal="reseller"]').count(), 0)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('questions: a prompt, a danger confirmation (on Cancel), a choice after a confirmation', async () => {
    let { context, page, errors } = await openAs('#/app?conv=1', tenantSession(api, { userId: 2 }))
    try {
      await page.locator('.sp-edit-name').waitFor()
      await page.locator('.sp-edit-name').focus()
      await pressTo(page, 'Enter', '.ui-dlg .ui-dlg-input', 'the prompt')
      assert.equal(await page.evaluate(() => document.activeElement.selectionEnd - document.activeElement.selectionStart), 'Ann Lee'.length)
      await keepsFocus(page, '.ui-dlg', 4)
      await pressTo(page, 'Escape', '.sp-edit-name', 'back to the opener')
      // blocking asks for a reason, then confirms in the danger style
      await page.locator('.sp-block').focus()
      await pressTo(page, 'Enter', '.ui-dlg .ui-dlg-input', 'the reason')
      await pressTo(page, 'Enter', '.ui-dlg .ui-btn-ghost', 'a danger: Cancel first')
      await pressTo(page, 'Escape', '.sp-block', 'back to the opener')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }

    const providers = [{ code: 'openpay', name: 'Open Pay', kind: 'openpay' }, { code: 'mor', name: 'Merchant Pay', kind: 'mor' }]
    api.reset({ billing: { payConfig: { ready: true, simulate: false, providers } } })
    ;({ context, page, errors } = await openAs('#/merchant/account/credits', tenantSession(api)))
    try {
      await page.locator('.bc-page[data-loaded="1"]').waitFor()
      await page.locator('#bc-amount').fill('50')
      await page.locator('.bc-custom-pay').focus()
      await pressTo(page, 'Enter', '.ui-dlg .ui-btn-primary', 'the confirmation')
      await page.keyboard.press('Enter')
      await focusOn(page, '.ui-dlg .ui-choice input[value="openpay"]:checked', 'the choice, on the option chosen')
      await pressTo(page, 'ArrowDown', '.ui-dlg .ui-choice input[value="mor"]:checked')
      await keepsFocus(page, '.ui-dlg', 4)
      await pressTo(page, 'Escape', '.bc-custom-pay', 'back to the button once its action ended')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('the workspace by keyboard and screen reader', () => {
  it('after Resolve or Transfer the focus goes to the row that takes the place of the one that left, else to the list', async () => {
    api.reset({
      conversations: [1, 2, 3].map((id) => ({ id, status: 2, assignee_id: 2, visitor_name: ['Ann', 'Ben', 'Cat'][id - 1] })),
      messages: [1, 2, 3].map((id) => ({ conversation_id: id, content: `hello ${id}`, age_s: 100 * id })),
    })
    const { context, page, errors } = await openAs('#/app', tenantSession(api, { userId: 2 }))
    try {
      const row = (id) => `.conv-row[data-conv-id="${id}"] .conv-open`
      const action = (name) => page.locator(`.hd-actions [data-action="${name}"]`)
      const openByKeyboard = async (id) => {
        await page.locator(row(id)).focus()
        await page.keyboard.press('Enter')
        await page.locator(`.chat-hd[data-conv-id="${id}"]`).waitFor()
      }
      await page.locator('.rows[data-count="3"]').waitFor()

      // Ben, the second of three, resolved: Cat's row is in its place
      await openByKeyboard(2)
      await action('resolve').focus()
      await page.keyboard.press('Enter')
      await focusOn(page, row(3), 'after resolving the second row')
      assert.equal(await page.locator('.rows').getAttribute('data-count'), '2')

      // Ann, the first, transferred from the dialog: Cat's row again
      await openByKeyboard(1)
      await action('transfer').focus()
      await page.keyboard.press('Enter')
      const dlg = page.locator('.modal[data-modal="transfer"]')
      await focusOn(page, '.modal[data-modal="transfer"] .tf-agent', 'the transfer dialog')
      await dlg.locator('.tf-agent').selectOption('1')
      await dlg.locator('.tf-confirm').focus()
      await page.keyboard.press('Enter')
      await focusOn(page, row(3), 'after transferring the first row')
      assert.equal(await dlg.count(), 0)

      // Cat, the last one left, resolved: no row takes its place, the list has the focus
      await openByKeyboard(3)
      await action('resolve').focus()
      await page.keyboard.press('Enter')
      await focusOn(page, 'aside.conv-list', 'after resolving the only row')
      await page.locator('.rows .empty').waitFor()
      // and the next Tab stays in the list (its tabs), not the side bar
      await page.keyboard.press('Tab')
      await focusOn(page, '.conv-list .ws-tab', 'the Tab after')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('rows open on Space and Enter, the composer’s file button opens the chooser, new messages are read out', async () => {
    const { context, page, errors } = await openAs('#/app', tenantSession(api, { userId: 2 }))
    // listened for from the start: the page's file choosers are then caught, never shown
    const choosers = []
    page.on('filechooser', (c) => choosers.push(c))
    try {
      await page.locator('.conv-row[data-conv-id="2"]').waitFor()
      const log = await page.locator('.ws-live-log[role="log"]').elementHandle()
      const status = await page.locator('.ws-live-status[role="status"]').elementHandle()
      await page.locator('.conv-row[data-conv-id="2"] .conv-open').focus()
      await page.keyboard.press('Space')
      await page.locator('.ws-page[data-open-conv="2"]').waitFor()
      await page.locator('.conv-row[data-conv-id="1"] .conv-open').focus()
      await page.keyboard.press('Enter')
      await page.locator('.thread[data-conv-id="1"][data-loading="0"]').waitFor()

      for (const key of ['Enter', 'Space']) {
        await page.locator('[data-tool="upload"]').focus()
        const before = choosers.length
        await page.keyboard.press(key)
        await until(() => choosers.length > before, `the file chooser on ${key}`)
        await choosers.at(-1).setFiles([]) // nothing chosen: the chooser closes, nothing is sent
      }
      assert.equal(rig.requestsTo('POST', '/api/agent/upload').length, 0)

      // the open conversation's new message, as one line of the log (the thread is not read again)
      assert.equal(await log.textContent(), '')
      api.visitorMessage({ conversation_id: 1, content: 'Is it shipped?' })
      await until(async () => (await log.textContent()) === 'Ann Lee: Is it shipped?', 'the message in the log')
      // another conversation's: one status line, read again for a second message
      const additions = await status.evaluateHandle((el) => {
        const seen = { n: 0 }
        new MutationObserver((m) => (seen.n += m.reduce((k, r) => k + r.addedNodes.length, 0))).observe(el, { childList: true, subtree: true })
        return seen
      })
      api.visitorMessage({ conversation_id: 2, content: 'Hello?' })
      await until(async () => (await status.textContent()) === 'New message from Visitor #17', 'the status line')
      api.visitorMessage({ conversation_id: 2, content: 'Anyone?' })
      await until(async () => (await additions.evaluate((s) => s.n)) >= 2, 'the same line read again')
      assert.equal(await log.textContent(), 'Ann Lee: Is it shipped?')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})
