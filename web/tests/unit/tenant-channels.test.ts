// Channels: the embed code's base address, the invitation JSON, reading a
// channel and laying a save's answer over the copy (settings sent as JSON
// text stay an object), and the two pages against the fake REST client.
import { translate } from '@/i18n'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { embedSnippet, inviteText, mergeSaved, parseInvite, readChannel, widgetBase, domainLines, type Channel } from '@/api/channels'
import ChannelView from '@/views/merchant/ChannelView.vue'
import ChannelDetailView from '@/views/merchant/ChannelDetailView.vue'
import { toasts } from '@/ui/host'
import { $, $$, answer, cleanup, click, errorToasts, idle, mountPage, setValue, type Page } from './page-harness'

const copied: string[] = []
vi.mock('@/shell', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/shell')>()),
  copyText: async (text: string) => {
    copied.push(text)
    return true
  },
}))

let page: Page | undefined
afterEach(() => {
  cleanup(page)
  page = undefined
  copied.splice(0)
})

describe('embedSnippet and its base address', () => {
  const browser = { desktop: false, origin: 'http://localhost:5721', server: '' }
  const desktop = { desktop: true, origin: 'ovrix://localhost', server: 'https://cs.example.com' }
  it.each([
    ['the public address wins', 'https://chat.shop.test/', browser, 'https://chat.shop.test'],
    ['the public address wins in the desktop too', 'https://chat.shop.test', desktop, 'https://chat.shop.test'],
    ['browser: the origin with the development port swapped', '', browser, 'http://localhost:8721'],
    ['browser: another port stays', '  ', { ...browser, origin: 'https://cs.example.com:8443' }, 'https://cs.example.com:8443'],
    ['desktop: the stored server address', '', desktop, 'https://cs.example.com'],
    ['desktop: no public address read', undefined, desktop, 'https://cs.example.com'],
  ])('%s', (_what, publicUrl, env, base) => {
    expect(widgetBase(publicUrl, env)).toBe(base)
  })

  it('is the one line of the loader with the key', () => {
    expect(embedSnippet('https://s.test', 'wk_1')).toBe(
      "<script>(function(w,d){var s=d.createElement('script');s.src='https://s.test/widget/loader.js';" +
        "s.setAttribute('data-wk','wk_1');d.body.appendChild(s)})(window,document)</script>",
    )
  })
})

describe('invitation rules', () => {
  it.each([
    ['{', null],
    ['', {}],
    ['   ', {}],
    ['{"enabled": true, "delay_seconds": 30, "message": "Hi"}', { enabled: true, delay_seconds: 30, message: 'Hi' }],
    ['[1, 2]', null],
    ['42', null],
    ['null', null],
  ])('%j reads as %j', (text, rules) => {
    expect(parseInvite(text)).toEqual(rules)
  })

  it('shows as JSON indented by two, or empty when absent', () => {
    expect(inviteText(undefined)).toBe('')
    expect(inviteText({ enabled: true })).toBe('{\n  "enabled": true\n}')
  })

  it('domain lines are trimmed, blank lines dropped', () => {
    expect(domainLines('  a.test \n\n b.test\r\n   \n')).toEqual(['a.test', 'b.test'])
  })
})

describe('reading a channel and a save answer', () => {
  const raw = { id: 3, name: 'Web', status: 0, widget_key: 'k', settings: '{"title":"T"}', kb_scope: [2], group_id: 1 }

  it('settings given as text are parsed; a missing consent mode is "instant"', () => {
    expect(readChannel(raw)).toMatchObject({ settings: { title: 'T', consent_mode: 'instant' }, kb_scope: [2], group_id: 1 })
    expect(() => readChannel({ ...raw, settings: '{"title"' })).toThrow()
  })

  it.each([
    ['settings as JSON text', '{"title":"New","consent_mode":"explicit"}', { title: 'New', consent_mode: 'explicit' }],
    ['settings as an object without a consent mode', { title: 'New' }, { title: 'New', consent_mode: 'instant' }],
    ['settings that cannot be read', '{oops', { title: 'T', consent_mode: 'instant' }],
  ])('an answer with %s leaves the copy an object', (_what, settings, expected) => {
    const copy = readChannel(raw)
    const merged = mergeSaved(copy, { id: 3, name: 'Web 2', settings, kb_scope: null })
    expect(merged.settings).toEqual(expected)
    expect(merged).toMatchObject({ name: 'Web 2', kb_scope: null, group_id: 1, widget_key: 'k' })
  })

  it('an empty answer keeps the copy', () => {
    const copy = readChannel(raw)
    expect(mergeSaved(copy, '')).toBe(copy)
  })
})

// ---- the list page ----

const LIST = (n: number, limit: number) => ({
  body: {
    items: Array.from({ length: n }, (_, i) => ({ id: i + 1, name: `Ch ${i + 1}`, status: i === 1 ? 1 : 0, widget_key: `wk_${i + 1}`, today_convs: i })),
    limit,
  },
})

async function openList(n: number, limit: number, publicUrl = 'https://pub.test') {
  page = await mountPage(ChannelView, {
    path: '/merchant/channel',
    routes: (http) =>
      http.on('GET', '/admin/settings', { body: { name: 'Acme', public_url: publicUrl } }).on('GET', '/admin/channels', LIST(n, limit)),
  })
  return page
}

describe('ChannelView', () => {
  it.each([
    [3, 3, true],
    [2, 3, false],
    [5, 0, false],
  ])('%i channels with limit %i: create disabled %s', async (n, limit, full) => {
    await openList(n, limit)
    expect(($('.ch-create') as HTMLButtonElement).disabled).toBe(full)
    expect(!!$('.ch-limit')).toBe(full)
    expect($('.ch-hint')!.textContent).toContain(limit ? `Currently ${n} of ${limit} (plan limit)` : `Currently ${n} (no limit on this plan)`)
  })

  it('no delete button while one channel exists; the code button is off for a disabled channel', async () => {
    await openList(1, 0)
    expect($$('[data-act="delete"]')).toHaveLength(0)
    cleanup(page)
    await openList(2, 0)
    expect($$('[data-act="delete"]')).toHaveLength(2)
    expect($$('[data-act="code"]').map((b) => (b as HTMLButtonElement).disabled)).toEqual([false, true])
  })

  it('create posts the name as typed, toasts the answer name and reloads; a refusal keeps the dialog', async () => {
    const p = await openList(1, 0)
    p.http.on('POST', '/admin/channels', { status: 400, body: { message: 'Name taken' } })
    await click('.ch-create')
    await setValue('#ch-new-name', ' Shop ')
    await click('.ch-confirm')
    expect(errorToasts()).toEqual(['Name taken'])
    expect($('[data-modal="channel-create"]')).not.toBeNull()
    p.http.on('POST', '/admin/channels', { body: { id: 9, name: 'Shop' } })
    await click('.ch-confirm')
    expect(p.http.requests.filter((r) => r.method === 'POST').map((r) => r.data)).toEqual([{ name: ' Shop ' }, { name: ' Shop ' }])
    expect($('[data-modal="channel-create"]')).toBeNull()
    expect(toasts.at(-1)!.text).toBe('Channel "Shop" created — open its settings page to finish configuring it')
    expect(p.http.count('GET', '/admin/channels')).toBe(2)
  })

  it('delete asks, sends and reloads', async () => {
    const p = await openList(2, 0)
    p.http.on('DELETE', '/admin/channels/2', { body: {} })
    $$('[data-act="delete"]')[1].click()
    expect(await answer(true)).toContain('Delete channel “Ch 2”?')
    expect(p.http.count('DELETE', '/admin/channels/2')).toBe(1)
    expect(p.http.count('GET', '/admin/channels')).toBe(2)
  })

  it('the embed code uses the public address and copies', async () => {
    await openList(1, 0)
    await click('[data-act="code"]')
    expect($('.ch-snippet')!.textContent).toBe(embedSnippet('https://pub.test', 'wk_1'))
    await click('.ch-copy')
    expect(copied).toEqual([embedSnippet('https://pub.test', 'wk_1')])
    expect(toasts.at(-1)!.text).toBe('Copied')
  })

  it('a failed settings read keeps the fallback address', async () => {
    page = await mountPage(ChannelView, {
      path: '/merchant/channel',
      routes: (http) => http.on('GET', '/admin/settings', { status: 500 }).on('GET', '/admin/channels', LIST(1, 0)),
    })
    await click('[data-act="code"]')
    expect($('.ch-snippet')!.textContent).toContain("s.src='http://localhost:3000/widget/loader.js'")
  })
})

// ---- the channel page ----

const CHANNEL = {
  id: 7,
  name: 'Website',
  status: 0,
  widget_key: 'wk_old',
  settings: { title: 'Hi', allowed_domains: ['a.test'], invite: { enabled: true }, keep_me: 1 },
  kb_scope: null,
  group_id: null,
}

async function openChannel(channel: unknown = CHANNEL, extra?: (http: Page['http']) => void) {
  page = await mountPage(ChannelDetailView, {
    path: '/merchant/channel/7',
    pattern: '/merchant/channel/:id',
    routes: (http) => {
      http
        .on('GET', '/admin/settings', { body: { name: 'Acme', public_url: '' } })
        .on('GET', '/admin/channels/7', { body: channel })
        .on('GET', '/agent/kb/categories', { body: [{ id: 11, name: 'Billing' }, { id: 12, name: 'Shipping' }] })
        .on('GET', '/admin/groups', { body: { items: [{ id: 3, name: 'Sales', member_count: 2 }] } })
        .on('GET', '/admin/quick-questions', { body: { items: [] } })
        .on('PUT', '/admin/channels/7', (req) => ({ body: req.data }))
      extra?.(http)
    },
  })
  return page
}

const tab = (id: string) => click(`.cd-tab[data-tab="${id}"]`)
const puts = (p: Page) => p.http.requests.filter((r) => r.method === 'PUT' && r.url === '/admin/channels/7').map((r) => r.data as Record<string, any>)

describe('ChannelDetailView', () => {
  it('edits on two tabs go out in one save, with the members the page does not show', async () => {
    const p = await openChannel()
    expect($('.cd-page')!.dataset.loaded).toBe('1')
    await setValue('#cd-name', 'Web shop')
    await tab('appearance')
    await setValue('#cd-title', 'Welcome!')
    await tab('privacy')
    expect(($('#cd-consent') as HTMLSelectElement).value).toBe('instant')
    await click('[data-pane="privacy"] .cd-save')
    expect(puts(p)).toEqual([
      {
        name: 'Web shop',
        settings: { title: 'Welcome!', allowed_domains: ['a.test'], invite: { enabled: true }, keep_me: 1, consent_mode: 'instant' },
        kb_scope: null,
        group_id: null,
      },
    ])
    expect(toasts.at(-1)!.text).toBe('Saved')
  })

  it('a server answering settings as text: the tabs still show them and the next save sends an object', async () => {
    const p = await openChannel({ ...CHANNEL, settings: JSON.stringify(CHANNEL.settings) }, (http) =>
      http.on('PUT', '/admin/channels/7', (req) => ({ body: { ...(req.data as object), settings: JSON.stringify((req.data as any).settings) } })),
    )
    await tab('appearance')
    expect(($('#cd-title') as HTMLInputElement).value).toBe('Hi')
    await click('[data-pane="appearance"] .cd-save')
    expect(($('#cd-title') as HTMLInputElement).value).toBe('Hi')
    await setValue('#cd-title', 'Second')
    await click('[data-pane="appearance"] .cd-save')
    const sent = puts(p)
    expect(sent).toHaveLength(2)
    expect(typeof sent[1].settings).toBe('object')
    expect(sent[1].settings).toMatchObject({ title: 'Second', keep_me: 1, consent_mode: 'instant' })
  })

  it.each([
    ['selected categories without a tick', [] as number[], null],
    ['selected categories ticked', [12], [12]],
  ])('%s: kb_scope %j', async (_what, ticks, scope) => {
    const p = await openChannel()
    ;($('input[name="cd-scope"][value="pick"]') as HTMLInputElement).click()
    await idle()
    for (const id of ticks) ($(`.cd-cat input[value="${id}"]`) as HTMLInputElement).click()
    await idle()
    await click('[data-pane="base"] .cd-save')
    expect(puts(p)[0].kb_scope).toEqual(scope)
  })

  it('changing the widget language saves at once with the unsaved group; a refusal puts the select back', async () => {
    const p = await openChannel()
    await setValue('#cd-group', '3')
    await setValue('#cd-lang', 'ja')
    expect(puts(p)[0]).toMatchObject({ group_id: 3, settings: { default_lang: 'ja' } })
    p.http.on('PUT', '/admin/channels/7', { status: 400, body: { message: 'No' } })
    await setValue('#cd-lang', 'de')
    expect(errorToasts()).toEqual(['No'])
    expect(($('#cd-lang') as HTMLSelectElement).value).toBe('ja')
  })

  it('domains save the trimmed lines; a refused save leaves the copy as it was', async () => {
    const p = await openChannel()
    await tab('domains')
    await setValue('#cd-domains', ' shop.test \n\n  www.shop.test  \n')
    await click('.cd-save-domains')
    expect(puts(p)[0].settings.allowed_domains).toEqual(['shop.test', 'www.shop.test'])
    p.http.on('PUT', '/admin/channels/7', { status: 500, body: { message: 'Down' } })
    await setValue('#cd-domains', '')
    expect($('.cd-domains-warn')).not.toBeNull()
    await click('.cd-save-domains')
    p.http.on('PUT', '/admin/channels/7', (req) => ({ body: req.data }))
    await tab('appearance')
    await click('[data-pane="appearance"] .cd-save')
    expect(puts(p)[2].settings.allowed_domains).toEqual(['shop.test', 'www.shop.test'])
  })

  it.each([
    ['{', 0, undefined],
    ['', 1, {}],
    ['{"enabled": false, "delay_seconds": 10}', 1, { enabled: false, delay_seconds: 10 }],
  ])('invitation text %j: %i saves', async (text, saves, invite) => {
    const p = await openChannel()
    await tab('invite')
    expect(($('#cd-invite') as HTMLTextAreaElement).value).toBe('{\n  "enabled": true\n}')
    await setValue('#cd-invite', text)
    await click('.cd-save-invite')
    expect(puts(p)).toHaveLength(saves)
    if (saves) expect(puts(p)[0].settings.invite).toEqual(invite)
    else expect(errorToasts()).toEqual(["The invite rules aren't valid JSON"])
  })

  it('status, key reset and secret', async () => {
    const p = await openChannel(CHANNEL, (http) =>
      http
        .on('PUT', '/admin/channels/7/status', (req) => ({ body: req.data }))
        .on('POST', '/admin/channels/7/widget-key/reset', { body: { widget_key: 'wk_new' } })
        .on('GET', '/admin/channels/7/widget-secret', { body: { widget_secret: 'ws_secret' } }),
    )
    await click('.cd-status')
    expect(await answer(true)).toContain('Disabling makes')
    expect($('.cd-status-badge')!.dataset.status).toBe('off')
    await click('.cd-status')
    expect(p.http.requests.filter((r) => r.url.endsWith('/status')).map((r) => r.data)).toEqual([{ status: 1 }, { status: 0 }])

    await click('.cd-reveal')
    expect($('.cd-secret')!.textContent).toBe('ws_secret')
    await click('.cd-reset-key')
    await answer(true)
    expect($('.cd-key')!.textContent).toBe('wk_new')
    expect($('.cd-secret')!.textContent).toBe('••••••••••••••••')
    expect(toasts.at(-1)!.text).toBe('Reset. New key: wk_new')
    await tab('embed')
    expect($('.cd-snippet')!.textContent).toContain("'data-wk','wk_new'")
    expect($('.cd-snippet')!.textContent).toContain("s.src='http://localhost:3000/widget/loader.js'")
  })

  it('quick questions that could not be read say so with a reload, never "none"', async () => {
    const p = await openChannel(CHANNEL, (http) => http.on('GET', '/admin/quick-questions', { status: 500, body: { message: 'QQ down' } }))
    await tab('questions')
    expect($('.empty-row[data-error] .empty-msg')!.textContent).toBe('QQ down')
    expect(document.body.textContent).not.toContain(translate('cd.qqEmpty'))
    p.http.on('GET', '/admin/quick-questions', { body: { items: [] } })
    await click('.empty-row .empty-reload')
    expect($('.empty-row[data-error]')).toBeNull()
    expect($('.empty-row .empty-msg')!.textContent).toBe(translate('cd.qqEmpty'))
  })

  it('quick questions: an empty answer saves nothing; a new one posts with the channel id and reloads', async () => {
    const p = await openChannel()
    await tab('questions')
    await click('.cd-qq-add')
    expect(($('#qq-sort') as HTMLInputElement).value).toBe('1')
    await setValue('#qq-q', 'Hours?')
    await click('.qq-save')
    expect(p.http.count('POST', '/admin/quick-questions')).toBe(0)
    p.http.on('POST', '/admin/quick-questions', { body: { id: 1 } })
    p.http.on('GET', '/admin/quick-questions', { body: { items: [{ id: 1, channel_id: 7, question: 'Hours?', answer: '9–6', sort: 1, enabled: true }] } })
    await setValue('#qq-a', '9–6')
    await click('.qq-save')
    expect(p.http.requests.find((r) => r.method === 'POST')!.data).toEqual({ question: 'Hours?', answer: '9–6', sort: 1, enabled: true, channel_id: 7 })
    expect($('.qq-editor')).toBeNull()
    expect($$('.qq-row')).toHaveLength(1)
  })

  it('a failed channel read shows the error and no tabs; reading again brings them', async () => {
    const p = await openChannel(CHANNEL, (http) => http.on('GET', '/admin/channels/7', { status: 404, body: { message: 'Not found.' } }))
    expect($('.cd-load-error')!.textContent).toContain('Not found.')
    expect($('.cd-tab')).toBeNull()
    p.http.on('GET', '/admin/channels/7', { body: CHANNEL })
    await click('.cd-load-error button')
    expect($$('.cd-tab')).toHaveLength(7)
  })
})
