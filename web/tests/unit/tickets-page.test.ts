// The tickets page against the fake REST client: filters keep the page, the
// new-ticket dialog's checks and customer search, and the detail dialog's
// status, comments, translations and edit rules.
import { afterEach, describe, expect, it, vi } from 'vitest'
import TicketsView from '@/views/app/TicketsView.vue'
import { dialog } from '@/ui/host'
import { $, $$, answer, cleanup, click, enter, errorToasts, idle, mountPage, setValue, type Page } from './page-harness'
import type { FakeHttp } from './fake-http'

let page: Page | undefined
afterEach(() => {
  cleanup(page)
  vi.useRealTimers()
})

const ticket = (id: number, o: Record<string, unknown> = {}) => ({
  id,
  display_id: 500 + id,
  title: 'Ticket ' + id,
  description: '',
  priority: 1,
  status: 0,
  assignee_id: 0,
  assignee_name: '',
  creator_id: 3,
  creator_name: '',
  due_at: null,
  updated_at: '2024-05-01T00:00:00Z',
  ...o,
})

function routes(http: FakeHttp, detail: Record<string, unknown> = {}) {
  http
    .on('GET', '/agent/tickets', { body: { items: [ticket(1), ticket(2, { priority: 7 })], total: 60 } })
    .on('GET', '/agent/agents', { body: { items: [{ id: 7, name: 'alex' }] } })
    .on('GET', '/agent/tickets/1', () => ({ body: ticket(1, detail) }))
    .on('GET', '/agent/tickets/1/comments', {
      body: {
        items: [
          { id: 1, kind: 0, author_name: 'Ann', created_at: '2024-05-01T00:00:00Z', content: 'hola' },
          { id: 2, kind: 2, author_name: '', created_at: '2024-05-01T00:00:00Z', content: 'Plain fallback', content_key: 'no.such.key' },
          { id: 3, kind: 1, author_name: 'Ben', created_at: '2024-05-01T00:00:00Z', content: 'internal' },
        ],
        translations: { 1: 'hello' },
      },
    })
    .on('GET', '/agent/tickets/1/followers', { body: { items: [] } })
}

const lastListQuery = (http: FakeHttp) => http.requests.filter((r) => r.url === '/agent/tickets').at(-1)?.params

describe('ticket list', () => {
  it('a filter change reloads the page shown (page 3 stays page 3)', async () => {
    page = await mountPage(TicketsView, { path: '/app/tickets', routes })
    await click('.pg-next')
    await click('.pg-next')
    expect(lastListQuery(page.http)).toEqual({ page: 3 })
    await setValue('.f-status', '2')
    expect(lastListQuery(page.http)).toEqual({ page: 3, status: '2' })
    await setValue('.f-kw', 'x')
    await enter('.f-kw')
    expect(lastListQuery(page.http)).toEqual({ page: 3, status: '2', kw: 'x' })
  })

  it('a priority outside 0–3 shows an empty badge without a colour', async () => {
    page = await mountPage(TicketsView, { path: '/app/tickets', routes })
    const badge = $$('.ticket-row')[1].querySelectorAll('.badge')[0]
    expect(badge.textContent).toBe('')
    expect(badge.className).toBe('badge')
  })

  it('a failed load shows the error and no stale rows', async () => {
    page = await mountPage(TicketsView, { path: '/app/tickets', routes })
    page.http.on('GET', '/agent/tickets', { status: 502, body: { message: 'gateway' } })
    await setValue('.f-priority', '3')
    expect($$('.ticket-row')).toHaveLength(0)
    expect($('.empty-row .empty-msg')?.textContent).toBe('gateway')
    // the failed list reloads from its own row
    page.http.on('GET', '/agent/tickets', { body: { items: [ticket(1)], total: 1 } })
    await click('.empty-row .empty-reload')
    expect($$('.ticket-row').length).toBeGreaterThan(0)
    expect($('.empty-row')).toBeNull()
  })
})

describe('new ticket', () => {
  it('a title of blanks shows the error and sends nothing', async () => {
    page = await mountPage(TicketsView, { path: '/app/tickets', routes })
    await click('.create-btn')
    await setValue('#tc-title', '   ')
    await click('.tc-submit')
    expect(errorToasts()).toEqual(['Enter a title'])
    expect(page.http.count('POST', '/agent/tickets')).toBe(0)
    expect($('[data-modal="ticket-create"]')).not.toBeNull()
  })

  it('searches customers after a pause, links the chosen one, and typing again unlinks it', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'], shouldAdvanceTime: true })
    page = await mountPage(TicketsView, {
      path: '/app/tickets',
      routes: (http) => {
        routes(http)
        http
          .on('GET', '/agent/customers', {
            body: { items: Array.from({ length: 8 }, (_, i) => ({ id: i + 1, name: i ? 'C' + i : '', display_seq: 90 + i, company: 'Co' })) },
          })
          .on('POST', '/agent/tickets', { body: { id: 9 } })
      },
    })
    const http = page.http
    await click('.create-btn')
    await setValue('#tc-title', 'Broken')
    await setValue('#tc-customer', ' an')
    await setValue('#tc-customer', ' ann ')
    expect(http.count('GET', '/agent/customers')).toBe(0)
    await vi.advanceTimersByTimeAsync(300)
    await idle()
    expect(http.requests.filter((r) => r.url === '/agent/customers').map((r) => r.params)).toEqual([{ kw: 'ann', page: 1 }])
    expect($$('.hit')).toHaveLength(6)
    await click('.hit[data-id="1"]')
    expect(($('#tc-customer') as HTMLInputElement).value).toBe('#90')
    expect($$('.hit')).toHaveLength(0)
    await setValue('#tc-customer', '#90x')
    await setValue('#tc-customer', '')
    await click('.tc-submit')
    expect(http.requests.find((r) => r.method === 'POST')?.data).toEqual({ title: 'Broken', description: '', priority: 1, customer_id: null })
  })
})

describe('ticket detail', () => {
  it('comments: keyed text falls back to content, translations with a toggle for the original', async () => {
    page = await mountPage(TicketsView, { path: '/app/tickets', routes })
    await click('.ticket-row[data-id="1"]')
    const texts = $$('.comment .c-text').map((e) => e.textContent)
    expect(texts).toEqual(['hello', 'Plain fallback', 'internal'])
    expect($$('.comment')[1].querySelector('b')?.textContent).toBe('System')
    expect($$('.comment')[2].classList.contains('note')).toBe(true)
    await click('.comment .orig-toggle')
    expect($('.comment .orig')?.textContent).toBe('hola')
  })

  it('a failed status change keeps the chosen state in the select and the old status on the ticket', async () => {
    page = await mountPage(TicketsView, { path: '/app/tickets', routes })
    page.http.on('POST', '/agent/tickets/1/status', { status: 409, body: { message: 'not allowed' } })
    await click('.ticket-row[data-id="1"]')
    const comments = page.http.count('GET', '/agent/tickets/1/comments')
    await setValue('.td-status', '4')
    expect(errorToasts()).toEqual(['not allowed'])
    expect(($('.td-status') as HTMLSelectElement).value).toBe('4')
    expect(page.http.count('GET', '/agent/tickets/1/comments')).toBe(comments)
  })

  it('a reply of blanks sends nothing; the edit dialog ignores a blank title silently', async () => {
    page = await mountPage(TicketsView, { path: '/app/tickets', routes })
    await click('.ticket-row[data-id="1"]')
    await setValue('.reply-box', '   ')
    await click('.td-reply')
    await click('.td-edit')
    await setValue('#te-title', '  ')
    await click('.te-save')
    expect(page.http.requests.filter((r) => r.method !== 'GET')).toEqual([])
    expect(errorToasts()).toEqual([])
    expect($('[data-modal="ticket-edit"]')).not.toBeNull()
  })

  it('the reply box keeps its text when the detail is closed and opened again', async () => {
    page = await mountPage(TicketsView, { path: '/app/tickets', routes })
    await click('.ticket-row[data-id="1"]')
    await setValue('.reply-box', 'draft')
    await click('[data-modal="ticket-detail"] .m-close')
    expect($('[data-modal="ticket-detail"]')).toBeNull()
    await click('.ticket-row[data-id="1"]')
    expect(($('.reply-box') as HTMLTextAreaElement).value).toBe('draft')
  })

  it('delete asks in the normal style with the ticket number (administrators only)', async () => {
    page = await mountPage(TicketsView, { path: '/app/tickets', storage: { role: '1' }, routes })
    page.http.on('DELETE', '/agent/tickets/1', { body: {} })
    await click('.ticket-row[data-id="1"]')
    await click('.td-delete')
    expect(dialog.value?.request.danger).toBe(false)
    expect(await answer(true)).toBe('Delete ticket #501? This cannot be undone.')
    expect(page.http.count('DELETE', '/agent/tickets/1')).toBe(1)
    expect($('[data-modal="ticket-detail"]')).toBeNull()
  })
})

describe('the ticket dialog and the focus', () => {
  // The dialog opens before its ticket is read: the focus waits on the box,
  // then goes to its first field — unless the user moved it meanwhile.
  it.each([
    ['left alone while the ticket is read: the status select once it is there', false, '#td-status'],
    ['moved to ✕ while the ticket is read: it stays there', true, '.m-close'],
  ])('%s', async (_w, moved, where) => {
    page = await mountPage(TicketsView, { path: '/app/tickets', routes })
    const release = page.http.hold('GET', '/agent/tickets/1')
    await click('.ticket-row[data-id="1"]')
    const box = $('[data-modal="ticket-detail"]')!
    expect(document.activeElement).toBe(box)
    if (moved) $('[data-modal="ticket-detail"] .m-close')!.focus()
    release({ body: ticket(1) })
    await idle()
    expect($('#td-status')).not.toBeNull()
    expect(document.activeElement).toBe($(`[data-modal="ticket-detail"] ${where}`))
  })
})
