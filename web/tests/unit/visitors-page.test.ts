// The visitor list and profile against the fake REST client: what the roles
// see, blocking with and without a reason, the erase prompt's exact word, the
// error texts, the contact prompts and the conversation badges.
import { afterEach, describe, expect, it } from 'vitest'
import VisitorsView from '@/views/app/VisitorsView.vue'
import VisitorDetailView from '@/views/app/VisitorDetailView.vue'
import { dialog, toasts } from '@/ui/host'
import { $, $$, answer, cleanup, click, errorToasts, idle, mountPage, setValue, type Page } from './page-harness'
import type { FakeHttp } from './fake-http'

let page: Page | undefined
afterEach(() => cleanup(page))

const visitor = (id: number, o: Record<string, unknown> = {}) => ({
  id,
  display_seq: 10 + id,
  name: 'V' + id,
  phone: '13812345678',
  email: 'ab@example.com',
  channel_name: 'Web',
  ip_region: '',
  browser_key: 'chrome',
  device_kind: 2,
  referrer: '',
  created_at: '2024-05-01T00:00:00Z',
  last_seen_at: null,
  conv_count: 1,
  customer_id: 0,
  customer_name: '',
  blocked: false,
  blocked_reason: '',
  note: 'n',
  ...o,
})

function listRoutes(http: FakeHttp) {
  http
    .on('GET', '/agent/visitors', { body: { items: [visitor(1), visitor(2, { customer_id: 5, customer_name: '', blocked: true })], total: 2 } })
    .on('GET', '/agent/channels', { body: { items: [{ id: 1, name: 'Web', status: 0 }, { id: 2, name: 'Old', status: 1 }] } })
    .on('POST', '/agent/visitors/1/block', { body: {} })
    .on('POST', '/admin/visitors/1/purge', { body: {} })
}

describe('visitor list', () => {
  it('an agent sees no erase action; a linked visitor shows its customer link, never the make-customer action', async () => {
    page = await mountPage(VisitorsView, { path: '/app/visitors', routes: listRoutes })
    expect($$('.v-purge')).toHaveLength(0)
    const [first, second] = $$('.visitor-row')
    expect(first.querySelector('.to-customer')).not.toBeNull()
    expect(second.querySelector('.to-customer')).toBeNull()
    expect(second.querySelector('.cust-link')?.textContent?.trim()).toBe('#5')
    expect(first.querySelectorAll('td')[2].textContent).toBe('138****5678')
    expect($$('.f-channel option').map((o) => o.textContent)).toEqual(['All channels', 'Web', 'Old (disabled)'])
  })

  it('cancelling the reason still asks for the confirmation and sends an empty reason', async () => {
    page = await mountPage(VisitorsView, { path: '/app/visitors', routes: listRoutes })
    const loads = page.http.count('GET', '/agent/visitors')
    $('.visitor-row .v-block')!.click()
    await answer(false)
    expect(dialog.value?.request.danger).toBe(true)
    expect(await answer(true)).toBe('Block this visitor?')
    expect(page.http.requests.find((r) => r.method === 'POST')?.data).toEqual({ reason: '' })
    expect(page.http.count('GET', '/agent/visitors')).toBe(loads + 1)
    expect(page.router.currentRoute.value.path).toBe('/app/visitors')
  })

  it.each<[string, Record<string, unknown>, string]>([
    ['the server message', { message: 'already blocked' }, 'already blocked'],
    ['"Something went wrong" without one', {}, 'Something went wrong'],
  ])('a failed block on the list shows %s and reloads nothing', async (_n, answerBody, shown) => {
    page = await mountPage(VisitorsView, { path: '/app/visitors', routes: listRoutes })
    page.http.on('POST', '/agent/visitors/1/block', { status: 500, body: answerBody })
    const loads = page.http.count('GET', '/agent/visitors')
    $('.visitor-row .v-block')!.click()
    await answer(true, 'spam')
    await answer(true)
    expect(errorToasts()).toEqual([shown])
    expect(page.http.count('GET', '/agent/visitors')).toBe(loads)
  })

  it.each([
    ['delete', 0],
    [' DELETE', 0],
    ['DELETE ', 0],
    ['DELETE', 1],
  ])('the erase prompt answered %j sends %i requests', async (typed, n) => {
    page = await mountPage(VisitorsView, { path: '/app/visitors', storage: { role: '1' }, routes: listRoutes })
    $('.visitor-row .v-purge')!.click()
    expect(await answer(true, typed)).toContain('V1')
    const posts = page.http.requests.filter((r) => r.method === 'POST')
    expect(posts.map((r) => r.data)).toEqual(n ? [{ confirm: 'DELETE' }] : [])
    expect(toasts.map((t) => t.text)).toEqual(n ? ['Personal data erased'] : [])
  })

  it('a failed load shows the error and no stale rows, without a toast', async () => {
    page = await mountPage(VisitorsView, { path: '/app/visitors', routes: listRoutes })
    page.http.on('GET', '/agent/visitors', { status: 500, body: { message: 'down' } })
    await setValue('.f-channel', '1')
    expect($$('.visitor-row')).toHaveLength(0)
    expect($('.empty-row .empty-msg')?.textContent).toBe('down')
    expect(errorToasts()).toEqual([])
  })
})

function profileRoutes(v: Record<string, unknown>) {
  return (http: FakeHttp) =>
    http
      .on('GET', '/agent/visitors/1', () => ({ body: visitor(1, v) }))
      .on('GET', '/agent/visitors/1/conversations', {
        body: { items: [{ id: 4, display_id: 104, last_message_preview: 'x'.repeat(50), round: 3, status: 4, last_activity_at: null }] },
      })
      .on('GET', '/agent/visitors/1/tickets', { body: { items: [] } })
      .on('PUT', '/agent/visitors/1', { body: {} })
}

describe('visitor profile', () => {
  it('shows masked contacts, the device, and a conversation of status 4 as resolved in the cs-4 colour', async () => {
    page = await mountPage(VisitorDetailView, { path: '/app/visitors/1', pattern: '/app/visitors/:id', routes: profileRoutes({}) })
    expect($('.vd-phone')?.textContent).toBe('138****5678')
    expect($('.vd-email')?.textContent).toBe('a***@example.com')
    const badge = $('.conv-row .badge')!
    expect(badge.textContent).toBe('Resolved')
    expect(badge.classList.contains('cs-4')).toBe(true)
    expect($('.conv-row td')?.textContent).toBe('#104 ' + 'x'.repeat(40))
    expect($('.tickets .empty')?.textContent).toBe('No related tickets')
  })

  it.each<[string, Record<string, unknown>, string | null, unknown]>([
    ['an empty answer clears a stored phone', {}, '', { phone: '' }],
    ['an empty answer for no phone sends nothing', { phone: '' }, '', null],
    ['the stored value sends nothing', {}, '13812345678', null],
    ['cancel sends nothing', {}, null, null],
    ['a new phone is sent trimmed', {}, ' 139 ', { phone: '139' }],
  ])('phone prompt: %s', async (_n, v, typed, sent) => {
    page = await mountPage(VisitorDetailView, { path: '/app/visitors/1', pattern: '/app/visitors/:id', routes: profileRoutes(v) })
    $('.edit-phone')!.click()
    await idle()
    expect(dialog.value?.request.defaultValue).toBe(v.phone ?? '13812345678')
    await answer(typed !== null, typed ?? undefined)
    const puts = page.http.requests.filter((r) => r.method === 'PUT').map((r) => r.data)
    expect(puts).toEqual(sent ? [sent] : [])
  })

  it('a failed unblock on the profile shows the network text when the server says nothing', async () => {
    page = await mountPage(VisitorDetailView, {
      path: '/app/visitors/1',
      pattern: '/app/visitors/:id',
      routes: (http) => {
        profileRoutes({ blocked: true, blocked_reason: '' })(http)
        http.on('POST', '/agent/visitors/1/unblock', { network: true })
      },
    })
    expect($('.vd-unblock')?.textContent?.trim()).toBe('Unblock (no reason given)')
    await click('.vd-unblock')
    expect(errorToasts()).toEqual(['Network problem — please try again in a moment'])
  })
})
