// The knowledge-base page's import and unanswered-question tabs against a
// fake REST server: the split preview (ticking, the head box, a failed or
// overtaken preview), the import into a category, and the question list
// (filter, handled rows, making an entry, ignoring).
import { afterEach, describe, expect, it } from 'vitest'
import KbView from '@/views/merchant/KbView.vue'
import { chunkPreview, sizeKb } from '@/api/kb'
import { toasts } from '@/ui/host'
import { $, $$, answer, errorToasts, idle, mountPage, setValue, type Page } from './page-harness'

let page: Page | undefined

afterEach(() => {
  page?.wrapper.unmount()
  page = undefined
  toasts.splice(0)
  document.body.innerHTML = ''
})

const chunk = (index: number, content: string) => ({ index, title: content.split('\n')[0], content, chars: [...content].length })
const CATS = { items: [{ id: 1, name: 'Orders' }, { id: 2, name: 'Billing' }] }

async function openTab(tab: 'import' | 'pending', routes: (p: Page['http']) => void): Promise<Page> {
  page = await mountPage(KbView, {
    path: '/merchant/kb',
    storage: { role: '1' },
    routes: (http) => {
      http.on('GET', '/agent/kb/categories', { body: CATS }).on('GET', '/agent/kb/entries', { body: { items: [], total: 0 } })
      routes(http)
    },
  })
  $(`.kb-tab[data-tab="${tab}"]`)!.click()
  await idle()
  return page
}

/** Chooses `file` in the tab's hidden file input. */
async function choose(file: File): Promise<void> {
  const input = $('.kbi-file') as HTMLInputElement
  Object.defineProperty(input, 'files', { value: [file], configurable: true })
  input.dispatchEvent(new Event('change'))
  await idle()
}

const rows = () => $$('tr.kbi-row').map((r) => [Number(r.dataset.index), !r.classList.contains('off')])
const importButton = () => $('.kbi-import') as HTMLButtonElement

describe('import helpers', () => {
  it.each([
    ['short', 'short'],
    ['x'.repeat(80), 'x'.repeat(80)],
    ['x'.repeat(81), 'x'.repeat(80) + '…'],
    [null, ''],
  ])('preview of %j', (content, shown) => {
    expect(chunkPreview(content)).toBe(shown)
  })
  it.each([
    [0, 0],
    [511, 0],
    [512, 1],
    [2048, 2],
  ])('%i bytes read %i KB', (bytes, kb) => {
    expect(sizeKb(bytes)).toBe(kb)
  })
})

describe('the import tab', () => {
  it('previews a document ticked, unticks and reticks, imports the ticked sections into a category', async () => {
    const p = await openTab('import', (http) =>
      http
        .on('POST', '/agent/kb/import', { body: { chunks: [chunk(0, 'Shipping\nWe ship.'), chunk(1, 'Returns\n30 days.'), chunk(2, 'Contact')] } })
        .on('POST', '/agent/kb/import/confirm', { body: { created: 2 } }),
    )
    expect($('.kbi-placeholder')).not.toBeNull()
    await choose(new File(['x'.repeat(3000)], 'faq.md'))
    expect($('.kbi-picked')!.textContent).toContain('faq.md')
    expect($('.kbi-picked')!.textContent).toContain('(3 KB)')
    expect($('.kbi-tip')!.textContent).toContain('Split into 3 sections')
    expect(rows()).toEqual([[0, true], [1, true], [2, true]])
    expect(importButton().textContent!.trim()).toBe('Import 3 selected sections')

    await setValue('.kbi-all', false)
    expect(importButton().disabled).toBe(true)
    await setValue('.kbi-all', true)
    expect(rows().every(([, on]) => on)).toBe(true)
    await setValue('tr.kbi-row[data-index="2"] .kbi-check', false)
    expect(rows()).toEqual([[0, true], [1, true], [2, false]])
    expect(($('.kbi-all') as HTMLInputElement).checked).toBe(false)

    await setValue('.kbi-category', '2')
    p.http.requests.splice(0)
    importButton().click()
    await idle()
    expect(p.http.requests.filter((r) => r.method === 'POST').map((r) => r.data)).toEqual([
      {
        items: [
          { title: 'Shipping', content: 'Shipping\nWe ship.', category_id: 2 },
          { title: 'Returns', content: 'Returns\n30 days.', category_id: 2 },
        ],
      },
    ])
    expect($('.kbi-result')!.textContent).toContain('Imported 2 entries')
    expect([rows(), $('.kbi-picked'), $('.kbi-placeholder')]).toEqual([[], null, null])
    expect(p.http.count('GET', '/agent/kb/categories')).toBe(1)
  })

  it('a failed preview leaves the name in the bar and the placeholder, not an empty table', async () => {
    await openTab('import', (http) => http.on('POST', '/agent/kb/import', { status: 400, body: { message: 'Only .txt and .md files can be imported.' } }))
    await choose(new File(['%PDF'], 'manual.md'))
    expect(errorToasts()).toEqual(['Only .txt and .md files can be imported.'])
    expect($('.kbi-picked')!.textContent).toContain('manual.md')
    expect([$('table'), $('.kbi-placeholder') !== null]).toEqual([null, true])
  })

  it('a failed import keeps the rows; an uncategorized import sends null', async () => {
    const p = await openTab('import', (http) =>
      http
        .on('POST', '/agent/kb/import', { body: { chunks: [chunk(0, 'One')] } })
        .on('POST', '/agent/kb/import/confirm', { status: 500, body: { message: 'busy' } }),
    )
    await choose(new File(['One'], 'a.txt'))
    importButton().click()
    await idle()
    expect(errorToasts()).toEqual(['busy'])
    expect(rows()).toEqual([[0, true]])
    expect(p.http.requests.filter((r) => r.url === '/agent/kb/import/confirm').map((r) => r.data)).toEqual([
      { items: [{ title: 'One', content: 'One', category_id: null }] },
    ])
  })

  it('the preview of a document chosen earlier never replaces the newer one', async () => {
    const p = await openTab('import', () => {})
    const releaseA = p.http.hold('POST', '/agent/kb/import')
    await choose(new File(['A'], 'a.txt'))
    p.http.on('POST', '/agent/kb/import', { body: { chunks: [chunk(0, 'From B')] } })
    await choose(new File(['B'], 'b.txt'))
    releaseA({ body: { chunks: [chunk(0, 'From A'), chunk(1, 'More A')] } })
    await idle()
    expect($$('.kbi-title').map((t) => t.textContent)).toEqual(['From B'])
    expect($('.kbi-picked')!.textContent).toContain('b.txt')
  })
})

describe('the unanswered-questions tab', () => {
  const q = (id: number, status: number, kind = 1) => ({ id, question: `Q${id}?`, kind, hit_count: 10 - id, last_asked_at: '2024-05-01T08:00:00Z', status })

  it('loads the open questions when shown; a change of filter loads the same page; handled rows offer no action', async () => {
    const p = await openTab('pending', (http) =>
      http.on('GET', '/agent/kb/pending', (req) => ({
        body: { items: req.params?.status === -1 ? [q(1, 0), q(2, 1, 3)] : [q(1, 0, 2)], total: 2 },
      })),
    )
    expect(p.http.requests.filter((r) => r.url === '/agent/kb/pending').map((r) => r.params)).toEqual([{ status: 0, page: 1 }])
    expect($('.kbp-kind')!.className).toContain('pk-2')
    await setValue('.kbp-status', '-1')
    expect($$('tr.kbp-row').map((r) => [r.dataset.id, !!r.querySelector('.kbp-gen'), r.querySelector('.kbp-handled')?.textContent])).toEqual([
      ['1', true, undefined],
      ['2', false, 'Handled'],
    ])
    // shown again after another tab: the same filter, loaded again
    $('.kb-tab[data-tab="entries"]')!.click()
    await idle()
    $('.kb-tab[data-tab="pending"]')!.click()
    await idle()
    expect(p.http.requests.filter((r) => r.url === '/agent/kb/pending').map((r) => r.params?.status)).toEqual([0, -1, -1])
  })

  it.each([
    ['cancelled', false, 'x', []],
    ['empty', true, '', []],
    ['blanks only', true, '   ', [{ content: '   ' }]],
    ['an answer', true, 'Yes, we do.', [{ content: 'Yes, we do.' }]],
  ])('making an entry, answer %s', async (_, ok, typed, sent) => {
    const p = await openTab('pending', (http) =>
      http.on('GET', '/agent/kb/pending', { body: { items: [q(1, 0)], total: 1 } }).on('POST', '/agent/kb/pending/1/to-entry', { body: {} }),
    )
    $('.kbp-gen')!.click()
    const asked = await answer(ok, typed)
    expect(asked).toBe('Enter the standard answer to "Q1?" (it becomes an entry and is indexed)')
    expect(p.http.requests.filter((r) => r.url === '/agent/kb/pending/1/to-entry').map((r) => r.data)).toEqual(sent)
    expect(toasts.filter((t) => t.type === 'success').map((t) => t.text)).toEqual(sent.length ? ['Entry created — the index is rebuilding'] : [])
    expect(p.http.count('GET', '/agent/kb/pending')).toBe(sent.length ? 2 : 1)
  })

  it('ignoring asks nothing and reloads the list; a failure shows the error', async () => {
    const p = await openTab('pending', (http) =>
      http.on('GET', '/agent/kb/pending', { body: { items: [q(1, 0)], total: 1 } }).on('POST', '/agent/kb/pending/1/resolve', { status: 500, body: { message: 'down' } }),
    )
    $('.kbp-ignore')!.click()
    await idle()
    expect(errorToasts()).toEqual(['down'])
    p.http.on('POST', '/agent/kb/pending/1/resolve', { body: {} })
    $('.kbp-ignore')!.click()
    await idle()
    expect(p.http.count('POST', '/agent/kb/pending/1/resolve')).toBe(2)
    expect(p.http.count('GET', '/agent/kb/pending')).toBe(2)
  })
})
