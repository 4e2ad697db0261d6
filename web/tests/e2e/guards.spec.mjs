// What the page kit guarantees about sending, in Chromium against the fake
// server, with answers held back until the test lets them go (never waiting
// for time): an answer lands only in the dialog it was asked from (marking
// order A paid, resetting tenant A's administrator password, uploading tenant
// A's invoice, each answered while B's dialog is open); a control that sends is
// inert while its request runs (double clicks and double Enters on a
// representative set, and the workspace's Reloads, counted at the server);
// and nothing is saved over what failed to load (the profile, the workspace's
// visitor note) nor over what was typed while a save ran (the channel page).
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { answerTaken, operatorSession, tenantSession, toast, until, useRig } from './rig.mjs'

const { api, onPage, requestsTo } = useRig()

const asOperator = () => ({ storage: operatorSession(api) })
const asAgent = () => ({ storage: tenantSession(api, { userId: 2 }), context: { viewport: { width: 1500, height: 900 } } })
const asAdmin = () => ({ storage: tenantSession(api) })

/** Holds every request of `method path` until `release(method, path)`; answers a waiter for the first one. */
function hold(method, path) {
  api.setAnswer(method, path, { hold: true })
  return () => until(() => api.holding(method, path) >= 1, `${method} ${path} held`)
}

function letGo(method, path) {
  api.setAnswer(method, path, null)
  api.release(method, path)
}

/** Lets the held `method path` go and waits until the page has taken its answer. */
const letGoAndHandled = (page, method, path) => answerTaken(page, method, path, () => letGo(method, path))

/**
 * Sends through `act` (a double click, two Enters) while the answer is held:
 * `control` is inert meanwhile; once the answer is let go and `settled`
 * holds, the server got exactly one request.
 */
async function sendsOnce(method, path, { act, control, settled }) {
  const before = requestsTo(method, path).length
  const arrived = hold(method, path)
  await act()
  await arrived()
  if (control) assert.equal(await control.isDisabled(), true, `${path}: inert while it runs`)
  letGo(method, path)
  await settled()
  assert.equal(requestsTo(method, path).length - before, 1, `${method} ${path} sent once`)
  assert.equal(api.holding(method, path), 0)
}

describe('an answer lands only where it was asked for', () => {
  it('order A marked paid late: B\'s dialog stays open and usable, nothing said; the list shows A paid', async () => {
    await onPage(
      '#/platform/orders',
      async (page) => {
        const unpaid = api.state.billing.orders.filter((o) => o.status === 0).map((o) => o.id)
        assert.ok(unpaid.length >= 2, 'two unpaid orders')
        const [a, b] = unpaid
        await page.locator('.or-page[data-loaded="1"]').waitFor()
        const dialog = page.locator('.modal[data-modal=mark-paid]')

        await page.locator(`.or-row[data-id="${a}"] .or-paid`).click()
        await page.locator('#or-voucher').fill('VOUCHER-A')
        const arrived = hold('POST', `/api/platform/orders/${a}/mark-paid`)
        await page.locator('.or-submit').click()
        await arrived()
        await dialog.locator('.m-close').click()
        await page.locator(`.or-row[data-id="${b}"] .or-paid`).click()
        await page.locator('#or-voucher').fill('VOUCHER-B')
        assert.equal(await page.locator('.or-submit').isDisabled(), false, "B's submit is usable at once")

        letGo('POST', `/api/platform/orders/${a}/mark-paid`)
        await page.locator(`.or-row[data-id="${a}"][data-status="1"]`).waitFor()
        assert.equal(await dialog.count(), 1, "B's dialog stays")
        assert.equal(await page.locator('#or-voucher').inputValue(), 'VOUCHER-B')
        assert.equal(await page.locator('.ui-toast').count(), 0, 'no "Saved" for B')
        assert.equal(api.state.billing.orders.find((o) => o.id === b).status, 0)

        await page.locator('.or-submit').click()
        await dialog.waitFor({ state: 'detached' })
        await toast(page, 'Saved')
        assert.deepEqual(requestsTo('POST', `/api/platform/orders/${b}/mark-paid`).map((r) => r.body.voucher_no), ['VOUCHER-B'])
      },
      asOperator(),
    )
  })

  it("tenant A's new administrator password, answered late, never shows in tenant B's dialog", async () => {
    await onPage(
      '#/platform/tenants',
      async (page) => {
        await page.locator('.tn-page[data-loaded="1"]').waitFor()
        const manage = page.locator('.modal[data-modal=tn-manage]')
        await page.locator('.tn-row[data-id="3"] .tn-manage').click()
        const arrived = hold('POST', '/api/platform/tenants/3/reset-admin-password')
        await manage.locator('.tj-reset').click()
        await page.locator('.ui-dlg .ui-btn-primary').click()
        await arrived()
        await manage.locator('.m-close').click()
        await page.locator('.tn-row[data-id="1"] .tn-manage').click()
        assert.match(await manage.innerText(), /Demo/)
        assert.equal(await manage.locator('.tj-reset').isDisabled(), false, "B's buttons are usable at once")

        await letGoAndHandled(page, 'POST', '/api/platform/tenants/3/reset-admin-password')
        assert.equal(await manage.locator('.tj-ok').count(), 0, "no password in B's dialog")
        assert.equal(await manage.locator('.tj-err').count(), 0)
        assert.doesNotMatch(await manage.innerText(), /Rp[0-9a-f]{10}/)
      },
      asOperator(),
    )
  })

  it("an upload started for A's invoice request never fills B's issue dialog", async () => {
    const issued = api.state.billing.invoices.find((i) => i.status === 1)
    issued.status = 2 // rejected: it can be issued again
    const pending = api.state.billing.invoices.find((i) => i.status === 0)
    await onPage(
      '#/platform/invoices',
      async (page) => {
        await page.locator('.pi-page[data-loaded="1"]').waitFor()
        const issue = page.locator('.modal[data-modal=issue]')
        await page.locator(`.pi-row[data-id="${pending.id}"] .pi-issue`).click()
        const arrived = hold('POST', `/api/platform/invoices/${pending.id}/file`)
        await page.locator('#pi-file').setInputFiles({ name: 'invoice-A.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4 A') })
        await arrived()
        await issue.locator('.m-close').click()
        await page.locator(`.pi-row[data-id="${issued.id}"] .pi-issue`).click()

        await letGoAndHandled(page, 'POST', `/api/platform/invoices/${pending.id}/file`)
        assert.doesNotMatch(await issue.locator('.pi-file-state').innerText(), /invoice-A/)
        assert.equal(await page.locator('.pi-submit').isDisabled(), true, 'nothing to issue B with')
        assert.equal(await page.locator('#pi-file').isDisabled(), false)
        assert.equal(requestsTo('PUT', `/api/platform/invoices/${issued.id}`).length, 0)
      },
      asOperator(),
    )
  })
})

describe('a control that sends is inert while its request runs', () => {
  it('workspace: the reveal eye, the follow-up Add (click and Enter) and a queue row\'s Claim send once', async () => {
    const conv = api.state.conversations.find((c) => c.id === 1)
    conv.visitor_phone = '13912345678'
    api.state.visitors.find((v) => v.id === conv.visitor_id).phone = '13912345678'
    await onPage(
      '#/app',
      async (page) => {
        await page.locator('.conv-row[data-conv-id="1"]').click()
        await page.locator('.side-panel[data-conv-id="1"] .sp-cust-name').waitFor()
        await page.locator('.sp-region').waitFor()

        await sendsOnce('POST', `/api/agent/visitors/${conv.visitor_id}/reveal`, {
          act: () => page.locator('.sp-reveal').dblclick(),
          control: page.locator('.sp-reveal'),
          settled: () => until(async () => (await page.locator('.sp-phone').innerText()) === '13912345678', 'revealed'),
        })

        const follows = '/api/agent/customers/1/follows'
        const box = page.locator('.sp-follow')
        await box.fill('Called back about the order')
        await sendsOnce('POST', follows, {
          act: () => page.locator('.sp-follow-add').dblclick(),
          control: page.locator('.sp-follow-add'),
          settled: () => until(async () => (await box.inputValue()) === '', 'the box emptied'),
        })
        await box.fill('Sent the quote')
        await sendsOnce('POST', follows, {
          act: async () => {
            await box.press('Enter')
            await box.press('Enter')
          },
          settled: () => until(async () => (await box.inputValue()) === '', 'the box emptied'),
        })
        assert.deepEqual(
          requestsTo('POST', follows).map((r) => r.body.content),
          ['Called back about the order', 'Sent the quote'],
        )

        await page.locator('.ws-tab[data-tab="queue"]').click()
        const claim = page.locator('.conv-row[data-conv-id="3"] .claim')
        await claim.waitFor()
        await sendsOnce('POST', '/api/agent/conversations/3/claim', {
          act: () => claim.dblclick(),
          control: claim,
          settled: () => page.locator('.rows .conv-row[data-conv-id="3"]').waitFor({ state: 'detached' }),
        })
        assert.equal(await page.locator('.ui-toast.is-error').count(), 0, 'no "already claimed"')
      },
      asAgent(),
    )
  })

  it("workspace: the Reload of a failed list and of the side panel's failed read each read once", async () => {
    const list = '/api/agent/conversations/my'
    const visitor = `/api/agent/visitors/${api.state.conversations.find((c) => c.id === 1).visitor_id}`
    // the list read and the counters' read of the page's start both fail
    api.setAnswer('GET', list, { status: 500, body: { message: 'list store down' }, times: 2 })
    await onPage(
      '#/app',
      async (page) => {
        const listReload = page.locator('.ws-list-error button')
        await listReload.waitFor()
        await sendsOnce('GET', list, {
          act: () => listReload.dblclick(),
          control: listReload,
          settled: () => page.locator('.rows .conv-row[data-conv-id="1"]').waitFor(),
        })
        assert.equal(await page.locator('.ws-list-error').count(), 0)

        api.setAnswer('GET', visitor, { status: 500, body: { message: 'visitor store down' }, times: 1 })
        await page.locator('.conv-row[data-conv-id="1"]').click()
        const panelReload = page.locator('.sp-load-error button')
        await panelReload.waitFor()
        await sendsOnce('GET', visitor, {
          act: () => panelReload.dblclick(),
          control: panelReload,
          settled: () => page.locator('.sp-region').waitFor(),
        })
        assert.equal(await page.locator('.sp-load-error').count(), 0)
      },
      asAgent(),
    )
  })

  it('profile: "Verify and enable" and "Get code" each send one SMS', async () => {
    api.reset({ account: { unverifiedPhones: [2] } })
    await onPage(
      '#/app/profile',
      async (page) => {
        await page.locator('.pf-tab[data-tab="prefs"]').click()
        const activate = page.locator('.phone-activate')
        await activate.waitFor()
        await sendsOnce('POST', '/api/auth/phone-code', {
          act: () => activate.dblclick(),
          control: activate,
          settled: () => toast(page, 'Code sent'),
        })
      },
      asAgent(),
    )
    api.state.phoneCodes.clear() // the server's one code a minute per user
    await onPage(
      '#/app/profile',
      async (page) => {
        await page.locator('.pf-tab[data-tab="prefs"]').click()
        await page.locator('#pf-phone').fill('13911112222')
        const getCode = page.locator('.phone-get-code')
        await sendsOnce('POST', '/api/auth/phone-code', {
          act: () => getCode.dblclick(),
          control: getCode,
          settled: () => toast(page, 'Code sent'),
        })
        assert.deepEqual(requestsTo('POST', '/api/auth/phone-code').map((r) => r.body.phone), ['13800000002', '13911112222'])
      },
      asAgent(),
    )
  })

  it("a webhook delivery's Resend, and the platform's blocked-word Add (click and Enter), send once", async () => {
    await onPage(
      '#/merchant/data',
      async (page) => {
        await page.locator('.dv-tab[data-tab="webhook"]').click()
        await page.locator('.wh-row[data-id="1"] [data-act="deliveries"]').click()
        const resend = page.locator('.wd-row[data-id="2"] .wd-redeliver')
        await resend.waitFor()
        await sendsOnce('POST', '/api/admin/webhook-deliveries/2/redeliver', {
          act: () => resend.dblclick(),
          control: resend,
          settled: () => page.locator('.wd-row[data-id="2"][data-status="1"]').waitFor(),
        })
      },
      asAdmin(),
    )
    await onPage(
      '#/platform/settings',
      async (page) => {
        await page.locator('.ps-page[data-loaded="1"]').waitFor()
        await page.locator('.ps-tab[data-tab="sensitive"]').click()
        const input = page.locator('.word-input')
        const words = '/api/platform/sensitive-words'
        await input.fill('spamword')
        await sendsOnce('POST', words, {
          act: () => page.locator('.add-word').dblclick(),
          control: page.locator('.add-word'),
          settled: () => page.locator('.chip', { hasText: 'spamword' }).waitFor(),
        })
        await input.fill('scamword')
        await sendsOnce('POST', words, {
          act: async () => {
            await input.press('Enter')
            await input.press('Enter')
          },
          settled: () => page.locator('.chip', { hasText: 'scamword' }).waitFor(),
        })
        assert.equal(api.state.platformWords.filter((w) => w.word === 'spamword' || w.word === 'scamword').length, 2)
        assert.equal(await page.locator('.ps-strip').count(), 0, 'no error after the success')
      },
      asOperator(),
    )
  })
})

describe('no save over what failed to load', () => {
  it('profile: while /auth/me fails, Save stays off with the error and a reload; after the reload it saves the stored values', async () => {
    api.setAnswer('GET', '/api/auth/me', { status: 500, body: { message: 'profile store down' } })
    await onPage(
      '#/app/profile',
      async (page) => {
        await page.locator('.pf-tab[data-tab="prefs"]').click()
        const error = page.locator('.pf-load-error')
        await error.waitFor()
        assert.match(await error.innerText(), /profile store down/)
        const save = page.locator('.prefs-save')
        assert.equal(await save.isDisabled(), true)
        assert.equal(await page.locator('#pf-phone').inputValue(), '')

        api.setAnswer('GET', '/api/auth/me', null)
        await error.locator('button').click()
        await error.waitFor({ state: 'detached' })
        assert.equal(await page.locator('#pf-phone').inputValue(), '13800000002')
        assert.equal(await save.isDisabled(), false)
        await page.locator('.sound-on').uncheck()
        await save.click()
        await page.locator('.prefs-result', { hasText: 'Preferences saved' }).waitFor()
        const sent = requestsTo('PUT', '/api/auth/profile')
        assert.equal(sent.length, 1)
        assert.deepEqual([sent[0].body.phone, sent[0].body.sound_on], ['13800000002', false])
        assert.equal(api.state.users.find((u) => u.id === 2).phone_verified, true, 'the verified phone kept')
      },
      asAgent(),
    )
  })

  it("workspace: the visitor note can be saved only once the panel's reads succeeded", async () => {
    const visitor = `/api/agent/visitors/${api.state.conversations.find((c) => c.id === 1).visitor_id}`
    await onPage(
      '#/app',
      async (page) => {
        const save = page.locator('.sp-save-note')
        // while the reads run
        const arrived = hold('GET', visitor)
        await page.locator('.conv-row[data-conv-id="1"]').click()
        await arrived()
        await save.waitFor()
        assert.equal(await save.isDisabled(), true)
        letGo('GET', visitor)
        await page.locator('.sp-region').waitFor()
        assert.equal(await save.isDisabled(), false)

        // after a failed read: the error and a reload, the note not editable
        api.setAnswer('GET', visitor, { status: 500, body: { message: 'visitor store down' }, times: 1 })
        await page.locator('.conv-row[data-conv-id="2"]').click()
        await page.locator('.side-panel[data-conv-id="2"]').waitFor()
        await page.locator('.conv-row[data-conv-id="1"]').click()
        const error = page.locator('.sp-load-error')
        await error.waitFor()
        assert.match(await error.innerText(), /visitor store down/)
        assert.equal(await save.isDisabled(), true)
        assert.equal(await page.locator('.sp-note').getAttribute('readonly'), '')
        await error.locator('button').click()
        await error.waitFor({ state: 'detached' })
        await page.locator('.sp-region').waitFor()
        assert.equal(await save.isDisabled(), false)
        assert.equal(requestsTo('PUT', visitor).length, 0)
      },
      asAgent(),
    )
  })

  it('channel page: what is typed while a save runs stays after its answer', async () => {
    await onPage(
      '#/merchant/channel/1',
      async (page) => {
        await page.locator('.cd-page[data-loaded="1"]').waitFor()
        await page.locator('.cd-tab[data-tab="appearance"]').click()
        await page.locator('#cd-title').fill('First title')
        const arrived = hold('PUT', '/api/admin/channels/1')
        await page.locator('[data-pane="appearance"] .cd-save').click()
        await arrived()
        await page.locator('#cd-title').fill('Typed while saving')
        await page.locator('#cd-welcome').fill('Welcome typed while saving')
        letGo('PUT', '/api/admin/channels/1')
        await toast(page, 'Saved')
        assert.equal(await page.locator('#cd-title').inputValue(), 'Typed while saving')
        assert.equal(await page.locator('#cd-welcome').inputValue(), 'Welcome typed while saving')
        assert.equal(requestsTo('PUT', '/api/admin/channels/1')[0].body.settings.title, 'First title')

        // the next save stores them
        await page.locator('[data-pane="appearance"] .cd-save').click()
        await until(() => requestsTo('PUT', '/api/admin/channels/1').length === 2 && api.state.channels.find((c) => c.id === 1).settings.title === 'Typed while saving', 'stored')
        assert.equal(api.state.channels.find((c) => c.id === 1).settings.welcome, 'Welcome typed while saving')
      },
      asAdmin(),
    )
  })
})
