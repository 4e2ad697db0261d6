// The platform operations' pages mounted against a fake REST client: the
// overview, the error log, announcements (the retried "save and publish"),
// administrators, the audit log's paging and export, the release manager,
// the model pool and the reports with their two charts.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { $, $$, answer, cleanup, click, errorToasts, idle, mountPage, setValue, type Page } from './page-harness'
import { toasts } from '@/ui/host'

const saved = vi.hoisted(() => [] as { name: string; size: number }[])
vi.mock('@/shell', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/shell')>()),
  saveFile: vi.fn(async (blob: Blob, name: string) => {
    saved.push({ name, size: blob.size })
  }),
}))

const charts = vi.hoisted(() => ({ made: 0, options: [] as Record<string, unknown>[], disposed: 0 }))
vi.mock('@/ui/charts', () => ({
  echarts: {
    init: () => {
      charts.made++
      return {
        setOption: (o: Record<string, unknown>) => charts.options.push(o),
        resize: () => {},
        dispose: () => charts.disposed++,
      }
    },
  },
}))

let page: Page | undefined
afterEach(() => {
  cleanup(page)
  page = undefined
  saved.length = 0
})

const STORAGE = { platform_token: 'P', platform_name: 'Rita' }
const text = (sel: string) => $(sel)?.textContent?.trim() ?? ''
const texts = (sel: string) => $$(sel).map((e) => e.textContent?.trim() ?? '')

// The first transform of the pages is slow on a busy machine: done once, outside the tests' time limits.
beforeAll(async () => {
  await Promise.all(
    ['Overview', 'SystemErrors', 'Announcements', 'Admins', 'Audit', 'DesktopReleases', 'Models', 'Reports'].map(
      (n) => import(`@/views/platform/${n}View.vue`),
    ),
  )
})

const view = async (name: string) => (await import(`@/views/platform/${name}View.vue`)).default

describe('overview', () => {
  it('shows the figures in CNY, the suspended badge and the direct-customer label; missing figures stay empty', async () => {
    page = await mountPage(await view('Overview'), {
      path: '/platform',
      storage: STORAGE,
      routes: (http) =>
        http.on('GET', '/platform/overview', {
          body: {
            stats: { total_tenants: 1234, today_income_cents: 12345, month_income_cents: 99900, today_conversations: 5, today_ai_calls: 8 },
            recent_tenants: [
              { id: 1, name: 'Acme', created_at: '2024-05-01T08:00:00Z', reseller_name: '', status: 0 },
              { id: 2, name: 'Beta', created_at: '2024-05-02T08:00:00Z', reseller_name: 'Rex', status: 1 },
            ],
          },
        }),
    })
    expect(text('[data-card=tenants] .po-fig')).toBe('1,234')
    expect(text('[data-card=resellers] .po-fig')).toBe('')
    expect(text('[data-card=income] .po-fig')).toBe('CN¥123.45')
    expect(text('[data-card=income] .po-month')).toBe('CN¥999.00')
    expect(text('[data-card=activity] .po-fig')).toBe('5 / 8')
    expect(texts('.po-row .po-reseller')).toEqual(['Direct', 'Rex'])
    expect($$('.po-row [data-status]').map((e) => e.dataset.status)).toEqual(['ok', 'off'])
  })

  it('a failed load shows its error with a reload: the cards without figures, no empty table', async () => {
    page = await mountPage(await view('Overview'), {
      path: '/platform',
      storage: STORAGE,
      routes: (http) => http.on('GET', '/platform/overview', { status: 500, body: { message: 'down' } }),
    })
    expect(text('[data-card=tenants] .po-fig')).toBe('')
    expect($('.empty-row')).toBeNull()
    expect(text('.po-load-error span')).toBe("Couldn't load: down")
    expect(errorToasts()).toEqual([])
    page!.http.on('GET', '/platform/overview', { body: { stats: { total_tenants: 0 }, recent_tenants: [] } })
    await click('.po-load-error button')
    expect($('.po-load-error')).toBeNull()
    expect(text('[data-card=tenants] .po-fig')).toBe('0')
    expect(text('.empty-row')).toBe('No workspaces yet')
  })
})

describe('system errors', () => {
  const errors = (n: number) =>
    Array.from({ length: Math.min(n, 20) }, (_, i) => ({
      id: i + 1,
      source: 'panic',
      message: 'boom ' + i,
      path: i === 0 ? '' : '/api/x',
      detail: i === 1 ? '' : 'trace ' + i,
      created_at: '2024-05-01T08:00:00Z',
    }))

  it.each([
    [20, []],
    [21, ['1', '2']],
  ])('with %i errors the page links are %j', async (total, links) => {
    page = await mountPage(await view('SystemErrors'), {
      path: '/platform/errors',
      storage: STORAGE,
      routes: (http) => http.on('GET', '/platform/system-errors', { body: { items: errors(total), total } }),
    })
    expect(texts('.pg-link')).toEqual(links)
  })

  it('opens one detail at a time under its row; no path shows "-", no detail the note', async () => {
    page = await mountPage(await view('SystemErrors'), {
      path: '/platform/errors',
      storage: STORAGE,
      routes: (http) => http.on('GET', '/platform/system-errors', { body: { items: errors(3), total: 3 } }),
    })
    expect(text('.se-row[data-id="1"] .se-path')).toBe('-')
    await click('.se-row[data-id="1"]')
    expect(texts('.se-detail')).toEqual(['trace 0'])
    await click('.se-row[data-id="2"]')
    expect(texts('.se-detail')).toEqual(['No detail'])
    expect($('.se-row[data-id="2"]')!.nextElementSibling!.classList.contains('se-detail-row')).toBe(true)
    await click('.se-row[data-id="2"]')
    expect($$('.se-detail')).toHaveLength(0)
  })
})

describe('announcements', () => {
  it('"save and publish" whose publish fails once: the retry only publishes, one announcement in the end', async () => {
    let publishFails = 1
    const rows: Record<string, unknown>[] = []
    page = await mountPage(await view('Announcements'), {
      path: '/platform/announcements',
      storage: STORAGE,
      routes: (http) => {
        http.on('GET', '/platform/announcements', () => ({ body: { items: rows, total: rows.length } }))
        http.on('POST', '/platform/announcements', (r) => {
          rows.push({ id: 9, ...(r.data as object), status: 0, published_at: '' })
          return { body: { id: 9 } }
        })
        http.on('POST', '/platform/announcements/9/publish', () => {
          if (publishFails-- > 0) return { status: 503, body: { message: 'Publishing is down' } }
          Object.assign(rows[0], { status: 1, published_at: '2024-05-01T08:00:00Z' })
          return {}
        })
      },
    })
    await click('.an-new')
    expect(text('.modal .m-hd')).toContain('New announcement')
    await setValue('#an-title', 'Hello')
    await setValue('#an-content', '<p>Hi</p>')
    await click('.an-save-publish')
    expect(errorToasts()).toEqual(['Publishing is down'])
    expect($('.modal[data-modal=announcement]')).not.toBeNull()
    await click('.an-save-publish')
    expect($('.modal[data-modal=announcement]')).toBeNull()
    expect(page.http.count('POST', '/platform/announcements')).toBe(1)
    expect(page.http.count('POST', '/platform/announcements/9/publish')).toBe(2)
    expect($$('.an-row')).toHaveLength(1)
    expect($('.an-row')!.dataset.status).toBe('published')
    expect($$('.an-row [data-act]').map((b) => b.dataset.act)).toEqual(['unpublish', 'delete'])
  })

  it('a title of spaces is refused on the page; nothing is sent', async () => {
    page = await mountPage(await view('Announcements'), {
      path: '/platform/announcements',
      storage: STORAGE,
      routes: (http) => http.on('GET', '/platform/announcements', { body: { items: [], total: 0 } }),
    })
    await click('.an-new')
    await setValue('#an-title', '   ')
    await setValue('#an-content', 'x')
    await click('.an-save-draft')
    expect(errorToasts()).toEqual(['Title and content are required'])
    expect(page.http.count('POST', '/platform/announcements')).toBe(0)
  })

  it('closing the editor after a created draft failed to publish shows that draft', async () => {
    page = await mountPage(await view('Announcements'), {
      path: '/platform/announcements',
      storage: STORAGE,
      routes: (http) => {
        http.on('GET', '/platform/announcements', { body: { items: [], total: 0 } })
        http.on('POST', '/platform/announcements', { body: { id: 3 } })
        http.on('POST', '/platform/announcements/3/publish', { status: 500 })
      },
    })
    await click('.an-new')
    await setValue('#an-title', 'T')
    await setValue('#an-content', 'C')
    await click('.an-save-publish')
    const loads = page.http.count('GET', '/platform/announcements')
    await click('.modal .btn:not(.primary):not(.an-save-draft)')
    expect(page.http.count('GET', '/platform/announcements')).toBe(loads + 1)
  })
})

describe('administrators', () => {
  const admins = [
    { id: 1, name: 'Rita', username: 'root', email: 'r@p.test', status: 0 },
    { id: 2, name: 'Omar', username: 'op', email: 'o@p.test', status: 1 },
  ]

  it('a disabled account offers enable without confirmation; an enabled one disable after it', async () => {
    page = await mountPage(await view('Admins'), {
      path: '/platform/admins',
      storage: STORAGE,
      routes: (http) => {
        http.on('GET', '/platform/admins', { body: { items: admins } })
        http.on('POST', '/platform/admins/2/enable', {})
        http.on('POST', '/platform/admins/1/disable', {})
      },
    })
    expect($$('.pa-row[data-id="2"] [data-act]').map((b) => b.dataset.act)).toEqual(['edit', 'reset', 'enable', 'delete'])
    await click('.pa-row[data-id="2"] [data-act=enable]')
    expect(page.http.count('POST', '/platform/admins/2/enable')).toBe(1)
    await click('.pa-row[data-id="1"] [data-act=disable]')
    expect(await answer(true)).toBe('Disable Rita? They\'ll be signed out immediately.')
    expect(page.http.count('POST', '/platform/admins/1/disable')).toBe(1)
  })

  it('a refused create keeps the dialog and what was typed, with the message inside', async () => {
    page = await mountPage(await view('Admins'), {
      path: '/platform/admins',
      storage: STORAGE,
      routes: (http) => {
        http.on('GET', '/platform/admins', { body: { items: admins } })
        http.on('POST', '/platform/admins', { status: 400, body: { message: 'The username cannot contain @.' } })
      },
    })
    await click('.pa-create')
    await setValue('#pa-name', 'Nina')
    await setValue('#pa-username', 'nina@x')
    await setValue('#pa-email', 'n@p.test')
    await setValue('#pa-password', 'abc12345')
    expect(($('#pa-password') as HTMLInputElement).type).toBe('text')
    await click('.pa-save')
    expect(text('.pa-err')).toBe('The username cannot contain @.')
    expect(($('#pa-username') as HTMLInputElement).value).toBe('nina@x')
    expect(page.http.requests.find((r) => r.method === 'POST')!.data).toEqual({ name: 'Nina', username: 'nina@x', email: 'n@p.test', password: 'abc12345' })
    expect(errorToasts()).toEqual([])
  })

  it('cancelling the reset prompt sends nothing; a typed password is sent as typed', async () => {
    page = await mountPage(await view('Admins'), {
      path: '/platform/admins',
      storage: STORAGE,
      routes: (http) => {
        http.on('GET', '/platform/admins', { body: { items: admins } })
        http.on('POST', '/platform/admins/1/reset-password', {})
      },
    })
    await click('.pa-row[data-id="1"] [data-act=reset]')
    await answer(false)
    expect(page.http.count('POST', '/platform/admins/1/reset-password')).toBe(0)
    await click('.pa-row[data-id="1"] [data-act=reset]')
    await answer(true, ' newpass123')
    expect(page.http.requests.at(-1)!.data).toEqual({ password: ' newpass123' })
    expect(toasts.some((t) => t.type === 'success' && t.text === 'Reset')).toBe(true)
  })
})

describe('audit log', () => {
  const entry = (id: number, event = 'plan_change') => ({ id, created_at: '2024-05-01T08:00:00Z', admin_name: '', event, detail: {}, ip: '1.2.3.4' })

  it('41 entries: page 1 of 3 with only next; a changed filter applies when paging; export takes only the dates', async () => {
    page = await mountPage(await view('Audit'), {
      path: '/platform/audit',
      storage: STORAGE,
      routes: (http) => {
        http.on('GET', '/platform/admins', { body: { items: [{ id: 2, name: 'Omar' }] } })
        http.on('GET', '/platform/audit', (r) => ({ body: { items: [entry(Number(r.params!.page), 'reseller_disable')], total: 41 } }))
        http.on('GET', '/platform/audit/export', { body: 'time,operator\n' })
      },
    })
    expect(texts('.au-operator option')).toEqual(['All operators', 'Omar'])
    expect(text('.au-count')).toBe('41 entries · 20 per page · page 1 of 3 (platform-level security_events, read-only)')
    expect($('.au-prev')).toBeNull()
    expect($('.au-next')).not.toBeNull()
    expect($('.au-badge')!.dataset.tone).toBe('amber')
    expect(text('.au-row td')).not.toBe('')
    expect(text('.au-row td:nth-child(2)')).toBe('-')

    await setValue('.au-operator', '2')
    await setValue('.au-events', 'order_refund')
    await setValue('.au-from', '2024-05-01')
    await click('.au-next')
    await click('.au-next')
    expect(page.http.requests.filter((r) => r.url === '/platform/audit').at(-1)!.params).toEqual({
      from: '2024-05-01', to: '', admin_id: 2, events: 'order_refund', page: 3,
    })
    expect($('.au-next')).toBeNull()
    expect($('.au-prev')).not.toBeNull()

    await click('.au-export')
    expect(page.http.requests.at(-1)!.params).toEqual({ from: '2024-05-01' })
    expect(saved.map((s) => s.name)).toEqual(['audit-log.csv'])
  })

  it('a failed load shows its error in the table and no rows of other filters or pages', async () => {
    let fail = false
    page = await mountPage(await view('Audit'), {
      path: '/platform/audit',
      storage: STORAGE,
      routes: (http) => {
        http.on('GET', '/platform/admins', { status: 500 })
        http.on('GET', '/platform/audit', () => (fail ? { status: 500, body: { message: 'down' } } : { body: { items: [entry(1)], total: 30 } }))
      },
    })
    fail = true
    await click('.au-next')
    expect($$('.au-row')).toHaveLength(0)
    expect(text('.empty-row[data-error] .empty-msg')).toBe('down')
    expect(errorToasts()).toEqual([])
    fail = false
    await click('.au-search')
    expect($$('.au-row')).toHaveLength(1)
    expect(text('.au-count')).toContain('page 1 of 2')
  })
})

describe('desktop releases', () => {
  function file(name: string) {
    return new File([new Uint8Array(2048)], name)
  }
  async function choose(f: File) {
    const input = $('#dr-file') as HTMLInputElement
    Object.defineProperty(input, 'files', { value: [f], configurable: true })
    input.dispatchEvent(new Event('change'))
    await idle()
  }

  it('uploads, presets the platform, saves the whole form; publishing flips the row', async () => {
    const rows: Record<string, unknown>[] = []
    page = await mountPage(await view('DesktopReleases'), {
      path: '/platform/desktop',
      storage: STORAGE,
      routes: (http) => {
        http.on('GET', '/platform/desktop/releases', () => ({ body: { items: rows } }))
        http.on('POST', '/platform/desktop/upload', { body: { url: 'https://h/files/desktop/1/a.deb', size: 1572864 } })
        http.on('POST', '/platform/desktop/releases', (r) => {
          rows.push({ id: 1, ...(r.data as object), published: false, created_at: '2024-05-01T08:00:00Z' })
          return {}
        })
        http.on('PUT', '/platform/desktop/releases/1/published', (r) => {
          rows[0].published = (r.data as { published: boolean }).published
          return {}
        })
      },
    })
    expect(text('.empty-row')).toBe('No versions yet')
    await click('.dr-add')
    await click('.dr-save')
    expect(text('.dr-err')).toBe('Upload an installer first')
    expect(page.http.count('POST', '/platform/desktop/releases')).toBe(0)

    await choose(file('ovrix_arm64.deb'))
    expect(($('#dr-platform') as HTMLSelectElement).value).toBe('macos-arm64')
    await setValue('#dr-platform', 'linux-deb')
    await choose(file('ovrix-desktop_2.0.0_amd64.deb'))
    expect(($('#dr-platform') as HTMLSelectElement).value).toBe('linux-deb')
    expect(text('.dr-url')).toBe('https://h/files/desktop/1/a.deb')
    await setValue('#dr-version', '2.0.0 ')
    await setValue('#dr-signature', 'c2ln\n')
    await click('.dr-save')
    expect(page.http.requests.find((r) => r.method === 'POST' && r.url === '/platform/desktop/releases')!.data).toEqual({
      version: '2.0.0', platform: 'linux-deb', url: 'https://h/files/desktop/1/a.deb', signature: 'c2ln', size: 1572864,
      notes: '', force: false, min_client_version: '',
    })
    expect($('.modal[data-modal=release]')).toBeNull()
    expect($('.dr-row')!.classList.contains('off')).toBe(true)
    expect(text('.dr-row td:nth-child(4)')).toBe('1.5 MB')

    await click('.dr-row [data-act=publish]')
    expect(page.http.requests.at(-2)!.data).toEqual({ published: true })
    expect($('.dr-row')!.classList.contains('off')).toBe(false)
    await click('.dr-row [data-act=delist]')
    expect(page.http.requests.at(-2)!.data).toEqual({ published: false })
    expect($('.dr-row')!.classList.contains('off')).toBe(true)
  })

  it('a refused save and a failed upload show inside the dialog; a non-web address is not a link', async () => {
    page = await mountPage(await view('DesktopReleases'), {
      path: '/platform/desktop',
      storage: STORAGE,
      routes: (http) => {
        http.on('GET', '/platform/desktop/releases', {
          body: { items: [{ id: 4, version: '1.0.0', platform: 'odd', url: 'javascript:alert(1)', size: 0, published: true, force: true, created_at: '' }] },
        })
        http.on('POST', '/platform/desktop/upload', { status: 413, body: { message: 'Too large' } })
      },
    })
    expect($$('.dr-file a')).toHaveLength(0)
    expect(text('.dr-platform')).toBe('odd')
    await click('.dr-add')
    await choose(file('x.deb'))
    expect(text('.dr-err')).toBe('Too large')
    expect(($('#dr-platform') as HTMLSelectElement).value).toBe('windows')
  })
})

describe('model pool', () => {
  const models = [
    { id: 1, kind: 1, name: 'Default', base_url: 'https://a/v1', model: 'm1', credit_price: 1, enabled: true, is_default: true },
    { id: 2, kind: 1, name: 'Other', base_url: 'https://a/v1', model: 'm2', credit_price: 3, enabled: false, is_default: false },
    { id: 3, kind: 2, name: 'Embed', base_url: 'https://a/v1', model: 'e', credit_price: 1, enabled: true, is_default: false },
    { id: 4, kind: 3, name: 'Odd', base_url: 'https://a/v1', model: 'x', credit_price: 1, enabled: true, is_default: false },
  ]

  it('editing without a key tests the fields as edited with the stored key, and saves with an empty key; an answer without ok passes', async () => {
    page = await mountPage(await view('Models'), {
      path: '/platform/ai',
      storage: STORAGE,
      routes: (http) => {
        http.on('GET', '/platform/models', { body: { items: models } })
        http.on('POST', '/platform/models/test', { body: {} })
        http.on('PUT', '/platform/models/2', {})
      },
    })
    expect(texts('.md-row .md-name')).toEqual(['Default', 'Other', 'Embed'])
    await click('.md-row[data-id="2"] [data-act=edit]')
    expect(($('#md-key') as HTMLInputElement).value).toBe('')
    await setValue('#md-url', 'https://b/v1')
    await click('.md-save')
    const sent = page.http.requests.filter((r) => r.method !== 'GET')
    expect(sent.map((r) => [r.url, r.data])).toEqual([
      ['/platform/models/test', { id: 2, kind: 1, base_url: 'https://b/v1', api_key: '', model: 'm2' }],
      ['/platform/models/2', { ...models[1], base_url: 'https://b/v1', api_key: '' }],
    ])
    expect($('.modal[data-modal=model]')).toBeNull()
  })

  it('a failed test keeps the dialog with the reason and saves nothing', async () => {
    page = await mountPage(await view('Models'), {
      path: '/platform/ai',
      storage: STORAGE,
      routes: (http) => {
        http.on('GET', '/platform/models', { body: { items: models } })
        http.on('POST', '/platform/models/test', { body: { ok: false, error: 'HTTP 401' } })
      },
    })
    await click('.md-add-chat')
    await setValue('#md-key', 'k')
    await click('.md-save')
    expect(text('.md-err')).toBe('HTTP 401')
    expect(page.http.requests.filter((r) => r.method === 'POST').map((r) => r.data)).toEqual([
      { kind: 1, base_url: '', api_key: 'k', model: '' },
    ])
  })

  it('the fallback link is absent on the default row; setting it tags the row and offers clearing', async () => {
    page = await mountPage(await view('Models'), {
      path: '/platform/ai',
      storage: STORAGE,
      routes: (http) => {
        http.on('GET', '/platform/models', { body: { items: models } })
        http.on('POST', '/platform/models/2/backup', {})
        http.on('POST', '/platform/models/0/backup', {})
      },
    })
    expect($('.md-row[data-id="1"] [data-act=set-backup]')).toBeNull()
    await click('.md-row[data-id="2"] [data-act=set-backup]')
    expect($('.md-row[data-id="2"] [data-role=backup]')).not.toBeNull()
    await click('.md-row[data-id="2"] [data-act=clear-backup]')
    expect(page.http.count('POST', '/platform/models/0/backup')).toBe(1)
    expect($('[data-role=backup]')).toBeNull()
  })
})

describe('reports', () => {
  const report = (days: number) => ({
    summary: { income_cents: 100000, plan_orders: 2, pack_orders: 3, new_tenants: 4, new_tenants_ref: 1, credits_used: 50, ai_calls: 7, ai_tokens: 25000, active_tenants: 2, total_tenants: 9 },
    income_by_currency: [{ currency: 'CNY ', cents: 90000 }, { currency: 'USD', cents: 1000 }],
    usage_by_kind: [{ kind: 6, calls: 1, tokens: 10 }, { kind: 9, calls: 2, tokens: 20 }],
    credits_by_scene: [],
    income_daily: Array.from({ length: days }, (_, i) => ({ day: 'd' + i, plan_cents: i, pack_cents: 1 })),
    new_tenants_daily: [],
  })

  it('shows the figures, redraws both charts in the same instances and exports', async () => {
    charts.made = 0
    charts.options.length = 0
    page = await mountPage(await view('Reports'), {
      path: '/platform/reports',
      storage: STORAGE,
      routes: (http) => {
        http.on('GET', '/platform/reports', (r) => ({ body: report(Number(r.params!.days)) }))
        http.on('GET', '/platform/reports/export', { body: 'a,b\n' })
      },
    })
    await idle()
    expect(text('[data-fig=income] .pr-small')).toBe('CN¥142.86 per day')
    expect(texts('.pr-currency')).toEqual(['$10.00'])
    expect(text('.pr-tokens')).toBe('token 30k')
    expect(text('[data-fig=orders] .pr-fig')).toBe('5')
    expect(text('[data-fig=credits] .pr-small')).toBe('≈ CN¥5.00 at list price')
    expect(texts('.pr-kind-row td:first-child')).toEqual(['Embedding', 'Type 9'])
    expect(texts('.pr-kind-credits')).toEqual(['-', '-'])
    expect(text('.pr-models .empty-row')).toBe('No AI calls in this period')
    expect(charts.made).toBe(2)
    expect(charts.options).toHaveLength(2)

    await click('.pr-days[data-days="30"]')
    await idle()
    expect(text('[data-fig=income] .pr-small')).toBe('CN¥33.33 per day')
    expect(charts.made).toBe(2)
    expect(charts.options).toHaveLength(4)
    expect((charts.options[2].xAxis as { data: string[] }).data).toHaveLength(30)
    expect($('.pr-days[data-days="30"]')!.classList.contains('primary')).toBe(true)

    await click('.pr-export')
    expect(page.http.requests.at(-1)!.params).toEqual({ days: 30 })
    expect(saved.map((s) => s.name)).toEqual(['platform-report.csv'])

    const before = charts.disposed
    page.wrapper.unmount()
    page = undefined
    expect(charts.disposed - before).toBe(2)
  })

  it('a failed load shows its error with a reload, and no zeros', async () => {
    page = await mountPage(await view('Reports'), {
      path: '/platform/reports',
      storage: STORAGE,
      routes: (http) => http.on('GET', '/platform/reports', { status: 500 }),
    })
    expect($('[data-fig=ai] .pr-fig')).toBeNull()
    expect($('.pr-load-error')).not.toBeNull()
    expect(errorToasts()).toEqual([])
  })
})
