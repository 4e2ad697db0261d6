// Tickets in Chromium against the fake server: assign a ticket, comment on
// it, add and remove a follower, edit it without moving its due time, and a
// failed list load.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { tenantSession, useRig } from './rig.mjs'

const rig = useRig()
/** A page of `user` (1 the tenant administrator, 2 an agent) at `hash`. */
const openAt = (hash, { user = 1 } = {}) => rig.open(hash, { storage: tenantSession(rig.api, { userId: user }) })

const ticketOf = (id) => rig.api.state.tickets.find((t) => t.id === id)

describe('tickets', () => {
  it('assigns a ticket, comments on it, adds and removes a follower', async () => {
    const { context, page, errors } = await openAt('#/app/tickets')
    try {
      await page.locator('.ticket-row[data-id="2"]').click()
      const detail = page.locator('[data-modal="ticket-detail"]')
      await detail.locator('.td-assignee', { hasText: 'Unassigned' }).waitFor()
      assert.equal(await detail.locator('.lang-chip').innerText(), 'zh-CN → en')

      await detail.locator('.td-assign').selectOption('2')
      await detail.locator('.td-assignee', { hasText: 'Alex Agent' }).waitFor()
      assert.equal(ticketOf(2).assignee_id, 2)
      assert.equal(await detail.locator('.td-assign').inputValue(), '')
      await page.locator('.ticket-row[data-id="2"]', { hasText: 'Alex Agent' }).waitFor()

      await detail.locator('.reply-box').fill('Looking into it')
      await detail.locator('.td-reply').click()
      await detail.locator('.comment', { hasText: 'Looking into it' }).waitFor()
      assert.equal(await detail.locator('.reply-box').inputValue(), '')
      await detail.locator('.reply-box').fill('Customer is upset')
      await detail.locator('.td-note').click()
      await detail.locator('.comment.note', { hasText: 'Customer is upset' }).waitFor()

      await detail.locator('.td-follow').selectOption('2')
      await detail.locator('.follower[data-user="2"]').waitFor()
      assert.deepEqual(ticketOf(2).follower_ids, [2])
      await detail.locator('.follower[data-user="2"] .x').click()
      await detail.locator('.no-followers').waitFor()
      assert.deepEqual(ticketOf(2).follower_ids, [])
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('saving the edit dialog without touching the due time keeps the instant', async () => {
    const { context, page } = await openAt('#/app/tickets')
    try {
      ticketOf(1).due_at = '2030-01-02T03:04:05Z'
      await page.locator('.ticket-row[data-id="1"]').click()
      const detail = page.locator('[data-modal="ticket-detail"]')
      await detail.locator('.td-due').waitFor()
      await detail.locator('.td-edit').click()
      await page.locator('#te-title').fill('Refund for order #1001 (damaged)')
      await page.locator('.te-save').click()
      await page.locator('[data-modal="ticket-edit"]').waitFor({ state: 'detached' })
      const [put] = rig.requestsTo('PUT', '/api/agent/tickets/1')
      assert.deepEqual(put.body, { title: 'Refund for order #1001 (damaged)', description: 'The parcel arrived damaged.', priority: 2, due_at: '2030-01-02T03:04:05Z' })
      await detail.locator('.td-title', { hasText: '(damaged)' }).waitFor()
    } finally {
      await context.close()
    }
  })

  it('a failed load shows the error and no stale rows', async () => {
    const { context, page } = await openAt('#/app/tickets', { user: 2 })
    try {
      await page.locator('.ticket-row').first().waitFor()
      rig.api.setAnswer('GET', '/api/agent/tickets', { status: 503, body: { message: 'Ticket store unavailable' }, times: 1 })
      await page.locator('.f-status').selectOption('0')
      await page.locator('.empty-row[data-error]').waitFor()
      assert.equal(await page.locator('.empty-row .empty-msg').innerText(), 'Ticket store unavailable')
      assert.equal(await page.locator('.ticket-row').count(), 0)
      // the list reloads from its failed row
      await page.locator('.empty-row .empty-reload').click()
      await page.locator('.ticket-row').first().waitFor()
      assert.equal(await page.locator('.empty-row').count(), 0)
    } finally {
      await context.close()
    }
  })
})
