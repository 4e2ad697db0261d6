// The page kit's rules on real pages, in Chromium against the fake server
// (its answers rewritten where a test needs junk or a failure): one bad entry
// in a list answer never blanks a page, a huge total keeps the pager a
// handful of links, a failed reload under a new filter shows its error and
// none of the old rows, a page emptied by a restore gives way to the one
// before, rows that open on click open from the keyboard, a control in a
// row's actions keeps its width whatever the name it shows, and a failed
// read's Reload reads once however often it is pressed while it runs.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { tenantSession, until, useRig } from './rig.mjs'

const rig = useRig()
const MAX_PAGES = 2 ** 31 - 1
const iso = new Date('2030-01-01T00:00:00Z').toISOString()
/** A list answer with a null, a number and a text among `rows`. */
const junk = (rows, more = {}) => ({ status: 200, body: { items: [rows[0], null, 7, 'junk', ...rows.slice(1)], ...more } })
const go = async (page, hash) => {
  await page.goto(rig.api.url + '/' + hash)
}
const lastQuery = (path) => rig.requestsTo('GET', path).at(-1)?.query

describe('kit rules on the pages', () => {
  it('one bad entry in a list answer never blanks a page; a huge total keeps the pager a handful of links', async () => {
    rig.api.setAnswer(
      'GET',
      '/api/agent/customers',
      junk([{ id: 1, display_seq: 1001, name: 'Ann Lee', company: 'Lee Retail', stage_name: '', owner_name: '', created_at: iso }], { total: 1e12 }),
    )
    rig.api.setAnswer(
      'GET',
      '/api/agent/tickets',
      junk([{ id: 4, display_id: 104, title: 'Broken widget', status: 0, priority: 1, assignee_name: '', created_at: iso, updated_at: iso }], { total: '1' }),
    )
    rig.api.setAnswer('GET', '/api/admin/data-export', junk([{ id: 9, status: 1, error: '', created_at: iso }]))
    rig.api.setAnswer(
      'GET',
      '/api/admin/users',
      junk([{ id: 3, name: 'Dana', email: 'dana@demo.test', role: 0, status: 0 }], { total: '1', used: '1', max_agents: '5' }),
    )
    const { context, page, errors } = await rig.open('#/app/customers', { storage: tenantSession(rig.api) })
    try {
      await page.locator('.cust-row[data-id="1"]', { hasText: 'Ann Lee' }).waitFor()
      assert.equal(await page.locator('.cust-row').count(), 1)
      // 10^12 customers: the first pages, a gap and the last one a 32-bit page number can hold
      const pager = page.locator('.table-card .pager')
      assert.ok((await pager.locator('button').count()) <= 9)
      assert.deepEqual((await pager.locator('.pg-link').allTextContents()).map((t) => t.trim()), ['1', '2', '3', String(MAX_PAGES)])
      await pager.locator(`.pg-link[data-page="${MAX_PAGES}"]`).click()
      await pager.locator(`.pg-link.on[data-page="${MAX_PAGES}"]`).waitFor()
      assert.equal(lastQuery('/api/agent/customers').page, String(MAX_PAGES))
      assert.ok((await pager.locator('button').count()) <= 9)

      await go(page, '#/app/tickets')
      await page.locator('.ticket-row[data-id="4"]', { hasText: 'Broken widget' }).waitFor()
      assert.equal(await page.locator('.ticket-row').count(), 1)

      await go(page, '#/merchant/data')
      await page.locator('.dx-row[data-id="9"]').waitFor()
      assert.equal(await page.locator('.dx-row').count(), 1)

      await go(page, '#/merchant/agents')
      await page.locator('.ag-row[data-id="3"]', { hasText: 'Dana' }).waitFor()
      assert.equal(await page.locator('.ag-row').count(), 1)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a failed reload under a new filter shows its error and none of the old rows', async () => {
    const fail = (path, message) => rig.api.setAnswer('GET', path, { status: 500, body: { message }, times: 1 })
    const { context, page, errors } = await rig.open('#/app/deals', { storage: tenantSession(rig.api) })
    try {
      // deals: stage "Won" while the list cannot be read
      await page.locator('.deal-row').first().waitFor()
      const won = await page.locator('.f-stage option', { hasText: 'Won' }).getAttribute('value')
      fail('/api/agent/deals', 'Deal store down')
      await page.locator('.f-stage').selectOption(won)
      await page.locator('.empty-row[data-error]', { hasText: 'Deal store down' }).waitFor()
      assert.equal(await page.locator('.deal-row').count(), 0)
      assert.ok((await page.locator('.tile').count()) > 0)

      // the customer timeline: kind "Ticket"
      await go(page, '#/app/customers/1')
      await page.locator('.tl-item[data-kind="conversation"]').first().waitFor()
      fail('/api/agent/customers/1/timeline', 'Timeline offline')
      await page.locator('.tl-kind').selectOption('ticket')
      await page.locator('.tl-load-error', { hasText: 'Timeline offline' }).waitFor()
      assert.equal(await page.locator('.tl-item').count(), 0)
      assert.equal(await page.locator('.tl-empty').count(), 0)

      // the knowledge base's unanswered questions: "Handled"
      await go(page, '#/merchant/kb')
      await page.locator('.kb-tab[data-tab="pending"]').click()
      await page.locator('tr.kbp-row').first().waitFor()
      fail('/api/agent/kb/pending', 'Question store down')
      await page.locator('.kbp-status').selectOption('1')
      await page.locator('.empty-row[data-error]', { hasText: 'Question store down' }).waitFor()
      assert.equal(await page.locator('tr.kbp-row').count(), 0)
      assert.equal(await page.locator('.kbp-gen').count(), 0)
      // read again: the handled one, without actions
      await page.locator('.kbp-status').selectOption('-1')
      await page.locator('.kbp-status').selectOption('1')
      await page.locator('tr.kbp-row .kbp-handled').first().waitFor()
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a refresh that fails after a change keeps the rows under its error with a reload; the reload brings the list as stored', async () => {
    const { context, page, errors } = await rig.open('#/merchant/data', { storage: tenantSession(rig.api) })
    try {
      await page.locator('.dv-tab[data-tab="webhook"]').click()
      const row = page.locator('.wh-row[data-id="1"]')
      await row.waitFor()
      const before = await row.locator('.url').textContent()
      await row.locator('[data-act="edit"]').click()
      await page.locator('#wh-url').fill('https://crm.example.com/hooks/moved')
      rig.api.setAnswer('GET', '/api/admin/webhooks', { status: 500, body: { message: 'Webhook store down' }, times: 1 })
      await page.locator('.wh-save').click()
      // saved, but the list could not be read again: the rows shown stay, under the error
      const error = page.locator('.wh-load-error', { hasText: 'Webhook store down' })
      await error.waitFor()
      assert.equal(await row.locator('.url').textContent(), before)
      assert.equal(await page.locator('.empty-row').count(), 0)
      assert.ok(await error.evaluate((e, r) => !!(e.compareDocumentPosition(r) & Node.DOCUMENT_POSITION_FOLLOWING), await row.elementHandle()))
      await error.locator('button').click()
      await until(async () => (await row.locator('.url').textContent()) === 'https://crm.example.com/hooks/moved')
      assert.equal(await page.locator('.wh-load-error').count(), 0)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('restoring the last row of the last trash page goes back a page; rows open from the keyboard', async () => {
    rig.api.reset({
      customers: [
        { id: 1, name: 'Ann Lee', company: 'Lee Retail', age_s: 86400 },
        ...Array.from({ length: 21 }, (_, i) => ({ id: 100 + i, name: 'Gone ' + i, company: 'Old Co', age_s: 86400 * 40, deleted_age_s: 3600 * (i + 1) })),
      ],
    })
    const { context, page, errors } = await rig.open('#/app/customers/trash', { storage: tenantSession(rig.api) })
    try {
      await page.locator('.trash-row').first().waitFor()
      assert.equal(await page.locator('.trash-total').innerText(), '21')
      await page.locator('.pg-next').click()
      await until(async () => (await page.locator('.trash-row').count()) === 1, 'page 2')
      assert.equal(await page.locator('.pg-num').innerText(), '2 / 2')
      await page.locator('.trash-row .restore').click()
      await until(async () => (await page.locator('.trash-row').count()) === 20, 'the page before')
      assert.equal(await page.locator('.trash-total').innerText(), '20')
      assert.equal(await page.locator('.empty-row').count(), 0)
      assert.equal(lastQuery('/api/agent/customers/trash').page, '1')

      // the customer list: a row takes the focus and Enter opens the customer
      await go(page, '#/app/customers')
      const row = page.locator('.cust-row').first()
      await row.waitFor()
      const id = await row.getAttribute('data-id')
      await row.focus()
      assert.equal(await row.evaluate((el) => el === document.activeElement), true)
      await page.keyboard.press('Enter')
      await page.waitForFunction((want) => location.hash === want, `#/app/customers/${id}`)

      // the ticket list: Enter on a focused row opens the ticket
      await go(page, '#/app/tickets')
      const ticket = page.locator('.ticket-row').first()
      await ticket.waitFor()
      await ticket.focus()
      await page.keyboard.press('Enter')
      await page.locator('[data-modal="ticket-detail"]').waitFor()
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it("a long stage name keeps the deals' move select narrow: the pinned actions cover no column", async () => {
    const long = 'Negotiation with the regional purchasing committee '.repeat(60).trim()
    const stage = rig.api.state.dealStages.find((s) => s.tenant_id === 1)
    stage.name = long
    const { context, page, errors } = await rig.open('#/app/deals', { storage: tenantSession(rig.api) })
    try {
      const row = page.locator('.deal-row').first()
      await row.waitFor()
      const move = row.locator('.acts select.move')
      const width = await move.evaluate((el) => el.getBoundingClientRect().width)
      assert.ok(width <= 320, `the move select is ${Math.round(width)} px wide`)
      // every cell before the actions can be seen: nothing is drawn over its middle
      const covered = await row.evaluate((tr) =>
        [...tr.cells]
          .filter((td) => !td.classList.contains('acts'))
          .filter((td) => {
            const r = td.getBoundingClientRect()
            const box = td.closest('.tbl-scroll').getBoundingClientRect()
            const x = Math.min(Math.max(r.left + r.width / 2, box.left + 1), box.right - 1)
            if (r.right < box.left || r.left > box.right) return false
            const hit = document.elementFromPoint(x, r.top + r.height / 2)
            return hit && !td.contains(hit) && hit.closest('td')?.classList.contains('acts')
          })
          .map((td) => td.className),
      )
      assert.deepEqual(covered, [])
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it("a failed read's Reload is inert while its read runs: a double click reads once (the export jobs)", async () => {
    const path = '/api/admin/data-export'
    const reads = () => rig.requestsTo('GET', path).length
    rig.api.setAnswer('GET', path, { status: 500, body: { message: 'Export store down' }, times: 1 })
    const { context, page, errors } = await rig.open('#/merchant/data', { storage: tenantSession(rig.api) })
    try {
      const reload = page.locator('.dx-load-error button')
      await reload.waitFor()
      const before = reads()
      rig.api.setAnswer('GET', path, { hold: true })
      await reload.dblclick()
      await until(() => rig.api.holding('GET', path) >= 1, 'the read held')
      assert.equal(await reload.isDisabled(), true)
      rig.api.setAnswer('GET', path, null)
      rig.api.release('GET', path)
      await page.locator('.dx-load-error').waitFor({ state: 'detached' })
      assert.equal(reads() - before, 1)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})
