// The knowledge base's document import and unanswered questions in Chromium
// against the fake server: a Markdown file split, one section unticked and
// the rest imported into a category; a file the server refuses; an
// unanswered question turned into an entry.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { tenantSession, texts, until, useRig } from './rig.mjs'

const { api, open } = useRig()

/** The tenant administrator on the knowledge-base page, on `tab`. */
async function openKb(tab) {
  const opened = await open('#/merchant/kb', { storage: tenantSession(api) })
  await opened.page.locator(`.kb-tab[data-tab="${tab}"]`).click()
  return opened
}

const toastTexts = (page) => texts(page, '.ui-toast')
const FAQ = '# Shipping\n\nWe ship within 24 hours.\n\n# Returns\n\nReturns are free for 30 days.\n\n# Internal\n\nDo not publish this.\n'

describe('document import', () => {
  it('a Markdown file: one section unticked, the rest imported into a category', async () => {
    const { context, page, errors } = await openKb('import')
    try {
      await page.locator('.kbi-placeholder').waitFor()
      await page.locator('.kbi-category option[value="1"]').waitFor({ state: 'attached' })
      await page.locator('.kbi-file').setInputFiles({ name: 'faq.md', mimeType: 'text/markdown', buffer: Buffer.from(FAQ) })
      await page.locator('tr.kbi-row').nth(2).waitFor()
      assert.deepEqual(await page.locator('.kbi-title').allTextContents(), ['Shipping', 'Returns', 'Internal'])
      assert.match(await page.locator('.kbi-tip').innerText(), /Split into 3 sections/)
      assert.match(await page.locator('.kbi-picked').innerText(), /faq\.md/)
      await page.locator('tr.kbi-row[data-index="2"] .kbi-check').uncheck()
      assert.equal((await page.locator('.kbi-import').innerText()).trim(), 'Import 2 selected sections')
      await page.locator('.kbi-category').selectOption('1')
      const before = api.state.kbEntries.length
      await page.locator('.kbi-import').click()
      await page.locator('.kbi-result').waitFor()
      assert.equal((await page.locator('.kbi-result').innerText()).trim(), 'Imported 2 entries — the search index is being built in the background')
      const made = api.state.kbEntries.slice(before)
      assert.deepEqual(
        made.map((e) => [e.title, e.content, e.category_id]),
        [
          ['Shipping', '# Shipping\nWe ship within 24 hours.', 1],
          ['Returns', '# Returns\nReturns are free for 30 days.', 1],
        ],
      )
      assert.equal(await page.locator('tr.kbi-row').count(), 0)
      await page.locator('.kb-tab[data-tab="entries"]').click()
      await page.locator(`tr.kb-entry[data-entry-id="${made[0].id}"]`).waitFor()
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a file the server refuses keeps its name in the bar and shows the placeholder', async () => {
    const { context, page, errors } = await openKb('import')
    try {
      await page.locator('.kbi-file').setInputFiles({ name: 'manual.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4') })
      await until(async () => (await toastTexts(page)).includes('Only .txt and .md files can be imported.'), 'the error toast')
      assert.match(await page.locator('.kbi-picked').innerText(), /manual\.pdf/)
      assert.equal(await page.locator('.kbi-placeholder').count(), 1)
      assert.equal(await page.locator('table').count(), 0)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('unanswered questions', () => {
  it('a question becomes an entry and leaves the open list', async () => {
    const { context, page, errors } = await openKb('pending')
    try {
      await page.locator('tr.kbp-row[data-id="1"]').waitFor()
      assert.deepEqual(await page.locator('.kbp-question').allTextContents(), ['Do you ship to Canada?', 'Can I pay with PayPal?'])
      await page.locator('tr.kbp-row[data-id="1"] .kbp-gen').click()
      await page.locator('.ui-dlg-input').waitFor()
      assert.equal(
        await page.locator('.ui-dlg-msg').innerText(),
        'Enter the standard answer to "Do you ship to Canada?" (it becomes an entry and is indexed)',
      )
      await page.locator('.ui-dlg-input').fill('Yes — delivery takes 5 to 8 days.')
      await page.locator('.ui-dlg-ft .ui-btn-primary').click()
      await until(async () => (await toastTexts(page)).includes('Entry created — the index is rebuilding'), 'the toast')
      await until(async () => (await page.locator('tr.kbp-row[data-id="1"]').count()) === 0, 'the question handled')
      const entry = api.state.kbEntries.at(-1)
      assert.deepEqual([entry.title, entry.content], ['Do you ship to Canada?', 'Yes — delivery takes 5 to 8 days.'])

      await page.locator('.kbp-status').selectOption('-1')
      await page.locator('tr.kbp-row[data-id="1"] .kbp-handled').waitFor()
      assert.equal(await page.locator('tr.kbp-row[data-id="1"] .kbp-gen').count(), 0)
      await page.locator('.kb-tab[data-tab="entries"]').click()
      await page.locator(`tr.kb-entry[data-entry-id="${entry.id}"]`).waitFor()
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})
