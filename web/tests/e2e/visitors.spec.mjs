// Visitors in Chromium against the fake server: block with a reason and
// unblock from the list, make a customer from the profile, save the visitor
// note, and failed loads of the list and the profile.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { answerDialog, tenantSession, useRig } from './rig.mjs'

const rig = useRig()
/** A page of `user` (1 the tenant administrator, 2 an agent) at `hash`. */
const openAt = (hash, { user = 1 } = {}) => rig.open(hash, { storage: tenantSession(rig.api, { userId: user }) })

const visitorOf = (id) => rig.api.state.visitors.find((v) => v.id === id)

describe('visitor list', () => {
  it('blocks a visitor with a reason and unblocks it', async () => {
    const { context, page, errors } = await openAt('#/app/visitors', { user: 2 })
    try {
      const row = page.locator('.visitor-row[data-id="5003"]')
      await row.locator('.v-block').click()
      assert.equal(await answerDialog(page, { value: 'Abusive language' }), 'Reason (optional)')
      assert.equal(await answerDialog(page), 'Block this visitor?')
      await row.locator('.v-status', { hasText: 'Blocked' }).waitFor()
      assert.deepEqual([visitorOf(5003).blocked, visitorOf(5003).blocked_reason], [true, 'Abusive language'])

      await row.locator('.v-unblock').click()
      await row.locator('.v-status', { hasText: 'Normal' }).waitFor()
      assert.equal(visitorOf(5003).blocked, false)
      assert.equal(await page.locator('.v-purge').count(), 0)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('makes a customer from the list and lands on it', async () => {
    const { context, page } = await openAt('#/app/visitors', { user: 2 })
    try {
      await page.locator('.visitor-row[data-id="5003"] .to-customer').click()
      await page.waitForURL(/#\/app\/customers\/\d+$/)
      const id = Number(page.url().split('/').pop())
      const customer = rig.api.state.customers.find((c) => c.id === id)
      assert.equal(customer.name, 'Ben Ortiz')
      assert.equal(visitorOf(5003).customer_id, id)
    } finally {
      await context.close()
    }
  })

  it('a failed load shows the error and no stale rows', async () => {
    const { context, page } = await openAt('#/app/visitors', { user: 2 })
    try {
      await page.locator('.visitor-row').first().waitFor()
      rig.api.setAnswer('GET', '/api/agent/visitors', { status: 500, body: { message: 'Visitor store unavailable' }, times: 1 })
      await page.locator('.f-channel').selectOption('2')
      await page.locator('.empty-row[data-error]').waitFor()
      assert.equal(await page.locator('.empty-row .empty-msg').innerText(), 'Visitor store unavailable')
      assert.equal(await page.locator('.visitor-row').count(), 0)
    } finally {
      await context.close()
    }
  })
})

describe('visitor profile', () => {
  it('saves the note, blocks and unblocks, and makes a customer', async () => {
    const { context, page, errors } = await openAt('#/app/visitors/5005', { user: 2 })
    try {
      await page.locator('.profile .note').fill('Asked about bulk prices')
      await page.locator('.save-note').click()
      await page.locator('.ui-toast.is-success').waitFor()
      assert.equal(visitorOf(5005).note, 'Asked about bulk prices')

      await page.locator('.vd-block').click()
      await answerDialog(page, { ok: false })
      assert.match(await answerDialog(page), /no longer trigger the AI/)
      await page.locator('.vd-unblock', { hasText: 'Unblock (no reason given)' }).waitFor()
      await page.locator('.vd-unblock').click()
      await page.locator('.vd-block').waitFor()

      await page.locator('.profile .to-customer').click()
      await page.waitForURL(/#\/app\/customers\/\d+$/)
      assert.equal(visitorOf(5005).customer_id, Number(page.url().split('/').pop()))
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('an administrator erases personal data after typing DELETE', async () => {
    const { context, page } = await openAt('#/app/visitors/5001')
    try {
      await page.locator('.vd-purge').click()
      assert.match(await answerDialog(page, { value: 'DELETE' }), /Ann Lee/)
      await page.locator('.ui-toast.is-success', { hasText: 'Personal data erased' }).waitFor()
      await page.locator('.vd-phone', { hasText: '-' }).waitFor()
      assert.deepEqual([visitorOf(5001).name, visitorOf(5001).phone], ['', ''])
    } finally {
      await context.close()
    }
  })

  it('a failed reload keeps what the profile showed', async () => {
    const { context, page } = await openAt('#/app/visitors/5001', { user: 2 })
    try {
      await page.locator('.vd-phone', { hasText: '139****5678' }).waitFor()
      rig.api.setAnswer('GET', '/api/agent/visitors/5001/tickets', { status: 500, body: { message: 'down' }, times: 1 })
      await page.locator('.edit-phone').click()
      await answerDialog(page, { value: '13911112222' })
      await page.locator('.ui-toast.is-success').waitFor()
      assert.equal(visitorOf(5001).phone, '13911112222')
      assert.equal(await page.locator('.vd-phone').innerText(), '139****5678')
      assert.equal(await page.locator('.ui-toast.is-error').count(), 0)
    } finally {
      await context.close()
    }
  })
})
