// CRM settings and the customer list in Chromium against the fake server:
// the vocabulary's add rows and a failed row update, creating a customer
// whose contact fails once (one customer in the end), and a failed list load.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { answerDialog, tenantSession, until, useRig } from './rig.mjs'

const rig = useRig()
/** A page of `user` (1 the tenant administrator, 2 an agent) at `hash`. */
const openAt = (hash, { user = 1 } = {}) => rig.open(hash, { storage: tenantSession(rig.api, { userId: user }) })

const customersOf = (tenant = 1) => rig.api.state.customers.filter((c) => c.tenant_id === tenant && !c.deleted_at)

describe('CRM settings', () => {
  it('adds a stage, a tag and a custom field, and saves the access settings', async () => {
    const { context, page, errors } = await openAt('#/merchant/crm')
    try {
      await page.locator('[data-pane="stages"] .add-name').fill('  Negotiation ')
      await page.locator('[data-pane="stages"] .add-name').press('Enter')
      await page.locator('.stage-row').nth(3).waitFor()
      assert.deepEqual(rig.requestsTo('POST', '/api/admin/customer-stages').map((r) => r.body), [{ name: 'Negotiation', sort: 3 }])

      await page.locator('[data-tab="tags"]').click()
      await page.locator('[data-pane="tags"] .add-name').fill('Wholesale')
      await page.locator('[data-pane="tags"] .add-btn').click()
      await page.locator('.tag-chip', { hasText: 'Wholesale' }).waitFor()
      assert.equal(await page.locator('.tag-chip', { hasText: 'Possible duplicate' }).count(), 1)
      assert.equal(await page.locator('[data-pane="tags"] .add-name').inputValue(), '')

      await page.locator('[data-tab="fields"]').click()
      await page.locator('.f-key').fill('tier')
      await page.locator('.f-label').fill('Tier')
      await page.locator('.f-type').selectOption('5')
      await page.locator('.f-options').fill('Gold，Silver, ,Bronze')
      await page.locator('[data-pane="fields"] .add-btn').click()
      await page.locator('.field-row', { hasText: 'tier' }).waitFor()
      const field = rig.api.state.customerFields.find((f) => f.key === 'tier')
      assert.deepEqual(field.options, ['Gold', 'Silver', 'Bronze'])
      assert.equal(await page.locator('.field-row.off').count(), 1)

      await page.locator('[data-tab="access"]').click()
      await page.locator('.vis').selectOption('own')
      await page.locator('.claim').check()
      await page.locator('.save').click()
      await page.locator('.ui-toast.is-success').waitFor()
      assert.deepEqual(rig.api.state.crmSettings[1], { customer_visibility: 'own', customer_claim_enabled: true })
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a refused stage deletion shows the server message and keeps the stage', async () => {
    const { context, page } = await openAt('#/merchant/crm')
    try {
      await page.locator('.stage-row[data-id="1"] .del').click()
      assert.equal(await answerDialog(page), 'Delete stage “Lead”?')
      await page.locator('.ui-toast.is-error', { hasText: 'This stage still has customers' }).waitFor()
      assert.equal(await page.locator('.stage-row[data-id="1"]').count(), 1)
    } finally {
      await context.close()
    }
  })

  it('a failed row update shows the error and puts the row back as the server has it', async () => {
    const { context, page } = await openAt('#/merchant/crm')
    try {
      rig.api.setAnswer('PUT', '/api/admin/customer-stages/2', { status: 500, body: { message: 'Stage store unavailable' }, times: 1 })
      const won = page.locator('.stage-row[data-id="2"] .won')
      await won.waitFor()
      assert.equal(await won.isChecked(), true)
      // A click, not uncheck(): the page may put the box back (the failed save) before
      // uncheck() looks at it again.
      await won.click()
      await page.locator('.ui-toast.is-error', { hasText: 'Stage store unavailable' }).waitFor()
      await until(async () => await won.isChecked(), 'the row reloaded')
      assert.equal(rig.api.state.customerStages.find((s) => s.id === 2).is_won, true)
    } finally {
      await context.close()
    }
  })
})

describe('customer list', () => {
  it('creates a customer with contacts; a failed contact is retried without a second customer', async () => {
    const { context, page, errors } = await openAt('#/app/customers')
    try {
      await page.locator('.cust-row').first().waitFor()
      const before = customersOf().length
      const nextId = Math.max(...rig.api.state.customers.map((c) => c.id)) + 1
      rig.api.setAnswer('POST', `/api/agent/customers/${nextId}/contacts`, { status: 500, body: { message: 'Contact store unavailable' }, times: 1 })
      await page.locator('.create-btn').click()
      await page.locator('#cc-name').fill('Zoe Park')
      await page.locator('#cc-company').fill('Park Labs')
      await page.locator('#cc-phone').fill(' 13600001234 ')
      await page.locator('#cc-email').fill('zoe@park.test')
      await page.locator('.cc-submit').click()
      await page.locator('.ui-toast.is-error', { hasText: 'Contact store unavailable' }).waitFor()
      assert.equal(await page.locator('[data-modal="customer-create"]').count(), 1)
      assert.equal(await page.locator('#cc-email').inputValue(), 'zoe@park.test')

      await page.locator('.cc-submit').click()
      await page.locator('[data-modal="customer-create"]').waitFor({ state: 'detached' })
      await page.locator('.cust-row', { hasText: 'Zoe Park' }).waitFor()
      assert.equal(customersOf().length, before + 1)
      assert.equal(rig.requestsTo('POST', '/api/agent/customers').length, 1)
      const zoe = customersOf().find((c) => c.name === 'Zoe Park')
      assert.deepEqual(zoe.contacts.map(({ kind, value }) => ({ kind, value })), [
        { kind: 1, value: '13600001234' },
        { kind: 2, value: 'zoe@park.test' },
      ])
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('bulk-assigns the selected customers', async () => {
    const { context, page } = await openAt('#/app/customers')
    try {
      await page.locator('.cust-row').first().waitFor()
      await page.locator('.cust-row[data-id="2"] .tick-row').check()
      await page.locator('.cust-row[data-id="3"] .tick-row').check()
      assert.equal(await page.locator('.sel-count').innerText(), '2 selected')
      await page.locator('.bulk-agent').selectOption('2')
      await page.locator('.bulk-assign').click()
      await page.locator('.bulk-bar').waitFor({ state: 'detached' })
      assert.deepEqual(
        rig.api.state.customers.filter((c) => [2, 3].includes(c.id)).map((c) => c.owner_id),
        [2, 2],
      )
    } finally {
      await context.close()
    }
  })

  it('a failed load shows the error and no stale rows', async () => {
    const { context, page } = await openAt('#/app/customers', { user: 2 })
    try {
      await page.locator('.cust-row').first().waitFor()
      rig.api.setAnswer('GET', '/api/agent/customers', { status: 500, body: { message: 'Customer store unavailable' }, times: 1 })
      await page.locator('.f-kw').fill('Ann')
      await page.locator('.f-kw').press('Enter')
      await page.locator('.empty-row[data-error]').waitFor()
      assert.equal(await page.locator('.empty-row .empty-msg').innerText(), 'Customer store unavailable')
      assert.equal(await page.locator('.cust-row').count(), 0)
      await page.locator('.f-kw').press('Enter')
      await page.locator('.cust-row', { hasText: 'Ann Lee' }).waitFor()
    } finally {
      await context.close()
    }
  })
})
