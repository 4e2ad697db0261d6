// The tenant's figures and data pages in Chromium against the fake server:
// the dashboard of a tenant with data and of an empty one, a report over a
// chosen period and channel, an open API key shown once, a webhook with its
// deliveries, a full export followed until done and downloaded, and the
// administrators' notifications — each with a failure the page must survive.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { askedRequests, tenantSession, toast, until, useRig } from './rig.mjs'
import { mounted } from './support.mjs'

const { api, open: openPage, requestsTo } = useRig()
const texts = (page, sel) => page.$$eval(sel, (els) => els.map((e) => e.textContent.replace(/\s+/g, ' ').trim()))

/** A page at `hash`, signed in as the administrator `userId` (1: tenant 1). */
const open = (hash, { userId = 1, storage = {}, clock = false } = {}) =>
  openPage(hash, { storage: { ...tenantSession(api, { userId, role: 1, name: 'Admin' }), ...storage }, clock, context: { acceptDownloads: true } })

const chartDrawn = (page, sel) => page.locator(`${sel} canvas`).first().waitFor()

describe('dashboard', () => {
  it('a tenant with data: figures, charts, leaders, to-dos; an announcement dismissed stays dismissed', async () => {
    api.state.tenantSettings.get(1).plan_expires_at = new Date(api.state.clock.now() + 5.5 * 86_400_000).toISOString()
    const { context, page, errors } = await open('#/merchant')
    try {
      await page.locator('.home-page[data-loaded="1"]').waitFor()
      const overview = await (await fetch(api.url + '/api/admin/overview', { headers: { authorization: 'Bearer ' + api.mintToken({ userId: 1 }) } })).json()
      assert.equal(await page.locator('.st-chats .st-value').innerText(), String(overview.conversations))
      assert.equal(await page.locator('.plan-bar span').innerText(), 'Your plan expires in 5 days. A grace period follows, and the widget stops when it ends.')
      assert.equal(await page.locator('.credit-bar').count(), 0)
      await Promise.all(['.trend-chart', '.channel-chart', '.handoff-chart'].map((s) => chartDrawn(page, s)))
      assert.deepEqual(await texts(page, '.leader-row td:first-child'), ['Alex Agent', 'Ada Admin'])
      assert.deepEqual(await texts(page, '.todo-questions, .todo-tickets'), [
        '· 2 unanswered questions to add to the knowledge base Handle them',
        '· 1 overdue ticket (handle it in the workspace)',
      ])
      assert.equal(await page.locator('[data-modal="onboarding"]').count(), 0)

      await page.locator('.notice[data-id="1"] .notice-dismiss').click()
      await page.locator('.notice[data-id="1"]').waitFor({ state: 'detached' })
      await page.reload()
      await mounted(page)
      await page.locator('.home-page[data-loaded="1"]').waitFor()
      assert.deepEqual(await page.$$eval('.notice', (els) => els.map((e) => e.dataset.id)), ['2'])

      // the full report link
      await page.locator('.card-hd a', { hasText: 'Reports' }).click()
      await page.waitForFunction(() => location.hash === '#/merchant/reports')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('an empty tenant: zeros, empty tables, the onboarding dialog until skipped; a failed read fills nothing', async () => {
    api.state.users.find((u) => u.id === 5).role = 1
    const { context, page, errors } = await open('#/merchant', { userId: 5 })
    try {
      await page.locator('.home-page[data-loaded="1"]').waitFor()
      assert.deepEqual(await texts(page, '.st-value'), ['0', '0', '0', '0%', '1,000', '-'])
      assert.deepEqual(await texts(page, '.leaders .empty-row'), ['No agent data'])
      assert.deepEqual(await texts(page, '.todo-none'), ['Nothing urgent right now'])
      await chartDrawn(page, '.handoff-chart')
      const dialog = page.locator('[data-modal="onboarding"]')
      await dialog.waitFor()
      await page.keyboard.press('Escape')
      assert.equal(await dialog.count(), 1)
      await page.locator('.ob-skip').click()
      await dialog.waitFor({ state: 'detached' })

      api.setAnswer('GET', '/api/admin/overview', { status: 500, body: { message: 'down' } })
      await page.reload()
      await mounted(page)
      await page.locator('.home-page').waitFor()
      await until(() => requestsTo('GET', '/api/admin/announcements/unread').length >= 2, 'the second visit')
      // every read of the second visit has answered: the failure is shown
      await page.locator('.home-load-error', { hasText: 'down' }).waitFor()
      assert.equal(await page.locator('.home-page').getAttribute('data-loaded'), '0')
      assert.deepEqual(await texts(page, '.st-value'), ['', '', '', '', '', ''])
      assert.equal(await page.locator('.trend-chart canvas').count(), 0)
      // skipped before: not again
      assert.equal(await dialog.count(), 0)
      assert.equal(await page.locator('.ui-toast').count(), 0)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('reports', () => {
  it('the last 30 days of one channel; a failed read keeps what is shown', async () => {
    const { context, page, errors } = await open('#/merchant/reports')
    try {
      await page.locator('.rep-page[data-loads="1"]').waitFor()
      assert.equal(await page.locator('.rep-trend .rep-row').count(), 7)
      await page.locator('.rep-range[data-days="30"]').click()
      await page.locator('.rep-page[data-loads="2"]').waitFor()
      assert.equal(await page.locator('.rep-trend .rep-row').count(), 30)
      await page.locator('.rep-channel').selectOption('2')
      await page.locator('.rep-page[data-loads="3"]').waitFor()
      assert.deepEqual(await texts(page, '.rep-channels .rep-row td:first-child'), ['WeChat'])
      assert.deepEqual(requestsTo('GET', '/api/admin/reports').at(-1).query, { days: '30', channel: '2' })
      assert.deepEqual(requestsTo('GET', '/api/agent/reports/groups').at(-1).query, { days: '30' })
      assert.deepEqual(await texts(page, '.rep-groups .rep-row td:first-child'), ['Pre-sales'])
      assert.deepEqual(await texts(page, '.rep-crm-source .share'), ['33.3%', '66.7%'])

      api.setAnswer('GET', '/api/admin/reports', { status: 500, body: { message: 'down' } })
      const groupsBefore = requestsTo('GET', '/api/agent/reports/groups').length
      await page.locator('.rep-range[data-days="7"]').click()
      await page.locator('.rep-page[data-loads="4"]').waitFor()
      assert.equal(await page.locator('.rep-trend .rep-row').count(), 30)
      assert.equal(requestsTo('GET', '/api/agent/reports/groups').length, groupsBefore)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('data and system', () => {
  it('an API key is shown once, then only its hint; a webhook is added and its deliveries read', async () => {
    const { context, page, errors } = await open('#/merchant/data')
    try {
      await page.locator('.dv-tab[data-tab="api"]').click()
      await page.locator('.ak-row').first().waitFor()
      await page.locator('.ak-name').fill('Warehouse')
      await page.locator('.ak-scope').selectOption('write')
      await page.locator('.ak-generate').click()
      const plain = (await page.locator('.ak-plain').innerText()).trim()
      assert.match(plain, /^ak_[0-9a-f]{48}$/)
      await page.locator('.ak-row', { hasText: 'Warehouse' }).waitFor()
      const hint = await page.locator('.ak-row', { hasText: 'Warehouse' }).locator('.ak-hint').innerText()
      assert.equal(hint, plain.slice(0, 7) + '…' + plain.slice(-4))
      assert.equal(await page.evaluate((k) => JSON.stringify(localStorage).includes(k) || JSON.stringify(sessionStorage).includes(k), plain), false)

      // webhooks: a bad address is refused by the server and the dialog stays
      await page.locator('.dv-tab[data-tab="webhook"]').click()
      await page.locator('.wh-row').first().waitFor()
      await page.locator('.wh-add').click()
      await page.locator('#wh-url').fill('ftp://erp.example.com/in')
      await page.locator('#wh-secret').fill('hush')
      await page.locator('.wh-event[value="deal.won"]').check()
      await page.locator('.wh-save').click()
      await toast(page, 'Enter an address that starts with http:// or https://.')
      await page.locator('#wh-url').fill('https://erp.example.com/in')
      await page.locator('.wh-save').click()
      await page.locator('[data-modal="webhook-form"]').waitFor({ state: 'detached' })
      const row = page.locator('.wh-row', { hasText: 'https://erp.example.com/in' })
      await row.waitFor()
      assert.deepEqual(requestsTo('POST', '/api/admin/webhooks').at(-1).body, { url: 'https://erp.example.com/in', secret: 'hush', events: ['deal.won'] })

      await fetch(api.url + '/__control/webhook-event', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ event: 'deal.won' }) })
      await row.locator('[data-act="deliveries"]').click()
      await page.locator('.wh-deliveries h3', { hasText: 'Deliveries for https://erp.example.com/in' }).waitFor()
      assert.deepEqual(await texts(page, '.wd-row td:nth-child(-n+3)'), ['deal.won', 'Delivered', '1'])

      // the plain key is gone once the page was left
      await page.locator('.nav-link', { hasText: 'Reports' }).click()
      await page.waitForFunction(() => location.hash === '#/merchant/reports')
      await page.locator('.nav-link', { hasText: 'Data and system' }).click()
      await page.locator('.dv-tab[data-tab="api"]').click()
      await page.locator('.ak-row', { hasText: 'Warehouse' }).waitFor()
      assert.equal(await page.locator('.ak-plain').count(), 0)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a full export is followed until done and downloaded; a refused start is reported', async () => {
    const { context, page, errors } = await open('#/merchant/data', { clock: true })
    try {
      await page.locator('.dx-row').first().waitFor()
      // from here the page's timers run only when the test moves its clock on
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000)
      await page.locator('.dx-start').click()
      await toast(page, 'Export started.')
      const row = page.locator('.dx-row[data-status="0"]')
      await row.waitFor()
      const id = await row.getAttribute('data-id')
      await fetch(api.url + '/__control/clock', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ advance_ms: 31_000 }) })
      // the jobs are read again 3 s later
      await page.clock.runFor(3000)
      await page.locator(`.dx-row[data-id="${id}"][data-status="1"]`).waitFor()
      const reads = requestsTo('GET', '/api/admin/data-export').length
      const [download] = await Promise.all([page.waitForEvent('download'), page.locator(`.dx-row[data-id="${id}"] .dx-download`).click()])
      assert.equal(download.suggestedFilename(), `export_${id}.zip`)
      // nothing runs any more: three re-read delays of the page's clock run
      // every timer due in them, and none asks for the jobs
      const asked = await askedRequests(page)
      await page.clock.runFor(9000)
      assert.deepEqual((await asked()).filter((r) => r.path === '/api/admin/data-export'), [])
      assert.equal(requestsTo('GET', '/api/admin/data-export').length, reads)

      api.setAnswer('POST', '/api/admin/data-export', { status: 500, body: { message: 'Export service unavailable' } })
      await page.locator('.dx-start').click()
      await toast(page, 'Export service unavailable')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a receiver is added and the choices saved; a failed read keeps saving disabled', async () => {
    api.setAnswer('GET', '/api/admin/notify-settings', { status: 500, body: { message: 'Settings unavailable' }, times: 1 })
    const { context, page, errors } = await open('#/merchant/data')
    try {
      await page.locator('.dv-tab[data-tab="notify"]').click()
      await page.locator('.nf-load-error', { hasText: 'Settings unavailable' }).waitFor()
      assert.equal(await page.locator('.nf-save').isDisabled(), true)
      await page.locator('.nf-load-error .btn').click()
      await page.locator('.nf-pane[data-loaded="1"]').waitFor()
      assert.equal(await page.locator('.nf-save').isDisabled(), false)

      await page.locator('.nf-receiver').fill('ops@')
      await page.locator('.nf-receiver').press('Enter')
      await toast(page, 'Enter a valid phone number or email address')
      await page.locator('.nf-receiver').fill('ops@example.com')
      await page.locator('.nf-receiver').press('Enter')
      await page.locator('.nf-chip[data-kind="email"]', { hasText: 'ops@example.com' }).waitFor()
      await page.locator('.nf-row[data-event="bad_ratings"] .nf-sms').check()
      await page.locator('.nf-save').click()
      await toast(page, 'Saved')
      const stored = api.state.notifySettings.get(1)
      assert.deepEqual(stored.receivers, { phones: ['13800000001'], emails: ['ops@example.com'] })
      assert.equal(stored.credits_low_threshold, 100)
      assert.deepEqual(stored.events.bad_ratings, { sms: true, email: false })
      assert.deepEqual(stored.events.queue_backlog, { sms: true, email: false })
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})
