// The CRM record pages in Chromium against the fake server: a deal added on
// the customer record page and moved through the funnel; a customer deleted
// from the list and restored from the trash; a CSV import with one bad row
// whose failed rows are downloaded; two customers merged and split again; a
// failed profile save that puts the stored value back; the to-dos.
import { after, before, beforeEach, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { answerDialog, openAt, requestsOf, startRig, until } from './crm-support.mjs'

let rig
before(async () => {
  rig = await startRig()
})
after(async () => {
  await rig?.close()
})
beforeEach(() => rig.api.reset())

const customer = (id) => rig.api.state.customers.find((c) => c.id === id)

describe('deals', () => {
  it('adds a deal on the customer page and moves it through the funnel', async () => {
    const { context, page, errors } = await openAt(rig, '#/app/customers/2')
    try {
      await page.locator('.deal-box').first().waitFor()
      await page.locator('.deal-name').fill('  Rollout ')
      await page.locator('.deal-amount').fill('12.345')
      await page.locator('.deal-stage').selectOption({ label: 'Qualify' })
      await page.locator('.deal-add').click()
      await page.locator('.deal-box', { hasText: 'Rollout' }).waitFor()
      const deal = rig.api.state.deals.find((d) => d.name === 'Rollout')
      assert.deepEqual([deal.customer_id, deal.amount_cents, deal.stage_id], [2, 1235, 1])
      assert.equal(await page.locator('.deal-name').inputValue(), '')
      await page.locator('.tl-item[data-kind="deal_stage"]', { hasText: 'Rollout' }).waitFor()

      await page.goto(rig.api.url + '/#/app/deals')
      const qualify = page.locator('.tile[data-stage="1"] .t-count')
      await until(async () => (await qualify.innerText()) === '2', 'two deals in Qualify')
      const row = page.locator(`.deal-row[data-id="${deal.id}"]`)
      for (const [stage, name] of [['2', 'Proposal'], ['3', 'Won']]) {
        await row.locator('.move').selectOption(stage)
        await until(async () => (await row.locator('.stage-name').innerText()) === name, 'the deal in ' + name)
      }
      assert.equal(deal.stage_id, 3)
      assert.equal(await page.locator('.tile[data-stage="3"] .t-count').innerText(), '2')
      assert.match(await page.locator('.tile[data-stage="3"] .t-amount').innerText(), /812\.35/)

      // A stage without deals: the list is empty, every tile stays.
      await page.locator('.tile[data-stage="4"]').click()
      await page.locator('td', { hasText: 'No deals' }).waitFor()
      assert.equal(await page.locator('.tile').count(), 4)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('customer trash', () => {
  it('deletes a customer from the list and restores it from the trash', async () => {
    const { context, page, errors } = await openAt(rig, '#/app/customers')
    try {
      await page.locator('.cust-row[data-id="2"] .tick-row').check()
      await page.locator('.bulk-delete').click()
      await answerDialog(page)
      await page.locator('.cust-row[data-id="2"]').waitFor({ state: 'detached' })
      assert.ok(customer(2).deleted_at)

      await page.locator('.trash-btn').click()
      const row = page.locator('.trash-row[data-id="2"]')
      await row.waitFor()
      assert.equal(await row.locator('.remain').innerText(), '30 days')
      assert.equal(await page.locator('.trash-row[data-id="5"] .remain').innerText(), '27 days')
      await row.locator('.restore').click()
      await row.waitFor({ state: 'detached' })
      assert.equal(customer(2).deleted_at, null)
      assert.equal(requestsOf(rig.api, 'POST', '/api/agent/customers/2/restore').length, 1)

      await page.locator('.back-list').click()
      await page.locator('.cust-row[data-id="2"]').waitFor()
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a failed restore shows the error and keeps the row', async () => {
    const { context, page } = await openAt(rig, '#/app/customers/trash')
    try {
      rig.api.setAnswer('POST', '/api/agent/customers/5/restore', { status: 500, body: { message: 'Trash is read-only' }, times: 1 })
      await page.locator('.trash-row[data-id="5"] .restore').click()
      await page.locator('.ui-toast.is-error', { hasText: 'Trash is read-only' }).waitFor()
      assert.equal(await page.locator('.trash-row[data-id="5"]').count(), 1)
      assert.ok(customer(5).deleted_at)
    } finally {
      await context.close()
    }
  })
})

describe('customer import', () => {
  it('imports a CSV with one bad row and downloads the failed rows', async () => {
    const { context, page, errors } = await openAt(rig, '#/app/customers/import')
    try {
      const csv = 'Name,Mobile,E-Mail,Industry\nGil Moss,13700001111,gil@moss.test,Tech\n"=Bad, Row",,=1+2,\n'
      await page.locator('.file-input').setInputFiles({ name: 'people.csv', mimeType: 'text/csv', buffer: Buffer.from(csv) })
      await page.locator('.detected', { hasText: '2 rows, 4 columns detected' }).waitFor()
      assert.deepEqual(await page.locator('.map-field').evaluateAll((s) => s.map((e) => e.value)), ['name', 'phone', 'email', 'custom:industry'])
      await page.locator('.start').click()
      await page.locator('.result-card').waitFor()
      assert.deepEqual([await page.locator('.sum-ok').innerText(), await page.locator('.sum-fail').innerText()], ['1', '1'])
      assert.match(await page.locator('.bad-row').innerText(), /3\s+Failed\s+Invalid e-mail "=1\+2"/)
      const gil = rig.api.state.customers.find((c) => c.name === 'Gil Moss')
      assert.deepEqual([gil.custom.industry, gil.contacts.map((k) => k.value)], ['Tech', ['13700001111', 'gil@moss.test']])

      const [download] = await Promise.all([page.waitForEvent('download'), page.locator('.download-bad').click()])
      assert.equal(download.suggestedFilename(), 'import-failed.csv')
      const bytes = await readFile(await download.path())
      assert.equal(bytes.toString('utf8'), '\ufeffRow,Result,Details\n3,Failed,"Invalid e-mail ""=1+2"""')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('customer record', () => {
  it('merges two customers and splits them again', async () => {
    const { context, page, errors } = await openAt(rig, '#/app/customers/2')
    try {
      await page.locator('.merge-card').waitFor()
      assert.equal(await page.locator('.visitor-row').count(), 0)
      await page.locator('.merge-id').fill('1')
      await page.locator('.merge-btn').click()
      assert.match(await answerDialog(page), /Merge customer #1 into this one/)
      await page.locator('.merge-log', { hasText: 'Merged in #1' }).waitFor()
      await page.locator('.visitor-row[data-id="5001"]').waitFor()
      await page.locator('.tl-item[data-kind="profile_change"]', { hasText: 'Merged customer #1' }).waitFor()
      assert.equal(customer(1).merged_into, 2)
      assert.equal(await page.locator('.merge-id').inputValue(), '')

      await page.locator('.merge-log .split').click()
      assert.match(await answerDialog(page), /Split customer #1 back out/)
      await page.locator('.merge-log').waitFor({ state: 'detached' })
      await page.locator('.visitor-row').waitFor({ state: 'detached' })
      assert.deepEqual(requestsOf(rig.api, 'POST', '/api/admin/customers/split').map((r) => r.body), [{ merge_log_id: 1, visitor_ids: [5001] }])
      assert.equal(customer(1).deleted_at, null)
      assert.equal(rig.api.state.visitors.find((v) => v.id === 5001).customer_id, 1)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a failed profile save shows the error and the stored value again', async () => {
    const { context, page } = await openAt(rig, '#/app/customers/1')
    try {
      const company = page.locator('.p-company')
      await until(async () => (await company.inputValue()) === 'Lee Retail', 'the profile')
      rig.api.setAnswer('PUT', '/api/agent/customers/1', { status: 500, body: { message: 'Profile store unavailable' }, times: 1 })
      await company.fill('Lee Wholesale')
      await company.press('Tab')
      await page.locator('.ui-toast.is-error', { hasText: 'Profile store unavailable' }).waitFor()
      await until(async () => (await company.inputValue()) === 'Lee Retail', 'the stored value back')

      // The next change saves, and a stage change shows up in the timeline.
      await page.locator('.p-stage').selectOption({ label: 'Churned' })
      await page.locator('.tl-item[data-kind="profile_change"]', { hasText: 'Stage Customer → Churned' }).waitFor()
      assert.equal(customer(1).stage_id, 3)
      assert.equal(customer(1).company, 'Lee Retail')
    } finally {
      await context.close()
    }
  })

  it('a follow-up with a next time becomes a to-do that its writer completes', async () => {
    const { context, page } = await openAt(rig, '#/app/customers/3', { user: 2 })
    try {
      await page.locator('.fu-content').waitFor()
      const soon = new Date(Date.now() + 10 * 86400_000)
      const local = (d) => new Date(d.getTime() - d.getTimezoneOffset() * 60000).toISOString().slice(0, 16)
      await page.locator('.fu-next').fill(local(soon))
      await page.locator('.fu-content').fill('Send the catalogue')
      await page.locator('.fu-save').click()
      await page.locator('.tl-item[data-kind="follow"]', { hasText: 'Send the catalogue' }).waitFor()
      assert.notEqual(await page.locator('.last-contact').innerText(), '—')

      await page.goto(rig.api.url + '/#/app/todos')
      const row = page.locator('[data-group="future"] .todo-row', { hasText: 'Send the catalogue' })
      await row.waitFor()
      assert.equal(await page.locator('[data-group="overdue"] .todo-row').count(), 1)
      assert.equal(await page.locator('.f-scope').count(), 0, 'an agent who leads no group has no scope choice')
      await row.locator('.done').click()
      await row.waitFor({ state: 'detached' })
      assert.equal(rig.api.state.follows.find((f) => f.content === 'Send the catalogue').done, true)
    } finally {
      await context.close()
    }
  })
})
