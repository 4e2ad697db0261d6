// The tenant administration in Chromium against the fake server (which also
// serves the console): the administrator's frame with its menu, language menu
// and logout; settings saved and read back, and a failed read that blocks
// saving; agents up to the seat limit; groups, members, labels and the
// blocklist.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { tenantSession, texts, toast, until, useRig, waitHash } from './rig.mjs'
import { mounted } from './support.mjs'

const { api, open: openPage, requestsTo } = useRig()

/** A page at `hash`: signed in as the administrator (user 1) unless `signedIn` is false. */
const open = (hash, { signedIn = true } = {}) => openPage(hash, { storage: signedIn ? tenantSession(api) : { lang: 'en' } })

describe('the admin frame', () => {
  it('sign-in lands in the frame with its menu; the language menu and logout work', async () => {
    const { context, page, errors } = await open('#/login', { signedIn: false })
    try {
      await page.locator('#login-account').fill('admin@demo.test')
      await page.locator('#login-password').fill('demo1234')
      await page.locator('.pwd-form .btn-lg-full').click()
      await waitHash(page, '#/merchant')
      await page.locator('.shell .nav-link').first().waitFor()
      assert.equal((await texts(page, '.nav-link')).length, 13)
      assert.equal(await page.locator('.topbar .title').innerText(), 'Overview')
      await page.locator('.logo-main', { hasText: 'Demo Support Co.' }).waitFor()
      assert.equal(await page.locator('.switch-btn').innerText(), '← Back to workspace (join the queue)')
      assert.equal(await page.locator('.presence').count(), 0)

      // the menu follows the route
      await page.locator('.nav-link', { hasText: 'Agents' }).click()
      await waitHash(page, '#/merchant/agents')
      assert.equal(await page.locator('.topbar .title').innerText(), 'Agents')

      // language: the whole frame switches, the server is told
      await page.locator('.avatar').click()
      await page.locator('.lang-entry').click()
      await page.locator('.lang-list [lang="de"]').click()
      await page.locator('.nav-link', { hasText: 'Mitarbeitende' }).waitFor()
      assert.equal(await page.locator('.topbar .title').innerText(), 'Mitarbeitende')
      await until(() => requestsTo('PUT', '/api/auth/ui-lang').length === 1, 'the language PUT')
      assert.deepEqual(requestsTo('PUT', '/api/auth/ui-lang')[0].body, { lang: 'de' })

      // logout: back to the sign-in page, the sign-in forgotten
      await page.locator('.avatar').click()
      await page.locator('.menu-item.logout').click()
      await waitHash(page, '#/login')
      assert.equal(await page.evaluate(() => localStorage.getItem('token')), null)
      assert.equal(requestsTo('POST', '/api/auth/logout').length, 1)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('tenant settings', () => {
  it('the time zone and the idle lock are saved and read back after a reload', async () => {
    const { context, page, errors } = await open('#/merchant/settings')
    try {
      await page.locator('.ts-page[data-loaded="1"]').waitFor()
      await page.locator('#ts-tz').selectOption('Asia/Tokyo')
      await page.locator('.ts-tab[data-tab="security"]').click()
      await page.locator('input[name="idle_lock_min"][value="30"]').check()
      await page.locator('[data-pane="security"] .ts-save').click()
      await toast(page, 'Saved')
      assert.deepEqual(
        api.requests.filter((r) => r.method === 'PUT').map((r) => r.path),
        ['/api/admin/tenant-name', '/api/admin/tenant-locale', '/api/admin/limit-settings'],
      )
      // the AI limits this page does not show went back unchanged
      assert.equal(requestsTo('PUT', '/api/admin/limit-settings')[0].body.ai_daily_limit, 500)

      await page.reload()
      await mounted(page)
      await page.locator('.ts-page[data-loaded="1"]').waitFor()
      assert.equal(await page.locator('#ts-tz').inputValue(), 'Asia/Tokyo')
      await page.locator('.ts-tab[data-tab="security"]').click()
      assert.equal(await page.locator('input[name="idle_lock_min"]:checked').getAttribute('value'), '30')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a failed read shows the error and keeps saving off', async () => {
    api.setAnswer('GET', '/api/admin/settings', { status: 500, body: { message: 'Settings store offline' } })
    const { context, page } = await open('#/merchant/settings')
    try {
      const error = page.locator('.ts-load-error')
      await error.waitFor()
      assert.match(await error.innerText(), /Settings store offline/)
      for (const b of await page.locator('.ts-save').all()) assert.equal(await b.isDisabled(), true)
      // once the server answers, reading again allows saving
      api.setAnswer('GET', '/api/admin/settings', null)
      await error.locator('button').click()
      await page.locator('.ts-page[data-loaded="1"]').waitFor()
      assert.equal(await page.locator('[data-pane="basic"] .ts-save').isDisabled(), false)
      assert.equal(api.requests.filter((r) => r.method === 'PUT').length, 0)
    } finally {
      await context.close()
    }
  })

  it('a read that answers {} is a failed read: a name typed into the defaults is never saved', async () => {
    api.setAnswer('GET', '/api/admin/settings', { status: 200, body: {} })
    const { context, page } = await open('#/merchant/settings')
    try {
      const error = page.locator('.ts-load-error')
      await error.waitFor()
      assert.match(await error.innerText(), /The server's answer could not be read/)
      await page.locator('#ts-name').fill('Typed over the defaults')
      const save = page.locator('[data-pane="basic"] .ts-save')
      assert.equal(await save.isDisabled(), true)
      await save.click({ force: true })
      api.setAnswer('GET', '/api/admin/settings', null)
      await error.locator('button').click()
      await page.locator('.ts-page[data-loaded="1"]').waitFor()
      assert.equal(await page.locator('#ts-lang').inputValue(), 'zh-CN')
      assert.equal(await page.locator('#ts-name').inputValue(), 'Demo Support Co.')
      assert.equal(api.requests.filter((r) => r.method === 'PUT').length, 0)
    } finally {
      await context.close()
    }
  })
})

describe('agents', () => {
  it('creates an agent up to the seat limit; the next one is refused with the server’s message', async () => {
    const { context, page, errors } = await open('#/merchant/agents')
    try {
      const usage = page.locator('.ag-usage')
      await usage.filter({ hasText: '4 used / 5 limit' }).waitFor()
      const create = async (name) => {
        await page.locator('.ag-create').click()
        await page.locator('#ag-name').fill(name)
        await page.locator('#ag-email').fill(name.toLowerCase() + '@demo.test')
        await page.locator('#ag-pwd').fill('secret123')
        await page.locator('.ag-save').click()
      }
      await create('Zoe')
      await page.locator('.ag-row', { hasText: 'Zoe' }).waitFor()
      await usage.filter({ hasText: '5 used / 5 limit' }).waitFor()
      assert.equal(await page.locator('[data-modal="agent-form"]').count(), 0)

      await create('Yan')
      await toast(page, 'Your plan allows 5 accounts and all are in use.')
      assert.equal(await page.locator('[data-modal="agent-form"]').count(), 1)
      assert.equal(await page.locator('#ag-name').inputValue(), 'Yan')
      assert.equal(await page.locator('.ag-row', { hasText: 'Yan' }).count(), 0)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('team settings', () => {
  it('a group with members, a label, and a blocklist entry unblocked', async () => {
    const blocked = await fetch(api.url + '/__control/block-visitor', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ id: 777, display_seq: 77, name: 'Rude Visitor', blocked_reason: 'Abuse', blocked_by_name: 'Alex Agent' }),
    })
    assert.equal(blocked.status, 200)
    const { context, page, errors } = await open('#/merchant/team')
    try {
      // groups: create, then members Nora (lead) and Tara
      await page.locator('.tm-tab[data-tab="groups"]').click()
      await page.locator('.tm-group-name').fill('Support')
      await page.locator('.tm-create-group').click()
      const row = page.locator('.tm-row', { hasText: 'Support' })
      await row.waitFor()
      await row.locator('[data-act="members"]').click()
      const dialog = page.locator('[data-modal="group-members"]')
      await dialog.locator('.gm-row').first().waitFor()
      assert.equal(await dialog.locator('.gm-row[data-id="2"] .gm-join').isDisabled(), true) // Alex leads Pre-sales
      await dialog.locator('.gm-row[data-id="3"] .gm-join').check()
      await dialog.locator('.gm-row[data-id="4"] .gm-join').check()
      await dialog.locator('.gm-row[data-id="3"] .gm-lead').check()
      await dialog.locator('.gm-save').click()
      await row.filter({ hasText: 'Nora New' }).waitFor()
      assert.deepEqual((await row.locator('td').allInnerTexts()).slice(0, 4), ['Support', '2', 'Nora New', '0'])

      // labels
      await page.locator('.tm-tab[data-tab="labels"]').click()
      await page.locator('.tm-name').fill('Urgent')
      await page.locator('.tm-add').click()
      await page.locator('.tm-row .tag', { hasText: 'Urgent' }).waitFor()

      // blocklist
      await page.locator('.tm-tab[data-tab="blacklist"]').click()
      const entry = page.locator('.tm-row[data-id="777"]')
      await entry.waitFor()
      assert.match(await entry.innerText(), /#77\s+Rude Visitor\s+Abuse\s+Alex Agent/)
      await entry.locator('[data-act="unblock"]').click()
      await entry.waitFor({ state: 'detached' })
      assert.equal(requestsTo('POST', '/api/agent/visitors/777/unblock').length, 1)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a refused group name keeps what was typed and shows the server’s message', async () => {
    const { context, page } = await open('#/merchant/team')
    try {
      await page.locator('.tm-tab[data-tab="groups"]').click()
      await page.locator('.tm-group-name').fill('X')
      await page.locator('.tm-create-group').click()
      await toast(page, 'A group name has 2–20 characters.')
      assert.equal(await page.locator('.tm-group-name').inputValue(), 'X')
    } finally {
      await context.close()
    }
  })
})
