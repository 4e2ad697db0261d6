// The platform operators' running of the service in Chromium against the fake
// server: an announcement whose publish step fails once (one announcement in
// the end) taken offline again, a new administrator, the audit log filtered,
// a model added to the pool, a platform report read, and a desktop release
// registered and published that the update check then offers.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { operatorSession, toast, useRig } from './rig.mjs'
import { openReleasePage, registerRelease } from './release-operator.mjs'

const { api, browser, open: openPage, requestsTo } = useRig()

const operatorToken = () => api.mintToken({ userId: 1, realm: 'platform' })
const open = (hash) => openPage(hash, { storage: operatorSession(api) })

/** Waits until the server has answered a request of that method and path beyond the first `seen`. */
async function answered(method, path, seen) {
  while (!requestsTo(method, path).slice(seen).some((r) => r.status !== null)) await new Promise((r) => setTimeout(r, 10))
}

describe('announcements', () => {
  it('a publish that fails once is retried without a second announcement, then taken offline', async () => {
    const { context, page, errors } = await open('#/platform/announcements')
    try {
      await page.locator('.an-row').first().waitFor()
      const before = api.state.platformAnnouncements.length
      const nextId = Math.max(...api.state.platformAnnouncements.map((a) => a.id)) + 1
      api.setAnswer('POST', `/api/platform/announcements/${nextId}/publish`, { status: 503, body: { message: 'Publishing is paused' }, times: 1 })

      await page.locator('.an-new').click()
      await page.locator('#an-title').fill('Service window on Friday')
      await page.locator('#an-content').fill('<p>Short pause at 22:00.</p>')
      await page.locator('.an-save-publish').click()
      await toast(page, 'Publishing is paused')
      assert.equal(await page.locator('.modal[data-modal=announcement]').count(), 1, 'the editor stays open')

      await page.locator('.an-save-publish').click()
      await page.locator('.modal[data-modal=announcement]').waitFor({ state: 'detached' })
      assert.equal(api.state.platformAnnouncements.length, before + 1)
      assert.equal(requestsTo('POST', '/api/platform/announcements').length, 1)
      const row = page.locator(`.an-row[data-id="${nextId}"]`)
      await row.locator('.badge.ok').waitFor()
      assert.notEqual(await row.locator('.an-when').innerText(), '-')
      assert.equal(api.state.platformAudit.at(-1).event, 'announcement_publish')

      // the workspaces see it, until it is taken offline
      const tenantToken = api.mintToken({ userId: 1 })
      const unread = async () => (await (await fetch(api.url + '/api/admin/announcements/unread', { headers: { Authorization: 'Bearer ' + tenantToken } })).json()).items
      assert.ok((await unread()).some((a) => a.id === nextId))
      await row.locator('[data-act=unpublish]').click()
      await page.locator(`.an-row[data-id="${nextId}"][data-status=draft]`).waitFor()
      assert.ok(!(await unread()).some((a) => a.id === nextId))
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('administrators', () => {
  it('adds an administrator, after a refused user name kept what was typed', async () => {
    const { context, page, errors } = await open('#/platform/admins')
    try {
      await page.locator('.pa-row').first().waitFor()
      await page.locator('.pa-create').click()
      await page.locator('#pa-name').fill('Nina Night')
      await page.locator('#pa-username').fill('nina@ops')
      await page.locator('#pa-email').fill('nina@platform.test')
      await page.locator('#pa-password').fill('night1234')
      await page.locator('.pa-save').click()
      await page.locator('.pa-err').getByText('The username cannot contain @.').waitFor()
      assert.equal(await page.locator('#pa-name').inputValue(), 'Nina Night')

      await page.locator('#pa-username').fill('nina')
      await page.locator('.pa-save').click()
      await page.locator('.pa-row[data-username=nina]').waitFor()
      assert.equal(await page.locator('.modal[data-modal=admin-create]').count(), 0)
      const nina = api.state.platformAdmins.find((a) => a.username === 'nina')
      assert.equal(nina.must_change_password, true)
      assert.equal(await page.locator('.pa-row[data-username=nina] [data-status]').getAttribute('data-status'), 'enabled')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('audit log', () => {
  it('filters by operator and kind of event; a failed search shows its error and none of the old rows', async () => {
    const { context, page, errors } = await open('#/platform/audit')
    try {
      await page.locator('.au-row').first().waitFor()
      const all = await page.locator('.au-row').count()
      assert.ok(all > 3)
      await page.locator('.au-operator').selectOption({ label: 'Rita Root' })
      await page.locator('.au-events').selectOption({ label: 'Reseller management' })
      await page.locator('.au-search').click()
      await page.waitForFunction(() => document.querySelectorAll('.au-row').length === 2)
      assert.deepEqual(await page.locator('.au-row').evaluateAll((rs) => rs.map((r) => r.dataset.event)), ['reseller_disable', 'reseller_create'])
      assert.equal(await page.locator('.au-row[data-event=reseller_disable] .au-badge').getAttribute('data-tone'), 'amber')
      const sent = requestsTo('GET', '/api/platform/audit').at(-1).query
      assert.deepEqual(sent, {
        from: '', to: '', admin_id: '1', page: '1',
        events: 'reseller_create,reseller_update,reseller_disable,reseller_enable,reseller_pwd_reset',
      })

      api.setAnswer('GET', '/api/platform/audit', { status: 500, body: { message: 'down' }, times: 1 })
      const asked = requestsTo('GET', '/api/platform/audit').length
      await page.locator('.au-search').click()
      await answered('GET', '/api/platform/audit', asked)
      await page.waitForFunction(() => document.querySelector('.au-table').getAttribute('aria-busy') === 'false')
      assert.equal(await page.locator('.au-row').count(), 0, 'no rows of a search that failed')
      assert.equal(await page.locator('.empty-row[data-error] .empty-msg').innerText(), 'down')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('model pool', () => {
  it('adds a chat model after its test failed once', async () => {
    const { context, page, errors } = await open('#/platform/ai')
    try {
      await page.locator('.md-row').first().waitFor()
      await page.locator('.md-add-chat').click()
      await page.locator('#md-name').fill('Qwen Max')
      await page.locator('#md-url').fill('https://dashscope.example.com/v1')
      await page.locator('#md-key').fill('bad-key')
      await page.locator('#md-model').fill('qwen3-max')
      await page.locator('#md-price').fill('5')
      await page.locator('.md-save').click()
      await page.locator('.md-err').getByText('HTTP 401: invalid api key').waitFor()
      assert.equal(requestsTo('POST', '/api/platform/models').length, 0)

      await page.locator('#md-key').fill('sk-live-1234')
      await page.locator('.md-save').click()
      await page.locator('.modal[data-modal=model]').waitFor({ state: 'detached' })
      const row = page.locator('.md-row', { hasText: 'Qwen Max' })
      await row.waitFor()
      assert.equal(await row.locator('.md-price').innerText(), '5')
      const stored = api.state.poolModels.find((m) => m.name === 'Qwen Max')
      assert.equal(stored.api_key, 'sk-live-1234')
      assert.equal((await page.content()).includes('sk-live-1234'), false, 'the key is never shown')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('platform reports', () => {
  it('reads the 7-day report with its charts, switches to 30 days; a failed load keeps the figures', async () => {
    const { context, page, errors } = await open('#/platform/reports')
    try {
      await page.waitForFunction(() => document.querySelectorAll('.pr-model-row').length > 0)
      const seven = api.state.platformReport(7).summary
      assert.equal(await page.locator('[data-fig=orders] .pr-fig').innerText(), String(seven.plan_orders + seven.pack_orders))
      // the charts are drawn once the chart library has loaded
      await page.locator('.pr-income-chart canvas').waitFor()
      await page.locator('.pr-tenant-chart canvas').waitFor()

      await page.locator('.pr-days[data-days="30"]').click()
      const thirty = api.state.platformReport(30).summary
      await page.locator('[data-fig=orders] .pr-fig').getByText(String(thirty.plan_orders + thirty.pack_orders)).waitFor()
      assert.equal(await page.locator('.pr-income-chart canvas').count(), 1, 'the same chart, redrawn')

      api.setAnswer('GET', '/api/platform/reports', { status: 500, body: { message: 'down' }, times: 1 })
      const asked = requestsTo('GET', '/api/platform/reports').length
      await page.locator('.pr-days[data-days="7"]').click()
      await answered('GET', '/api/platform/reports', asked)
      await page.waitForFunction(() => document.querySelector('.pr-page').getAttribute('aria-busy') === 'false')
      assert.equal(await page.locator('[data-fig=orders] .pr-fig').innerText(), String(thirty.plan_orders + thirty.pack_orders))
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('desktop releases', () => {
  it('a release registered and published on the page is what the update check offers', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'ovrix-release-'))
    const { context, page } = await openReleasePage(browser, api.url, operatorToken())
    try {
      const deb = join(dir, 'ovrix-desktop_2.0.0_amd64.deb')
      writeFileSync(deb, Buffer.from('!<arch>\ndebian-binary   fake package'))
      const sig = Buffer.from('untrusted comment: c\nRWQAAAA=\ntrusted comment: t\nAAAA\n').toString('base64')
      const made = await registerRelease(page, { file: deb, version: '2.0.0', signature: sig + '\n', notes: 'Faster start', publish: true })
      assert.equal(made.platform, 'linux-deb')
      const answer = await (await fetch(api.url + '/api/desktop/latest?platform=linux&arch=x86_64&version=1.0.1')).json()
      assert.equal(answer.version, '2.0.0')
      assert.equal(answer.notes, 'Faster start')
      assert.deepEqual(answer.platforms, { 'linux-x86_64-deb': { url: made.url, signature: sig } })

      // a refused signature shows in the dialog
      await page.locator('.dr-add').click()
      await page.locator('#dr-file').setInputFiles(deb)
      await page.locator('.dr-url').waitFor()
      await page.locator('#dr-version').fill('2.1.0')
      await page.locator('#dr-signature').fill('not a signature')
      await page.locator('.dr-save').click()
      await page.locator('.dr-err').getByText('The signature must be the content', { exact: false }).waitFor()
    } finally {
      await context.close()
      rmSync(dir, { recursive: true, force: true })
    }
  })
})
