// Channels, business hours, offline messages and the AI settings in Chromium
// against the fake server: a channel created up to the plan's limit, two tabs
// edited and stored by one save, the embed code copied; a slot in another
// form refused with the day named; the offline messages exported as a file;
// the AI model and hand-off rounds saved and read back; and a failure on each page.
import { after, before, beforeEach, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { startFakeServer } from '../server/fake-server.mjs'
import { consoleDist, launchBrowser, mounted, seedStorage } from './support.mjs'

let api
let browser

before(async () => {
  api = await startFakeServer({ port: 0, staticDir: consoleDist() })
  browser = await launchBrowser()
})

after(async () => {
  await browser?.close()
  await api?.close()
})

beforeEach(() => api.reset({ channelLimit: { 1: 4 } }))

const requestsTo = (method, path) => api.requests.filter((r) => r.method === method && r.path === path)

/** The administrator's page at `hash`. */
async function open(hash) {
  const context = await browser.newContext({ locale: 'en-US', viewport: { width: 1400, height: 900 } })
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: api.url })
  await seedStorage(context, { lang: 'en', token: api.mintToken({ userId: 1 }), role: '1', user_id: '1', user_name: 'Ada Admin' })
  const page = await context.newPage()
  const errors = []
  page.on('pageerror', (e) => errors.push(e))
  await page.goto(api.url + '/' + hash)
  await mounted(page)
  return { context, page, errors }
}

/** Waits until `cond` holds (the fake server runs in this process). */
async function until(cond, what, ms = 10_000) {
  const end = Date.now() + ms
  while (!cond()) {
    if (Date.now() > end) throw new Error('timed out waiting for ' + what)
    await new Promise((r) => setTimeout(r, 20))
  }
}

/** A toast holding `text`, case and all (Playwright's plain text match ignores case: "Saved" would match "…nothing was saved"). */
const toast = (page, text) =>
  page
    .locator('.ui-toast', { hasText: new RegExp(text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')) })
    .first()
    .waitFor()

describe('channels', () => {
  it('creates a channel up to the limit, saves two tabs at once and copies the embed code', async () => {
    const { context, page, errors } = await open('#/merchant/channel')
    try {
      await page.locator('.ch-row').nth(2).waitFor()
      assert.equal(await page.locator('.ch-create').isDisabled(), false)
      await page.locator('.ch-create').click()
      await page.locator('#ch-new-name').fill('Storefront')
      await page.locator('#ch-new-name').press('Enter')
      await toast(page, 'Channel "Storefront" created')
      await page.locator('.ch-row', { hasText: 'Storefront' }).waitFor()
      // at the limit: no more creating, the upgrade bar shows
      assert.equal(await page.locator('.ch-create').isDisabled(), true)
      await page.locator('.ch-limit', { hasText: 'Your plan allows up to 4 channels.' }).waitFor()

      // the channel page: the name on the basics tab and the title on the appearance tab, one save
      await page.locator('.ch-row', { hasText: 'Storefront' }).locator('[data-act="configure"]').click()
      await page.locator('.cd-page[data-loaded="1"]').waitFor()
      await page.locator('#cd-name').fill('Storefront EU')
      await page.locator('.cd-tab[data-tab="appearance"]').click()
      await page.locator('#cd-title').fill('Talk to us')
      await page.locator('[data-pane="appearance"] .cd-save').click()
      await toast(page, 'Saved')
      const id = Number(page.url().split('/').pop())
      const stored = api.state.channels.find((c) => c.id === id)
      assert.equal(stored.name, 'Storefront EU')
      assert.equal(stored.settings.title, 'Talk to us')
      assert.equal(requestsTo('PUT', `/api/admin/channels/${id}`).length, 1)

      // the embed code carries the tenant's public address and the key
      await page.locator('.cd-tab[data-tab="embed"]').click()
      await page.locator('.cd-copy-embed').click()
      await toast(page, 'Copied')
      const clip = await page.evaluate(() => navigator.clipboard.readText())
      assert.ok(clip.includes("s.src='https://support.example.test/widget/loader.js'"), clip)
      assert.ok(clip.includes(`'data-wk','${stored.widget_key}'`), clip)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a refused save shows the server message and keeps the typed values', async () => {
    const { context, page } = await open('#/merchant/channel/1')
    try {
      await page.locator('.cd-page[data-loaded="1"]').waitFor()
      api.setAnswer('PUT', '/api/admin/channels/1', { status: 400, body: { message: 'A channel with this name already exists.' } })
      await page.locator('#cd-name').fill('WeChat')
      await page.locator('[data-pane="base"] .cd-save').click()
      await toast(page, 'A channel with this name already exists.')
      assert.equal(await page.locator('#cd-name').inputValue(), 'WeChat')
      assert.equal(api.state.channels.find((c) => c.id === 1).name, 'Website')
    } finally {
      await context.close()
    }
  })
})

describe('business hours', () => {
  it('a slot in another form refuses the save and names the day; a corrected week is stored', async () => {
    const { context, page, errors } = await open('#/merchant/hours')
    try {
      await page.locator('.hr-page[data-loaded="1"]').waitFor()
      await page.locator('.hr-day[data-day="2"] .hr-slots').fill('9:00-18:00')
      await page.locator('.hr-save').click()
      await toast(page, 'Wednesday: “9:00-18:00” is not in the form HH:MM-HH:MM')
      await page.locator('.hr-day.bad[data-day="2"]').waitFor()
      assert.equal(requestsTo('PUT', '/api/admin/business-hours').length, 0)

      await page.locator('.hr-day[data-day="2"] .hr-slots').fill('09:00-12:00,13:30-18:00, ')
      await page.locator('#hr-enabled').check()
      await page.locator('.hr-save').click()
      await toast(page, 'Saved')
      assert.equal(requestsTo('PUT', '/api/admin/business-hours')[0].status, 200)
      const hours = api.state.tenantSettings.get(1).business_hours
      assert.equal(hours.enabled, true)
      assert.deepEqual(hours.weekly[2], [
        { start: '09:00', end: '12:00' },
        { start: '13:30', end: '18:00' },
      ])
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a failed read keeps saving off', async () => {
    api.setAnswer('GET', '/api/admin/settings', { status: 500, body: { message: 'Settings store offline' } })
    const { context, page } = await open('#/merchant/hours')
    try {
      await page.locator('.hr-load-error', { hasText: 'Settings store offline' }).waitFor()
      assert.equal(await page.locator('.hr-save').isDisabled(), true)
    } finally {
      api.setAnswer('GET', '/api/admin/settings', null)
      await context.close()
    }
  })
})

describe('offline messages', () => {
  it('exports every message as a CSV file; a refused export says why', async () => {
    const { context, page, errors } = await open('#/merchant/leaves')
    try {
      await page.locator('.lv-row').nth(3).waitFor()
      await page.locator('.lv-filter').selectOption('true')
      await page.locator('.lv-row').nth(0).waitFor()
      const [download] = await Promise.all([page.waitForEvent('download'), page.locator('.lv-export').click()])
      assert.equal(download.suggestedFilename(), 'leave-messages.csv')
      const csv = await readFile(await download.path(), 'utf8')
      assert.ok(csv.includes('Please call me back about my order #1001.'))
      assert.ok(csv.includes('Bitte um Rückruf.'))
      assert.deepEqual(requestsTo('GET', '/api/admin/export')[0].query, { kind: 'leave_messages' })

      api.setAnswer('GET', '/api/admin/export', { status: 403, body: { message: 'Exports are not allowed on this plan.' } })
      await page.locator('.lv-export').click()
      await toast(page, 'Exports are not allowed on this plan.')
      assert.deepEqual(errors, [])
    } finally {
      api.setAnswer('GET', '/api/admin/export', null)
      await context.close()
    }
  })
})

describe('AI settings', () => {
  it('the chat model and the hand-off rounds are saved and read back', async () => {
    const { context, page, errors } = await open('#/merchant/ai')
    try {
      await page.locator('.ai-page[data-loaded="1"]').waitFor()
      await page.locator('.ai-model[data-id="2"]').click()
      await page.locator('.ai-tab[data-tab="handoff"]').click()
      await page.locator('#ai-rounds').fill('8')
      await page.locator('.ai-save-handoff').click()
      await toast(page, 'Saved')
      await page.locator('.ai-tab[data-tab="model"]').click()
      await page.locator('.ai-save-model').click()
      await until(() => requestsTo('PUT', '/api/admin/ai-settings').filter((r) => r.status === 200).length === 2, 'the second settings save')

      await page.reload()
      await mounted(page)
      await page.locator('.ai-page[data-loaded="1"]').waitFor()
      assert.equal(await page.locator('.ai-model.on').getAttribute('data-id'), '2')
      await page.locator('.ai-tab[data-tab="handoff"]').click()
      assert.equal(await page.locator('#ai-rounds').inputValue(), '8')
      assert.equal(api.state.tenantSettings.get(1).chat_model_id, 2)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('rounds the server refuses: its message shows and nothing changes', async () => {
    const { context, page } = await open('#/merchant/ai')
    try {
      await page.locator('.ai-page[data-loaded="1"]').waitFor()
      await page.locator('.ai-tab[data-tab="handoff"]').click()
      await page.locator('#ai-rounds').fill('99')
      await page.locator('.ai-save-handoff').click()
      await toast(page, 'The AI setting handoff_rounds is not valid.')
      assert.equal(api.state.tenantSettings.get(1).ai_settings.handoff_rounds, 3)
      assert.equal(await page.locator('#ai-rounds').inputValue(), '99')
    } finally {
      await context.close()
    }
  })
})
