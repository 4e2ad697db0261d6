// A failed read's Reload is inert while the read it started runs: pressed
// twice before the page draws it disabled (a double click, two clicks in one
// task), it sends one read, not two; once that read answered it reads again.
// The pages below cover each way a page binds the kit's reloads: LoadError
// with a read of its own (the export jobs, the knowledge-base editor), with
// usePageRead (storage), with useList (system errors), with a settings
// document (opening hours), and the EmptyRow bound to a useList list
// (tickets) or to a usePageRead read (security log).
import { afterEach, describe, expect, it } from 'vitest'
import { $, ADMIN, cleanup, click, idle, mountPage, PLATFORM, ROW_RELOAD, type Page, type PageCase } from './page-harness'


interface Case extends PageCase {
  /** the read the reload repeats (GET, path without the query) */
  read: string
  reload: string
}

const CASES: Case[] = [
  { name: 'data: export jobs', view: () => import('@/views/merchant/DataView.vue'), path: '/merchant/data', storage: ADMIN, read: '/admin/data-export', reload: '.dx-load-error button' },
  { name: 'data: storage', view: () => import('@/views/merchant/DataView.vue'), path: '/merchant/data', storage: ADMIN, tab: '.dv-tab[data-tab="storage"]', read: '/admin/storage', reload: '.st-load-error button' },
  { name: 'data: security log', view: () => import('@/views/merchant/DataView.vue'), path: '/merchant/data', storage: ADMIN, tab: '.dv-tab[data-tab="logs"]', read: '/admin/security-logs', reload: ROW_RELOAD },
  { name: 'knowledge-base editor', view: () => import('@/views/merchant/KbEditView.vue'), path: '/merchant/kb/edit?id=4', pattern: '/merchant/kb/edit', storage: ADMIN, read: '/agent/kb/entries', reload: '.kbe-load-error button' },
  { name: 'opening hours', view: () => import('@/views/merchant/HoursView.vue'), path: '/merchant/hours', storage: ADMIN, read: '/admin/settings', reload: '.hr-load-error button' },
  { name: 'tickets', view: () => import('@/views/app/TicketsView.vue'), path: '/app/tickets', read: '/agent/tickets', reload: ROW_RELOAD },
  { name: 'system errors', view: () => import('@/views/platform/SystemErrorsView.vue'), path: '/platform/errors', storage: PLATFORM, read: '/platform/system-errors', reload: '.se-load-error button' },
]

let page: Page | undefined
afterEach(() => {
  cleanup(page)
  page = undefined
})

describe('a Reload is inert while its read runs', () => {
  it.each(CASES.map((c) => [c.name, c] as const))('%s', async (_n, c) => {
    // no route answers: every read fails (the fake says 404 with a message)
    page = await mountPage((await c.view()).default, { path: c.path, pattern: c.pattern, storage: c.storage })
    if (c.tab) await click(c.tab)
    const reads = () => page!.http.count('GET', c.read)
    const button = $(c.reload) as HTMLButtonElement | null
    expect(button, 'the failed read with its reload').not.toBeNull()
    const before = reads()

    const release = page.http.hold('GET', c.read)
    button!.click()
    button!.click()
    await idle()
    expect(reads()).toBe(before + 1)
    expect(($(c.reload) as HTMLButtonElement).disabled).toBe(true)

    release({ status: 500, body: { message: 'Still down' } })
    await idle()
    await click(c.reload)
    expect(reads()).toBe(before + 2)
  })
})
