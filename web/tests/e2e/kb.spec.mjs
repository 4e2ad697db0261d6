// The knowledge-base pages of the tenant administration and the agent's
// replies page, in Chromium against the fake server: categories, the entry
// list with its filter, switch and pager, the editor, and one failure each.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { askedRequests, tenantSession, until, useRig } from './rig.mjs'

const { api, open, requestsTo: calls } = useRig()

async function openAs(userId, hash, ready) {
  const opened = await open(hash, { storage: tenantSession(api, { userId, role: userId === 1 ? 1 : 2, name: 'Someone' }) })
  await opened.page.locator(ready).waitFor()
  return opened
}

const entryIds = (page) => page.$$eval('tr.kb-entry', (els) => els.map((e) => Number(e.getAttribute('data-entry-id'))))
async function answerPrompt(page, text) {
  await page.locator('.ui-dlg-input').waitFor()
  await page.locator('.ui-dlg-input').fill(text)
  await page.locator('.ui-dlg-ft .ui-btn-primary').click()
}

describe('knowledge base (tenant administration)', () => {
  it('categories, filter, switch and delete; the editor finds an entry on page 2 and saves it', async () => {
    api.reset({
      kbCategories: [
        { id: 1, name: 'Orders' },
        { id: 2, name: 'Billing' },
      ],
      kbEntries: Array.from({ length: 45 }, (_, i) => ({
        id: i + 1,
        title: `Entry ${i + 1}`,
        content: i === 44 ? 'x'.repeat(70) : `Answer ${i + 1}`,
        category_id: i < 3 ? 1 : i === 44 ? 9 : null,
        enabled: true,
        vectorized: true,
      })),
    })
    const { context, page, errors } = await openAs(1, '#/merchant/kb', '.kb-entries')
    try {
      await until(async () => (await entryIds(page)).length === 20, 'first page')
      assert.equal(await page.locator('.kb-cat[data-filter="0"]').innerText(), 'All (45)')
      assert.equal(await page.locator('.kb-cat[data-filter="1"] .kb-cat-name').innerText(), 'Orders (3)')
      // newest first: entry 45 names a category that no longer exists; its summary is cut at 60
      const first = page.locator('tr.kb-entry[data-entry-id="45"]')
      assert.equal(await first.locator('.kb-cat-cell').innerText(), '-')
      assert.equal(await first.locator('.kb-summary').innerText(), 'x'.repeat(60) + '…')
      assert.equal(await page.locator('tr.kb-entry[data-entry-id="44"] .kb-cat-cell').innerText(), 'Uncategorized')

      // the uncategorized filter: the count follows it
      await page.locator('.kb-cat[data-filter="-1"]').click()
      await until(async () => (await page.locator('.kb-cat[data-filter="0"]').innerText()) === 'All (41)', 'count follows')
      assert.deepEqual(calls('GET', '/api/agent/kb/entries').at(-1).query, { category: '-1', kw: '', page: '1' })
      await page.locator('.kb-cat[data-filter="0"]').click()
      await until(async () => (await page.locator('.kb-cat[data-filter="0"]').innerText()) === 'All (45)', 'all again')

      // add and rename a category; the same name sends nothing
      await page.locator('.kb-cat-add').click()
      await answerPrompt(page, 'Returns')
      await page.locator('.kb-cat', { hasText: 'Returns' }).waitFor()
      const returns = page.locator('.kb-cat', { hasText: 'Returns' })
      const asked = await askedRequests(page)
      await returns.hover()
      await returns.locator('[data-action="rename"]').click()
      await answerPrompt(page, 'Returns')
      await returns.hover()
      await returns.locator('[data-action="rename"]').click()
      await answerPrompt(page, 'Exchanges')
      await page.locator('.kb-cat', { hasText: 'Exchanges' }).waitFor()
      // the page asked for one rename, the second one's
      assert.equal((await asked()).filter((r) => r.method === 'PUT' && r.path === '/api/agent/kb/categories/3').length, 1)
      assert.deepEqual(calls('PUT', '/api/agent/kb/categories/3').map((r) => r.body.name), ['Exchanges'])

      // the switch sends the other state and the list shows the stored one
      await page.locator('tr.kb-entry[data-entry-id="44"] .kb-switch').click()
      await until(() => calls('PUT', '/api/agent/kb/entries/44').length === 1, 'switch')
      assert.equal(calls('PUT', '/api/agent/kb/entries/44')[0].body.enabled, false)
      await until(
        async () => (await page.locator('tr.kb-entry[data-entry-id="44"] .kb-switch').getAttribute('aria-checked')) === 'false',
        'switched off',
      )

      // delete an entry
      await page.locator('tr.kb-entry[data-entry-id="43"] [data-action="delete"]').click()
      await page.locator('.ui-dlg-ft .ui-btn-primary').click()
      await until(async () => !(await entryIds(page)).includes(43), 'entry deleted')

      // page 2, then the editor of an entry found only on the second page of the list
      await page.locator('.pg-next').click()
      await until(async () => (await entryIds(page)).includes(10), 'page 2')
      await page.locator('tr.kb-entry[data-entry-id="10"] .kb-edit-link').click()
      await page.locator('.kbe').waitFor()
      await until(async () => (await page.locator('.kbe-title').inputValue()) === 'Entry 10', 'editor filled')
      assert.equal(await page.locator('.kbe-content').inputValue(), 'Answer 10')
      await page.locator('.kbe-title').fill('Entry ten')
      await page.locator('.kbe-category').selectOption({ label: 'Billing' })
      await page.locator('.kbe-save').click()
      await page.locator('.kb-entries').waitFor()
      assert.deepEqual(calls('PUT', '/api/agent/kb/entries/10').at(-1).body, {
        category_id: 2,
        title: 'Entry ten',
        content: 'Answer 10',
        enabled: true,
      })
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a new entry the server refuses shows its message above the form and stays; cancel goes back', async () => {
    const { context, page, errors } = await openAs(1, '#/merchant/kb', '.kb-entries')
    try {
      await page.locator('.kb-add').click()
      await page.locator('.kbe').waitFor()
      assert.equal(await page.locator('.kbe-enabled').getAttribute('aria-checked'), 'true')
      await page.locator('.kbe-content').fill('An answer without a title')
      await page.locator('.kbe-save').click()
      await page.locator('.kbe-error').waitFor()
      assert.equal(await page.locator('.kbe-error').innerText(), 'Enter a title.')
      assert.equal(await page.locator('.kbe-content').inputValue(), 'An answer without a title')
      assert.equal(await page.locator('.kbe-save').isEnabled(), true)
      await page.locator('.kbe-cancel').click()
      await page.locator('.kb-entries').waitFor()
      assert.equal(calls('POST', '/api/agent/kb/entries').length, 1)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('deleting a category moves its entries to uncategorized; a failed delete says why and keeps it', async () => {
    const { context, page, errors } = await openAs(1, '#/merchant/kb', '.kb-entries')
    try {
      const orders = page.locator('.kb-cat[data-filter="1"]')
      await orders.waitFor()
      api.setAnswer('DELETE', '/api/agent/kb/categories/1', { status: 500, body: { message: 'Try later.' }, times: 1 })
      await orders.hover()
      await orders.locator('[data-action="delete"]').click()
      await page.locator('.ui-dlg-ft .ui-btn-primary').click()
      await page.locator('.ui-toast.is-error', { hasText: 'Try later.' }).waitFor()
      assert.equal(await orders.count(), 1)
      await orders.hover()
      await orders.locator('[data-action="delete"]').click()
      await page.locator('.ui-dlg-ft .ui-btn-primary').click()
      await until(async () => (await orders.count()) === 0, 'category gone')
      await until(async () => (await page.locator('tr.kb-entry[data-entry-id="1"] .kb-cat-cell').innerText()) === 'Uncategorized', 'moved')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('my replies', () => {
  it('adds, edits and deletes a personal reply; a failed save keeps the dialog and what was typed', async () => {
    const { context, page, errors } = await openAs(2, '#/app/canned', '.cn-page')
    try {
      await page.locator('[data-list="mine"] tr[data-canned-id="1"]').waitFor()
      assert.equal(await page.locator('[data-list="shared"] tr[data-canned-id]').count(), 2)
      await page.locator('.cn-add').click()
      await page.locator('[data-modal="canned"]').waitFor()
      assert.equal(await page.locator('[data-modal="canned"] .m-title').innerText(), 'New personal reply')
      await page.locator('.cn-title').fill('T'.repeat(70))
      assert.equal((await page.locator('.cn-title').inputValue()).length, 60)
      await page.locator('.cn-title').fill('Shipping')
      await page.locator('.cn-content').fill('It ships today.')
      api.setAnswer('POST', '/api/agent/canned', { status: 500, body: { message: 'Server busy.' }, times: 1 })
      await page.locator('.cn-save').click()
      await page.locator('.ui-toast.is-error', { hasText: 'Server busy.' }).waitFor()
      assert.equal(await page.locator('.cn-content').inputValue(), 'It ships today.')
      await page.locator('.cn-save').click()
      await until(async () => (await page.locator('[data-modal="canned"]').count()) === 0, 'dialog closed')
      const made = page.locator('[data-list="mine"] tr', { hasText: 'Shipping' })
      await made.waitFor()
      await made.locator('[data-action="edit"]').click()
      assert.equal(await page.locator('[data-modal="canned"] .m-title').innerText(), 'Edit personal reply')
      assert.equal(await page.locator('.cn-title').inputValue(), 'Shipping')
      await page.locator('.cn-content').fill('It ships tomorrow.')
      await page.locator('.cn-save').click()
      await page.locator('[data-list="mine"] tr', { hasText: 'It ships tomorrow.' }).waitFor()
      await page.locator('[data-list="mine"] tr', { hasText: 'Shipping' }).locator('[data-action="delete"]').click()
      assert.equal(await page.locator('.ui-dlg-body, .ui-dlg').first().innerText().then((t) => t.includes('Delete the reply "Shipping"?')), true)
      await page.locator('.ui-dlg-ft .ui-btn-primary').click()
      await until(async () => (await page.locator('[data-list="mine"] tr', { hasText: 'Shipping' }).count()) === 0, 'deleted')
      assert.equal(api.state.canned.some((r) => r.title === 'Shipping'), false)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})
