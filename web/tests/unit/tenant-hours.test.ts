// Business hours and offline messages: slot texts read or refused, the stored
// week read into the form, a save refused (and the day named) while an open
// day's text does not read, saving gated on the read, and the messages page.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { hoursBody, hoursDefaults, hoursFromSettings, parseSlots } from '@/api/hours'
import HoursView from '@/views/merchant/HoursView.vue'
import LeavesView from '@/views/merchant/LeavesView.vue'
import { toasts } from '@/ui/host'
import { $, $$, cleanup, click, errorToasts, mountPage, setValue, type Page } from './page-harness'

const saved: { name: string; size: number }[] = []
vi.mock('@/shell', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/shell')>()),
  saveFile: async (data: Blob, name: string) => {
    saved.push({ name, size: data.size })
  },
}))

let page: Page | undefined
afterEach(() => {
  cleanup(page)
  page = undefined
  saved.splice(0)
})

describe('slot texts', () => {
  it.each([
    ['09:00-18:00', [['09:00', '18:00']], []],
    ['09:00-12:00,13:30-18:00, ', [['09:00', '12:00'], ['13:30', '18:00']], []],
    [' 08:30-12:00 ,, 14:00-17:00', [['08:30', '12:00'], ['14:00', '17:00']], []],
    ['', [], []],
    ['9:00-18:00', [], ['9:00-18:00']],
    ['09:00 - 18:00', [], ['09:00 - 18:00']],
    ['09:00-12:00, 1330-1800', [['09:00', '12:00']], ['1330-1800']],
    ['09:00-18:00x', [], ['09:00-18:00x']],
    ['09:00–18:00', [], ['09:00–18:00']],
  ])('%j: slots %j, refused %j', (text, slots, bad) => {
    const r = parseSlots(text)
    expect(r.slots.map((s) => [s.start, s.end])).toEqual(slots)
    expect(r.bad).toEqual(bad)
  })
})

describe('the stored week and the save body', () => {
  it.each([
    ['nothing stored', undefined, hoursDefaults().days],
    [
      'a five-day week leaves the weekend at its defaults',
      { weekly: [[], [{ start: '08:30', end: '12:00' }], ['10:00-11:00', '12:00-13:00'], [], []] },
      [
        { open: false, text: '' },
        { open: true, text: '08:30-12:00' },
        { open: true, text: '10:00-11:00, 12:00-13:00' },
        { open: false, text: '' },
        { open: false, text: '' },
        { open: false, text: '' },
        { open: false, text: '' },
      ],
    ],
    ['JSON text', '{"weekly":[[{"start":"07:00","end":"08:00"}]]}', [{ open: true, text: '07:00-08:00' }, ...hoursDefaults().days.slice(1)]],
  ])('%s', (_what, stored, days) => {
    expect(hoursFromSettings({ business_hours: stored }).days).toEqual(days)
  })

  it('a stored time zone is shown, else Asia/Shanghai; unreadable text fails the read', () => {
    expect(hoursFromSettings({ timezone: 'Europe/Paris' }).timezone).toBe('Europe/Paris')
    expect(hoursFromSettings({}).timezone).toBe('Asia/Shanghai')
    expect(() => hoursFromSettings({ business_hours: '{"weekly":' })).toThrow()
  })

  it('closed days and empty open days send empty lists; empty holidays are dropped', () => {
    const form = hoursDefaults()
    form.enabled = true
    form.days[0] = { open: false, text: 'garbage' }
    form.days[1] = { open: true, text: '' }
    form.holidays = ['2025-10-01', '', '2025-10-02']
    const { body, bad } = hoursBody(form)
    expect(bad).toEqual([])
    expect(body).toEqual({
      enabled: true,
      weekly: [[], [], [{ start: '09:00', end: '18:00' }], [{ start: '09:00', end: '18:00' }], [{ start: '09:00', end: '18:00' }], [], []],
      holidays: ['2025-10-01', '2025-10-02'],
    })
  })
})

async function openHours(settings: unknown) {
  page = await mountPage(HoursView, {
    path: '/merchant/hours',
    routes: (http) => http.on('GET', '/admin/settings', settings as { body: unknown }).on('PUT', '/admin/business-hours', { body: {} }),
  })
  return page
}
const hourPuts = (p: Page) => p.http.requests.filter((r) => r.method === 'PUT').map((r) => r.data)

describe('HoursView', () => {
  it('a slot in another form refuses the save, names the day and marks it; fixed, the week is stored', async () => {
    const p = await openHours({ body: { name: 'Acme', timezone: 'Asia/Tokyo', business_hours: { enabled: true } } })
    expect($('.hr-tz')!.textContent).toContain('merchant time zone Asia/Tokyo')
    await setValue('.hr-day[data-day="1"] .hr-slots', '9:00-18:00')
    await click('.hr-save')
    expect(hourPuts(p)).toEqual([])
    expect(errorToasts()).toEqual(['Tuesday: “9:00-18:00” is not in the form HH:MM-HH:MM — nothing was saved'])
    expect($('.hr-day[data-day="1"]')!.classList.contains('bad')).toBe(true)
    expect($('.hr-day[data-day="1"] .hr-slots')!.getAttribute('aria-invalid')).toBe('true')
    expect($('.hr-bad')!.textContent).toContain('Tuesday')

    await setValue('.hr-day[data-day="1"] .hr-slots', '09:00-12:00,13:30-18:00, ')
    expect($('.hr-day.bad')).toBeNull()
    await click('.hr-save')
    expect(hourPuts(p)).toHaveLength(1)
    expect((hourPuts(p)[0] as { weekly: unknown[] }).weekly[1]).toEqual([
      { start: '09:00', end: '12:00' },
      { start: '13:30', end: '18:00' },
    ])
    expect(toasts.at(-1)!.text).toBe('Saved')
  })

  it('a closed day is not checked; the switch and holidays go out', async () => {
    const p = await openHours({ body: { name: 'Acme' } })
    await setValue('.hr-day[data-day="0"] .hr-slots', 'whatever')
    await click('.hr-day[data-day="0"] .hr-open')
    expect(($('.hr-day[data-day="0"] .hr-slots') as HTMLInputElement).disabled).toBe(true)
    await click('.hr-add-holiday')
    await setValue('.hr-holiday input', '2025-12-25')
    await click('.hr-add-holiday')
    await click('.hr-save')
    expect(hourPuts(p)[0]).toMatchObject({ enabled: false, holidays: ['2025-12-25'] })
    expect((hourPuts(p)[0] as { weekly: unknown[] }).weekly[0]).toEqual([])
  })

  it.each([
    ['a server error', { status: 500, body: { message: 'Busy' } }, 'Busy'],
    ['hours the page cannot read', { body: { name: 'Acme', business_hours: '{"enabled":' } }, 'cannot be read'],
  ])('%s: the error shows and saving stays off until a read succeeds', async (_what, failed, text) => {
    const p = await openHours(failed)
    expect($('.hr-load-error')!.textContent).toContain(text)
    expect(($('.hr-save') as HTMLButtonElement).disabled).toBe(true)
    await click('.hr-save')
    expect(hourPuts(p)).toEqual([])
    p.http.on('GET', '/admin/settings', { body: { name: 'Acme', business_hours: { enabled: true, weekly: [[]] } } })
    await click('.hr-load-error button')
    expect($('.hr-load-error')).toBeNull()
    expect(($('#hr-enabled') as HTMLInputElement).checked).toBe(true)
    await click('.hr-save')
    expect(hourPuts(p)).toHaveLength(1)
  })
})

// ---- offline messages ----

const row = (id: number, handled: boolean) => ({ id, contact: `c${id}`, content: `line 1\nline 2`, handled, created_at: '2025-01-02T03:04:05Z', visitor_seq: id })

async function openLeaves(total = 2) {
  page = await mountPage(LeavesView, {
    path: '/merchant/leaves',
    routes: (http) => http.on('GET', '/admin/leave-messages', { body: { items: [row(1, false), row(2, true)], total } }),
  })
  return page
}

describe('LeavesView', () => {
  it.each([
    [0, 1],
    [20, 1],
    [41, 3],
  ])('total %i shows %i page links', async (total, links) => {
    await openLeaves(total)
    expect($$('.pg-link')).toHaveLength(links)
    expect($('.pg-total')!.textContent).toBe(`${total} in total`)
  })

  it('the filter sends handled and goes to page 1; a page link sends the page', async () => {
    const p = await openLeaves(41)
    await click('.pg-link[data-page="3"]')
    await setValue('.lv-filter', 'false')
    await setValue('.lv-filter', '')
    expect(p.http.requests.map((r) => r.params)).toEqual([{ page: 1 }, { page: 3 }, { page: 1, handled: 'false' }, { page: 1 }])
  })

  it('marking handled flips the row in place without reading again; a refusal keeps it', async () => {
    const p = await openLeaves()
    p.http.on('PUT', '/admin/leave-messages/1/handled', { body: {} })
    await click('.lv-row[data-id="1"] .lv-flip')
    expect(p.http.requests.at(-1)!.data).toEqual({ handled: true })
    expect($('.lv-row[data-id="1"] .lv-badge')!.dataset.handled).toBe('1')
    expect($('.lv-row[data-id="1"] .lv-flip')!.textContent!.trim()).toBe('Mark pending')
    expect(p.http.count('GET', '/admin/leave-messages')).toBe(1)
    p.http.on('PUT', '/admin/leave-messages/2/handled', { status: 500, body: { message: 'Nope' } })
    await click('.lv-row[data-id="2"] .lv-flip')
    expect(errorToasts()).toEqual(['Nope'])
    expect($('.lv-row[data-id="2"] .lv-badge')!.dataset.handled).toBe('1')
  })

  it('a failed read says why, with an error toast and in the table, and shows none of the old rows', async () => {
    const p = await openLeaves(41)
    p.http.on('GET', '/admin/leave-messages', { status: 500, body: { message: 'Down' } })
    await setValue('.lv-filter', 'false')
    expect(errorToasts()).toEqual(['Down'])
    expect($$('.lv-row')).toHaveLength(0)
    expect($('.empty-row[data-error] .empty-msg')?.textContent).toBe('Down')
  })

  it('export reads every message as a file (no filter) and saves it under the catalogue name', async () => {
    const p = await openLeaves()
    await setValue('.lv-filter', 'true')
    p.http.on('GET', '/admin/export', { body: 'ID,Contact\n1,a\n' })
    await click('.lv-export')
    const req = p.http.requests.find((r) => r.url === '/admin/export')!
    expect(req.params).toEqual({ kind: 'leave_messages' })
    expect(req.responseType).toBe('blob')
    expect(saved.map((s) => s.name)).toEqual(['leave-messages.csv'])
    p.http.on('GET', '/admin/export', { status: 403, body: { message: 'Not allowed' } })
    await click('.lv-export')
    expect(errorToasts()).toEqual(['Not allowed'])
    expect(saved).toHaveLength(1)
  })
})
