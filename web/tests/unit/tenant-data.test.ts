// The data and system page: export file names and size texts, receivers of
// notifications, stored notification settings over their defaults, the
// following of running exports (one re-read at most, ended with the page),
// and the tabs against the fake REST client — open API keys (a plain key
// shown once, rows changed in place), webhooks and deliveries, exports,
// erasure, notifications (saving gated on a read) and the send log.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import type { DataExportJob } from '@/api/data'
import { setLang } from '@/i18n'
import { toasts } from '@/ui/host'
import { exportFileName, followJobs, readNotifySettings, receiverKind, sizeText } from '@/views/merchant/data/rules'
import DataView from '@/views/merchant/DataView.vue'
import { $, $$, answer, cells, click, cleanup, errorToasts, idle, mountPage, setValue, texts, type Page } from './page-harness'

const downloads = vi.hoisted(() => [] as { path: string; name: string; params?: unknown }[])
vi.mock('@/kit/download', () => ({
  downloadFile: async (path: string, name: string, o: { params?: unknown } = {}) => {
    downloads.push({ path, name, params: o.params })
    return true
  },
}))

beforeAll(() => setLang('en'))

describe('export file names', () => {
  const now = Date.parse('2024-05-01T10:00:00Z')
  it.each([
    ['messages', 'ru', 'soobscheniya-2024-05-01.csv'],
    ['messages', 'xx', 'messages-2024-05-01.csv'],
    ['conversations', '', '会话记录-2024-05-01.csv'],
    ['leave_messages', 'en', 'leave-messages-2024-05-01.csv'],
    ['leave_messages', 'ar', 'الرسائل-2024-05-01.csv'],
    ['tickets', 'zh-TW', '工單記錄-2024-05-01.csv'],
  ] as const)('%s in "%s" is saved as %s', (kind, lang, want) => expect(exportFileName(kind, lang, now)).toBe(want))

  it('just after midnight east of UTC the file carries the UTC date, the day before', () => {
    expect(exportFileName('tickets', 'en', Date.parse('2024-05-02T00:30:00+08:00'))).toBe('tickets-2024-05-01.csv')
  })
})

describe('size texts', () => {
  it.each([
    [0, '0 B'],
    [undefined, '0 B'],
    [512, '512.0 B'],
    [1536, '1.5 KB'],
    [1_048_576, '1.0 MB'],
    [1023 * 1024, '1023.0 KB'],
    [2048 * 1024 ** 3, '2048.0 GB'],
  ])('%j bytes show as %s', (b, want) => expect(sizeText(b)).toBe(want))
})

describe('receivers', () => {
  it.each([
    ['13800000001', 'phone'],
    ['19912345678', 'phone'],
    ['+8613800000001', null],
    ['1380000000', null],
    ['23800000001', null],
    ['138000000012', null],
    ['ann@example.com', 'email'],
    ['a.b@c.d.e', 'email'],
    ['ann@example', null],
    ['ann@@example.com', null],
    ['ann @example.com', null],
    ['@example.com', null],
    ['ann@.com', null],
    ['garbage', null],
  ])('"%s" is %s', (text, want) => expect(receiverKind(text)).toBe(want))
})

describe('stored notification settings', () => {
  const off = { sms: false, email: false }
  const events = (over: Record<string, unknown> = {}) => ({
    queue_backlog: off,
    ticket_due: off,
    plan_expiry: off,
    credits_low: off,
    bad_ratings: off,
    follow_due: off,
    ...over,
  })
  it.each([
    ['nothing stored', undefined, { receivers: { phones: [], emails: [] }, credits_low_threshold: 100, bad_ratings_count: 3, events: events() }],
    [
      'zero counts and an unknown event',
      { credits_low_threshold: 0, bad_ratings_count: 0, events: { legacy: { sms: true }, ticket_due: { email: true } } },
      { receivers: { phones: [], emails: [] }, credits_low_threshold: 100, bad_ratings_count: 3, events: events({ ticket_due: { sms: false, email: true } }) },
    ],
    [
      'lists and counts kept, members the page does not know too',
      { receivers: { phones: ['13800000001'], emails: ['a@b.c', 7] }, credits_low_threshold: 50, bad_ratings_count: '5', quiet_hours: [22, 7] },
      { receivers: { phones: ['13800000001'], emails: ['a@b.c'] }, credits_low_threshold: 50, bad_ratings_count: 5, quiet_hours: [22, 7], events: events() },
    ],
    ['a broken record', 'nonsense', { receivers: { phones: [], emails: [] }, credits_low_threshold: 100, bad_ratings_count: 3, events: events() }],
  ])('%s', (_w, stored, want) => expect(readNotifySettings(stored)).toEqual(want))
})

describe('following running exports', () => {
  const running: DataExportJob = { id: 1, status: 0, error: '', created_at: '' }
  const done: DataExportJob = { ...running, status: 1 }
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  /** A list whose reads answer from `answers` in turn (the last one repeats); `reads` counts them. */
  function list(...answers: (DataExportJob[] | Error)[]) {
    let reads = 0
    const jobs = followJobs(async () => {
      const a = answers[Math.min(reads++, answers.length - 1)]
      if (a instanceof Error) throw a
      return a
    })
    return { jobs, reads: () => reads }
  }
  const tick = async (ms: number) => {
    await vi.advanceTimersByTimeAsync(ms)
  }

  it.each([
    ['no running job: no re-read', [[done]], 1, false],
    ['a running job is read again every 3 s until it is done', [[running], [running], [done]], 3, false],
    ['a failed read ends the following', [[running], new Error('down')], 2, false],
    ['a job still running keeps one re-read waiting', [[running]], 4, true],
  ] as const)('%s', async (_w, answers, readsAfter10s, pendingAfter) => {
    const l = list(...(answers as unknown as (DataExportJob[] | Error)[]))
    await l.jobs.refresh()
    await tick(10_000)
    expect(l.reads()).toBe(readsAfter10s)
    expect(l.jobs.pending()).toBe(pendingAfter)
    l.jobs.stop()
  })

  it('reading again while a re-read waits leaves one waiting, not two', async () => {
    const l = list([running])
    await l.jobs.refresh()
    await tick(1000)
    await l.jobs.refresh()
    await l.jobs.refresh()
    expect(l.reads()).toBe(3)
    await tick(3000)
    expect(l.reads()).toBe(4)
    l.jobs.stop()
  })

  it('stopping cancels the waiting re-read and drops an answer on its way', async () => {
    let release: (v: DataExportJob[]) => void = () => {}
    let reads = 0
    const jobs = followJobs(() => {
      reads++
      return reads === 1 ? Promise.resolve([running]) : new Promise<DataExportJob[]>((r) => (release = r))
    })
    await jobs.refresh()
    jobs.stop()
    await tick(10_000)
    expect(reads).toBe(1)
    expect(jobs.pending()).toBe(false)

    const again = followJobs(() => {
      reads++
      return new Promise<DataExportJob[]>((r) => (release = r))
    })
    const first = again.refresh()
    again.stop()
    release([running])
    await first
    expect(again.jobs.value).toEqual([])
    expect(again.pending()).toBe(false)
  })
})

// ---- the page ----

let page: Page | undefined
afterEach(() => {
  cleanup(page)
  page = undefined
  downloads.length = 0
  vi.useRealTimers()
})

const tab = (id: string) => click(`.dv-tab[data-tab="${id}"]`)
const count = (method: string, path: string) => page!.http.count(method, path)
const pressEnter = async (sel: string) => {
  const el = $(sel)!
  el.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
  el.dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter', bubbles: true }))
  await idle()
}

const KEYS = [
  { id: 1, name: 'ERP', hint: 'ak_3f9c…a1b2', scope: 'write', enabled: true, last_used_at: null },
  { id: 2, name: 'Old', hint: 'ak_0000…ffff', scope: 'read', enabled: false, last_used_at: null },
]
const HOOK = { id: 5, url: 'https://crm.example.com/hook', secret: 's3cret', events: ['message.created'], enabled: true }

async function openData(routes: (http: Page['http']) => void = () => {}) {
  page = await mountPage(DataView, {
    path: '/merchant/data',
    storage: { role: '1', lang: 'ru' },
    routes: (http) => {
      http
        .on('GET', '/admin/data-export', { body: { items: [] } })
        .on('GET', '/admin/api-keys', { body: { items: KEYS.map((k) => ({ ...k })) } })
        .on('GET', '/admin/webhooks', { body: { items: [{ ...HOOK }] } })
        .on('GET', '/admin/webhooks/5/deliveries', {
          body: {
            items: [
              { id: 9, event: 'message.created', status: 0, attempts: 2, last_error: 'HTTP 502', created_at: '2024-05-01T00:00:00Z' },
              { id: 8, event: 'message.created', status: 1, attempts: 1, last_error: '', created_at: '2024-05-01T00:00:00Z' },
            ],
          },
        })
      routes(http)
    },
  })
  return page
}

describe('open API keys', () => {
  it('a name of blanks generates nothing; a key is shown once, kept across tabs, gone with the page', async () => {
    const { http } = await openData((h) => h.on('POST', '/admin/api-keys', { body: { id: 3, api_key: 'ak_plainsecret' } }))
    await tab('api')
    expect(cells('.ak-row')).toEqual(['ERP ak_3f9c…a1b2 Read and write Enabled - RevokeDelete', 'Old ak_0000…ffff Read only Revoked - EnableDelete'])
    await setValue('.ak-name', '   ')
    await click('.ak-generate')
    expect(count('POST', '/admin/api-keys')).toBe(0)

    await setValue('.ak-name', '  CRM sync ')
    await setValue('.ak-scope', 'write')
    await pressEnter('.ak-name')
    expect(http.requests.find((r) => r.method === 'POST')!.data).toEqual({ name: 'CRM sync', scope: 'write' })
    expect(texts('.ak-plain')).toEqual(['ak_plainsecret'])
    expect(($('.ak-name') as HTMLInputElement).value).toBe('')
    expect(count('GET', '/admin/api-keys')).toBe(2)
    // the list shows only hints
    expect(document.body.querySelector('.tbl')!.textContent).not.toContain('ak_plainsecret')
    expect(localStorage.getItem('ak_plainsecret')).toBeNull()
    expect(JSON.stringify({ ...localStorage })).not.toContain('ak_plainsecret')

    await tab('webhook')
    await tab('api')
    expect(texts('.ak-plain')).toEqual(['ak_plainsecret'])

    page!.wrapper.unmount()
    await openData()
    await tab('api')
    expect($('.ak-plain')).toBeNull()
  })

  it('revoking and re-enabling change the row in place; delete asks first', async () => {
    await openData((h) =>
      h
        .on('POST', '/admin/api-keys/1/revoke', { body: {} })
        .on('POST', '/admin/api-keys/2/enable', { body: {} })
        .on('DELETE', '/admin/api-keys/2', { body: {} }),
    )
    await tab('api')
    const reads = count('GET', '/admin/api-keys')
    $('.ak-row[data-id="1"] [data-act="revoke"]')!.click()
    expect(await answer(true)).toBe('Revoke key “ERP”? Integrations using it stop immediately; you can re-enable it later.')
    expect($('.ak-row[data-id="1"]')!.classList.contains('revoked')).toBe(true)
    expect($('.ak-row[data-id="1"] [data-act="enable"]')).not.toBeNull()

    await click('.ak-row[data-id="2"] [data-act="enable"]')
    expect($('.ak-row[data-id="2"]')!.dataset.enabled).toBe('1')

    $('.ak-row[data-id="2"] [data-act="delete"]')!.click()
    await answer(false)
    expect($$('.ak-row')).toHaveLength(2)
    $('.ak-row[data-id="2"] [data-act="delete"]')!.click()
    await answer(true)
    expect($$('.ak-row').map((r) => r.dataset.id)).toEqual(['1'])
    expect(count('GET', '/admin/api-keys')).toBe(reads)
  })

  it('a failed generation shows the error and no key', async () => {
    await openData((h) => h.on('POST', '/admin/api-keys', { status: 400, body: { message: 'Too many keys' } }))
    await tab('api')
    await setValue('.ak-name', 'X')
    await click('.ak-generate')
    expect(errorToasts()).toEqual(['Too many keys'])
    expect($('.ak-plain')).toBeNull()
    expect(($('.ak-name') as HTMLInputElement).value).toBe('X')
  })
})

describe('webhooks', () => {
  it('needs a URL and a secret; blanks pass to the server; a new webhook sends no enabled flag', async () => {
    const { http } = await openData((h) => h.on('POST', '/admin/webhooks', { body: { id: 6 } }))
    await tab('webhook')
    expect(cells('.wh-row')).toEqual(['https://crm.example.com/hook message.created Enabled EditDeliveriesDelete'])
    await click('.wh-add')
    await setValue('#wh-url', 'https://x.test/h')
    await click('.wh-save')
    expect(errorToasts()).toEqual(['The URL and secret are both required'])
    expect($('[data-modal="webhook-form"]')).not.toBeNull()
    expect(count('POST', '/admin/webhooks')).toBe(0)

    await setValue('#wh-secret', '  ')
    await click('.wh-save')
    expect(http.requests.find((r) => r.method === 'POST')!.data).toEqual({ url: 'https://x.test/h', secret: '  ', events: [] })
    expect($('[data-modal="webhook-form"]')).toBeNull()
    expect(count('GET', '/admin/webhooks')).toBe(2)
  })

  it('editing fills the masked secret and sends everything; a failure keeps the dialog', async () => {
    const { http } = await openData((h) => h.on('PUT', '/admin/webhooks/5', { status: 400, body: { message: 'Bad URL' } }))
    await tab('webhook')
    await click('.wh-row [data-act="edit"]')
    const secret = $('#wh-secret') as HTMLInputElement
    expect([secret.type, secret.value]).toEqual(['password', 's3cret'])
    await setValue('.wh-event[value="deal.won"]', true)
    await setValue('.wh-enabled', false)
    await click('.wh-save')
    expect(http.requests.find((r) => r.method === 'PUT')!.data).toEqual({
      url: 'https://crm.example.com/hook',
      secret: 's3cret',
      events: ['message.created', 'deal.won'],
      enabled: false,
    })
    expect(errorToasts()).toEqual(['Bad URL'])
    expect($('[data-modal="webhook-form"]')).not.toBeNull()
  })

  it('deliveries: resend for those not delivered; choosing the tab again hides the panel', async () => {
    await openData((h) => h.on('POST', '/admin/webhook-deliveries/9/redeliver', { body: { message: 'Sent again' } }))
    await tab('webhook')
    await click('.wh-row [data-act="deliveries"]')
    expect(texts('.wh-deliveries h3')).toEqual(['Deliveries for https://crm.example.com/hook'])
    expect($$('.wd-row').map((r) => !!r.querySelector('.wd-redeliver'))).toEqual([true, false])
    await click('.wd-redeliver')
    expect(toasts.map((t) => [t.type, t.text])).toEqual([['success', 'Sent again']])
    expect(count('GET', '/admin/webhooks/5/deliveries')).toBe(2)

    await tab('webhook')
    expect($('.wh-deliveries')).toBeNull()
    expect(count('GET', '/admin/webhooks')).toBe(2)
  })
})

describe('exports', () => {
  it('a CSV export is read with the token and saved under the word of the stored language', async () => {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(new Date('2024-05-01T10:00:00Z'))
    await openData()
    localStorage.setItem('lang', 'ru')
    await click('.ex-row[data-kind="messages"] .ex-csv')
    expect(downloads).toEqual([{ path: '/admin/export', name: 'soobscheniya-2024-05-01.csv', params: { kind: 'messages' } }])
  })

  it('a running job is followed every 3 s until done; tab changes start no second following; leaving ends it', async () => {
    // done at first, so nothing waits on a real timer before the fake ones are in place
    let state = 1
    await openData((h) =>
      h
        .on('GET', '/admin/data-export', () => ({ body: { items: [{ id: 7, status: state, error: '', created_at: '2024-05-01T00:00:00Z' }] } }))
        .on('POST', '/admin/data-export', { body: { id: 7 } }),
    )
    // Only the page's timers are faked; a step lets promises and zero-delay timers run.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const step = (ms = 0) => vi.advanceTimersByTimeAsync(ms)
    const press = async (sel: string) => {
      $(sel)!.click()
      await step()
      await step()
    }
    const jobReads = () => count('GET', '/admin/data-export')
    expect(jobReads()).toBe(1)
    state = 0
    await press('.dv-tab[data-tab="logs"]')
    await press('.dv-tab[data-tab="export"]')
    expect(jobReads()).toBe(2)
    // away and back while a re-read waits: read now, still one re-read waiting
    await step(1000)
    await press('.dv-tab[data-tab="logs"]')
    await press('.dv-tab[data-tab="export"]')
    expect(jobReads()).toBe(3)
    await step(3000)
    expect(jobReads()).toBe(4)
    await step(3000)
    expect(jobReads()).toBe(5)
    state = 1
    await step(3000)
    expect(jobReads()).toBe(6)
    expect($('.dx-row')!.dataset.status).toBe('1')
    await step(9000)
    expect(jobReads()).toBe(6)

    await press('.dx-download')
    expect(downloads.at(-1)).toEqual({ path: '/admin/data-export/7/download', name: 'export_7.zip', params: undefined })

    state = 0
    await press('.dx-start')
    expect(toasts.map((t) => t.text)).toContain("Export started. You'll get a notification when it's ready.")
    expect(jobReads()).toBe(7)
    const { http, wrapper } = page!
    wrapper.unmount()
    page = undefined
    await step(30_000)
    expect(http.count('GET', '/admin/data-export')).toBe(7)
  })

  it('a failed start shows the error and reads nothing', async () => {
    await openData((h) => h.on('POST', '/admin/data-export', { status: 409, body: { message: 'An export is already running.' } }))
    await click('.dx-start')
    expect(errorToasts()).toEqual(['An export is already running.'])
    expect(count('GET', '/admin/data-export')).toBe(1)
  })
})

describe('erasure', () => {
  it.each([
    ['delete', 0],
    [' DELETE', 0],
    ['DELETE ', 0],
    ['DELETE', 1],
  ])('typing "%s" sends %i request', async (typed, sent) => {
    const { http } = await openData((h) => h.on('POST', '/admin/visitors/42/purge', { body: {} }))
    await tab('purge')
    await setValue('.pg-id', '42')
    $('.pg-purge')!.click()
    expect(await answer(true, typed)).toBe("All personal data for visitor 42 will be anonymized and this can't be undone. Type DELETE to confirm: ")
    expect(count('POST', '/admin/visitors/42/purge')).toBe(sent)
    if (sent) {
      expect(http.requests.at(-1)!.data).toEqual({ confirm: 'DELETE' })
      expect(toasts.map((t) => t.text)).toEqual(["The visitor's personal data was deleted"])
    }
    expect(($('.pg-id') as HTMLInputElement).value).toBe('42')
  })

  it('no id asks nothing', async () => {
    await openData()
    await tab('purge')
    await click('.pg-purge')
    await setValue('.pg-id', '0')
    await click('.pg-purge')
    expect(page!.http.requests.filter((r) => r.method === 'POST')).toEqual([])
    expect(toasts).toEqual([])
  })
})

describe('security log and storage', () => {
  it('the filter reads the log again with the event; a failed read shows its error and none of the old rows', async () => {
    await openData((h) =>
      h.on('GET', '/admin/security-logs', (req) => ({
        body: { items: [{ id: 1, event: req.params?.event || 'login_ok', ip: '', detail: 'd', created_at: '2024-05-01T00:00:00Z' }] },
      })),
    )
    await tab('logs')
    expect(page!.http.requests.at(-1)!.params).toEqual({ event: '' })
    await setValue('.lg-event', 'csv_export')
    expect(page!.http.requests.at(-1)!.params).toEqual({ event: 'csv_export' })
    expect(cells('.lg-row')[0]).toMatch(/^csv_export - d/)
    page!.http.on('GET', '/admin/security-logs', { status: 500, body: { message: 'Log store down' } })
    await setValue('.lg-event', 'login_fail')
    expect(cells('.lg-row')).toEqual([])
    expect($('.lg-pane .empty-row[data-error] .empty-msg')?.textContent).toBe('Log store down')
  })

  it('storage figures', async () => {
    await openData((h) => h.on('GET', '/admin/storage', { body: { file_bytes: 1_048_576, file_count: 3, message_count: 1200, conversation_count: 0 } }))
    await tab('storage')
    expect(cells('.st-pane .fig-card')).toEqual(['File storage 1.0 MB', 'Files 3', 'Messages 1,200', 'Conversations 0'])
  })
})

describe('notifications', () => {
  const STORED = {
    receivers: { phones: ['13800000001'], emails: [] },
    credits_low_threshold: 0,
    bad_ratings_count: 4,
    events: { ticket_due: { sms: true, email: true }, legacy: { sms: true } },
    quiet: true,
  }

  it('a failed read shows the error and keeps saving disabled until a read succeeds', async () => {
    let fail = true
    await openData((h) =>
      h
        .on('GET', '/admin/notify-settings', () => (fail ? { status: 500, body: { message: 'Server busy' } } : { body: { notify_settings: STORED, sms_balance: 3, email_available: true } }))
        .on('PUT', '/admin/notify-settings', { body: {} }),
    )
    await tab('notify')
    expect(texts('.nf-load-error span')).toEqual(["Couldn't load: Server busy"])
    expect(($('.nf-save') as HTMLButtonElement).disabled).toBe(true)
    await click('.nf-save')
    expect(count('PUT', '/admin/notify-settings')).toBe(0)
    fail = false
    await click('.nf-load-error .btn')
    expect($('.nf-load-error')).toBeNull()
    expect(($('.nf-save') as HTMLButtonElement).disabled).toBe(false)
  })

  it('loads over the defaults, adds receivers, and saves the whole settings', async () => {
    const { http } = await openData((h) =>
      h
        .on('GET', '/admin/notify-settings', { body: { notify_settings: STORED, sms_balance: 3, email_available: true } })
        .on('PUT', '/admin/notify-settings', { body: {} }),
    )
    await tab('notify')
    expect($('.nf-exhausted')).toBeNull()
    expect(($('.nf-threshold') as HTMLInputElement).value).toBe('100')
    await setValue('.nf-receiver', ' 13800000001 ')
    await pressEnter('.nf-receiver')
    await setValue('.nf-receiver', 'ops@example.com')
    await pressEnter('.nf-receiver')
    await setValue('.nf-receiver', '+8613800000002')
    await pressEnter('.nf-receiver')
    expect(errorToasts()).toEqual(['Enter a valid phone number or email address'])
    expect(($('.nf-receiver') as HTMLInputElement).value).toBe('+8613800000002')
    expect(texts('.nf-chip span')).toEqual(['13800000001', '13800000001', 'ops@example.com'])
    await click('.nf-chip .x')
    await setValue('.nf-row[data-event="follow_due"] .nf-sms', true)
    await click('.nf-save')
    expect(http.requests.find((r) => r.method === 'PUT')!.data).toEqual({
      receivers: { phones: ['13800000001'], emails: ['ops@example.com'] },
      credits_low_threshold: 100,
      bad_ratings_count: 4,
      quiet: true,
      events: {
        queue_backlog: { sms: false, email: false },
        ticket_due: { sms: true, email: true },
        plan_expiry: { sms: false, email: false },
        credits_low: { sms: false, email: false },
        bad_ratings: { sms: false, email: false },
        follow_due: { sms: true, email: false },
      },
    })
    expect(toasts.at(-1)!.text).toBe('Saved')
  })

  it('without e-mail the boxes are locked and their stored values saved unchanged; no balance shows the bar', async () => {
    const { http } = await openData((h) =>
      h.on('GET', '/admin/notify-settings', { body: { notify_settings: STORED, email_available: false } }).on('PUT', '/admin/notify-settings', { body: {} }),
    )
    await tab('notify')
    expect($('.nf-exhausted')).not.toBeNull()
    expect(texts('.nf-balance')).toEqual(['0'])
    const box = $('.nf-row[data-event="ticket_due"] .nf-email') as HTMLInputElement
    expect([box.disabled, box.checked, box.title]).toEqual([true, true, "The platform hasn't enabled the email channel"])
    expect(texts('.dedup')[0]).toContain("the platform hasn't enabled email")
    await click('.nf-save')
    const sent = http.requests.find((r) => r.method === 'PUT')!.data as { events: Record<string, unknown> }
    expect(sent.events.ticket_due).toEqual({ sms: true, email: true })
  })

  it('a count that is no whole number of at least 1 is refused before sending', async () => {
    await openData((h) => h.on('GET', '/admin/notify-settings', { body: { sms_balance: 5 } }).on('PUT', '/admin/notify-settings', { body: {} }))
    await tab('notify')
    await setValue('.nf-bad', '')
    await click('.nf-save')
    expect(errorToasts()).toEqual(['Enter a whole number of at least 1'])
    expect(count('PUT', '/admin/notify-settings')).toBe(0)
  })

  it('a failed save keeps the form', async () => {
    await openData((h) =>
      h.on('GET', '/admin/notify-settings', { body: { notify_settings: STORED } }).on('PUT', '/admin/notify-settings', { status: 400, body: { message: 'Bad recipient' } }),
    )
    await tab('notify')
    await setValue('.nf-bad', '9')
    await click('.nf-save')
    expect(errorToasts()).toEqual(['Bad recipient'])
    expect(($('.nf-bad') as HTMLInputElement).value).toBe('9')
  })
})

describe('notification send log', () => {
  const SENDS = [
    { id: 1, event: 'queue_backlog', via: 1, receiver: '13800000001', summary: 'Backlog', status: 0, error: '', created_at: '2024-05-01T00:00:00Z' },
    { id: 2, event: 'ticket_due', via: 2, receiver: 'a@b.c', summary: 'Due', status: 1, error: 'Mailbox full', created_at: '2024-05-01T00:00:00Z' },
    { id: 3, event: 'weekly', via: 1, receiver: '13800000001', summary: 'W', status: 2, error: '', created_at: '2024-05-01T00:00:00Z' },
  ]
  it('filters in the page at once, reads again on each change, and shows results', async () => {
    const { http } = await openData((h) => h.on('GET', '/admin/notify-sends', { body: { items: SENDS } }))
    await tab('notifylog')
    expect($$('.nl-row td:nth-child(2)').map((t) => t.textContent)).toEqual(['Queue backlog', 'Ticket due', 'weekly'])
    expect($$('.nl-row td:last-child').map((t) => t.textContent!.trim())).toEqual(['Sent', 'Mailbox full', 'Failed'])
    const release = http.hold('GET', '/admin/notify-sends')
    $('.nl-via')!.querySelector<HTMLOptionElement>('option[value="1"]')!.selected = true
    $('.nl-via')!.dispatchEvent(new Event('change'))
    await idle()
    // the filter applies before the re-read answers
    expect($$('.nl-row').map((r) => r.dataset.id)).toEqual(['1', '3'])
    release({ body: { items: SENDS } })
    await setValue('.nl-event', 'ticket_due')
    expect(texts('.nl-pane .empty-row')).toEqual(['No sends yet'])
    expect(count('GET', '/admin/notify-sends')).toBe(3)
  })
})
