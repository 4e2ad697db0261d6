// The website editor mounted against a fake REST client: every tab that
// edits a settings member keeps its save off after a failed read (so the
// defaults never overwrite the live site); the logo's size limit; per-language
// hotline lines; the demo channel kept while hidden; tabs loading afresh; the
// content blocks per language, their editors and checks.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { $, $$, answer, cleanup, click, errorToasts, idle, mountPage, setValue, type Page } from './page-harness'

const PLATFORM = { platform_token: 'P', platform_name: 'Rita' }
let page: Page | undefined

beforeAll(async () => {
  await import('@/views/platform/SiteView.vue')
}, 60_000)

afterEach(() => {
  cleanup(page)
  page = undefined
  vi.restoreAllMocks()
})

const STORED = {
  basic: { platform_name: 'ov-rix' },
  site_basic: { slogan: 'Live slogan', hotline: '400-1', hotline_i18n: { en: '400-1 (9-18)' }, logo: 'data:image/png;base64,AAAA', demo_channel_id: 4, extra: 'kept' },
  site_about: { body: 'Live body' },
  site_home: { title: 'Live banner' },
  site_pricing: { pricing_enabled: false },
}

type Routes = (http: Page['http']) => void
async function open(routes?: Routes, settings: unknown = STORED) {
  const component = (await import('@/views/platform/SiteView.vue')).default
  page = await mountPage(component, {
    path: '/platform/site',
    storage: PLATFORM,
    routes: (http) => {
      http
        .on('GET', '/platform/settings', { body: settings })
        .on('PUT', '/platform/settings', { body: {} })
        .on('GET', '/platform/site/channels', { body: { items: [{ id: 4, name: 'Website', tenant_name: 'Acme' }] } })
        .on('GET', '/platform/site/contents', { body: { items: [] } })
      routes?.(http)
    },
  })
  return page
}

const sent = (p: Page, method: string, url: string) => p.http.requests.filter((r) => r.method === method && r.url === url)
const text = (sel: string) => $(sel)?.textContent?.trim() ?? ''
const disabled = (sel: string) => ($(sel) as HTMLButtonElement | null)?.disabled
const tab = (key: string) => click(`.st-tab[data-tab=${key}]`)

async function chooseFile(sel: string, file: File) {
  const input = $(sel) as HTMLInputElement
  Object.defineProperty(input, 'files', { value: [file], configurable: true })
  input.dispatchEvent(new Event('change'))
  await idle()
  await new Promise((r) => setTimeout(r, 20)) // FileReader
  await idle()
}
const fileOf = (bytes: number, name: string, type: string) => new File([new Uint8Array(bytes)], name, { type })

describe('settings tabs: no save before a read', () => {
  it.each([
    ['basic', '.sb-save', 'site_basic', '#sb-slogan', 'slogan'],
    ['about', '.sa-save', 'site_about', '#sa-body', 'body'],
    ['home', '.sh-save', 'site_home', '#sh-title', 'title'],
    ['pricing', '.sp-save', 'site_pricing', '#sp-trial', 'trial_note'],
  ] as const)('%s: a failed read shows the error and keeps save off; after a reload it saves the stored values', async (key, save, member, field, prop) => {
    let fail = true
    const p = await open((http) => http.on('GET', '/platform/settings', () => (fail ? { status: 500, body: { message: 'Settings store offline' } } : { body: STORED })))
    await tab(key)
    expect(text('.st-load-error span')).toBe('Settings store offline')
    expect(disabled(save)).toBe(true)
    await click(save)
    expect(sent(p, 'PUT', '/platform/settings')).toHaveLength(0)

    fail = false
    await click('.st-load-error .reload')
    expect($('.st-load-error')).toBeNull()
    expect(disabled(save)).toBe(false)
    await setValue(field, 'Edited')
    await click(save)
    const body = sent(p, 'PUT', '/platform/settings')[0].data as Record<string, Record<string, unknown>>
    expect(Object.keys(body)).toEqual([member])
    // the stored values went back with the edit, never the defaults in their place
    expect(body[member]).toMatchObject({ ...STORED[member], [prop]: 'Edited' })
  })
})

describe('general', () => {
  it('merges the stored member over the defaults and saves it whole', async () => {
    const p = await open()
    expect(($('#sb-slogan') as HTMLInputElement).value).toBe('Live slogan')
    expect(($('#sb-sub') as HTMLInputElement).value).toContain('网站嵌入式智能客服系统')
    expect(text('.sb-live')).toBe('Changes go live on the website as soon as you save')
    await click('.sb-save')
    const sentBasic = (sent(p, 'PUT', '/platform/settings')[0].data as { site_basic: Record<string, unknown> }).site_basic
    expect(sentBasic).toMatchObject({ site_enabled: true, slogan: 'Live slogan', demo_channel_id: 4, extra: 'kept', logo: 'data:image/png;base64,AAAA' })
    expect(text('.sb-live')).toBe('Saved — live on the website now')
  })

  it.each([
    [100 * 1024, true],
    [100 * 1024 + 1, false],
  ])('a logo of %i bytes is taken: %s (a refused one keeps the previous logo)', async (bytes, taken) => {
    const p = await open()
    await chooseFile('.sb-logo-file', fileOf(bytes, 'logo.png', 'image/png'))
    const logo = ($('.sb-logo-img') as HTMLImageElement).getAttribute('src') ?? ''
    if (taken) {
      expect(logo).toMatch(/^data:image\/png;base64,/)
      expect(logo.length).toBeGreaterThan(100_000)
      expect($('.sb-error')).toBeNull()
    } else {
      expect(logo).toBe('data:image/png;base64,AAAA')
      expect(text('.sb-error')).toBe('The logo file must be under 100 KB')
    }
    await click('.sb-save')
    const saved = (sent(p, 'PUT', '/platform/settings')[0].data as { site_basic: { logo: string } }).site_basic.logo
    expect(saved === 'data:image/png;base64,AAAA').toBe(!taken)
  })

  it('a failed save shows the server\'s error in the card and keeps the edits', async () => {
    await open((http) => http.on('PUT', '/platform/settings', { status: 400, body: { message: 'Invalid setting: site_basic.logo' } }))
    await setValue('#sb-slogan', 'New slogan')
    await click('.sb-save')
    expect(text('.sb-error')).toBe('Invalid setting: site_basic.logo')
    expect(($('#sb-slogan') as HTMLInputElement).value).toBe('New slogan')
    expect(text('.sb-live')).toBe('Changes go live on the website as soon as you save')
  })

  it('per-language hotline lines: only the languages filled in (an emptied box as empty text)', async () => {
    const p = await open()
    await click('.sb-langs-toggle')
    expect($$('.sb-lang input')).toHaveLength(10)
    expect(($('#sb-hotline-ja') as HTMLInputElement).placeholder).toBe('400-1')
    await setValue('#sb-hotline-ja', '0120-000 (平日 9-18)')
    await setValue('#sb-hotline-en', '')
    await click('.sb-save')
    const basic = (sent(p, 'PUT', '/platform/settings')[0].data as { site_basic: { hotline_i18n: Record<string, string> } }).site_basic
    expect(basic.hotline_i18n).toEqual({ en: '', ja: '0120-000 (平日 9-18)' })
  })

  it('turning the demo off hides the channel but keeps and saves its value', async () => {
    const p = await open()
    expect($$('#sb-channel option').map((o) => o.textContent?.trim())).toEqual(['Disabled', 'Acme · Website'])
    await setValue('#sb-demo', false)
    expect($('#sb-channel')).toBeNull()
    await click('.sb-save')
    expect((sent(p, 'PUT', '/platform/settings')[0].data as { site_basic: Record<string, unknown> }).site_basic).toMatchObject({ demo_enabled: false, demo_channel_id: 4 })
  })

  it('switching to About and back drops unsaved edits and reads again', async () => {
    const p = await open()
    await setValue('#sb-slogan', 'Unsaved')
    await tab('about')
    expect($('#sb-slogan')).toBeNull()
    expect(($('#sa-body') as HTMLTextAreaElement).value).toBe('Live body')
    expect(text('.sa-status')).toBe('The hotline and ICP number live under General')
    await tab('basic')
    expect(($('#sb-slogan') as HTMLInputElement).value).toBe('Live slogan')
    expect(p.http.count('GET', '/platform/settings')).toBe(3)
  })
})

describe('content blocks', () => {
  const block = (id: number, lang: string, sort: number, extra = {}) => ({ id, kind: 1, lang, title: `B${id}`, content: 'text', attrs: { icon: 'ai' }, sort, enabled: true, ...extra })
  const byLang: Record<string, unknown[]> = {
    'zh-CN': [block(1, 'zh-CN', 1), block(2, 'zh-CN', 2), block(3, 'zh-CN', 3), block(4, 'zh-CN', 4, { enabled: false })],
    ja: [block(9, 'ja', 1)],
  }
  const contents = (http: Page['http']) =>
    http
      .on('GET', '/platform/site/contents', (req) => ({ body: { items: byLang[String(req.params?.lang)] ?? [] } }))
      .on('POST', '/platform/site/contents', { body: { id: 50 } })
      .on('PUT', '/platform/site/contents/9', { body: {} })

  it('the language bar lists only that language\'s blocks; a new one is sent with it, an edit never sends one', async () => {
    const p = await open(contents)
    await tab('home')
    expect(sent(p, 'GET', '/platform/site/contents')[0].params).toEqual({ kind: 1, lang: 'zh-CN' })
    expect($$('.bk-row').map((r) => r.dataset.id)).toEqual(['1', '2', '3', '4'])
    expect(text('.cl-hint')).toBe('Base language — shown on the site whenever a language has no content of its own')
    await click('.cl-lang[data-lang=ja]')
    expect(sent(p, 'GET', '/platform/site/contents').at(-1)?.params).toEqual({ kind: 1, lang: 'ja' })
    expect($$('.bk-row').map((r) => r.dataset.id)).toEqual(['9'])
    expect(text('.cl-hint')).toBe('If this language has no content, the site falls back to Simplified Chinese')
    expect(($('#sh-title') as HTMLInputElement).value).toBe('Live banner')

    await click('.bk-add')
    expect(($('#bk-sort') as HTMLInputElement).value).toBe('2')
    await setValue('#bk-title', 'AI 先に')
    await setValue('#bk-enabled', false)
    await click('.bk-save')
    expect(sent(p, 'POST', '/platform/site/contents')[0].data).toEqual({ kind: 1, title: 'AI 先に', content: '', attrs: { icon: '' }, sort: 2, enabled: false, lang: 'ja' })
    expect($('.modal[data-modal=block]')).toBeNull()

    await click('.bk-row[data-id="9"] .bk-edit')
    await setValue('#bk-title', 'Edited')
    await click('.bk-save')
    const put = sent(p, 'PUT', '/platform/site/contents/9')[0].data as Record<string, unknown>
    expect(put).not.toHaveProperty('lang')
    expect(put).toMatchObject({ kind: 1, title: 'Edited', attrs: { icon: 'ai' }, sort: 1, enabled: true })
  })

  it('a new block in a list of four is offered order 5; a refused save keeps the editor with the server\'s error', async () => {
    await open((http) => contents(http).on('POST', '/platform/site/contents', { status: 400, body: { message: 'Enter a title.' } }))
    await tab('home')
    await click('.bk-add')
    expect(($('#bk-sort') as HTMLInputElement).value).toBe('5')
    await click('.bk-save')
    expect(text('.bk-err')).toBe('Enter a title.')
    expect($('.modal[data-modal=block]')).not.toBeNull()
  })

  it('a feature block without a module is refused on the page; a 300 KB picture is never taken', async () => {
    const p = await open()
    await tab('features')
    await click('.bk-add')
    await setValue('#bk-title', 'Tickets')
    await click('.bk-save')
    expect(text('.bk-err')).toBe('Enter a module name')
    expect(sent(p, 'POST', '/platform/site/contents')).toHaveLength(0)

    await chooseFile('.bk-image-file', fileOf(300 * 1024, 'big.png', 'image/png'))
    expect(text('.bk-err')).toBe('The image must be under 200 KB')
    expect($('.bk-image')).toBeNull()
    await chooseFile('.bk-image-file', fileOf(2048, 'shot.webp', 'image/webp'))
    expect($('.bk-image')).not.toBeNull()
    expect(text('.bk-image-name')).toBe('shot.webp')
    expect(text('.bk-image-btn')).toBe('Change picture')
    await setValue('#bk-module', ' Tickets ')
    p.http.on('POST', '/platform/site/contents', { body: { id: 1 } })
    await click('.bk-save')
    const body = sent(p, 'POST', '/platform/site/contents')[0].data as { attrs: Record<string, string>; enabled: boolean }
    expect(body.attrs.module).toBe('Tickets')
    expect(body.attrs.image).toMatch(/^data:image\/webp;base64,/)
    expect(body.attrs.image_name).toBe('shot.webp')
    expect(body.enabled).toBe(true)
  })

  it('sections: the edited row is tinted and says "Editing…", the others keep their actions; another edit replaces the editor', async () => {
    const sections = [
      { id: 21, kind: 5, lang: 'zh-CN', title: 'Start', content: '# Start', attrs: {}, sort: 1, enabled: true, updated_at: '2024-05-01T10:00:00Z' },
      { id: 22, kind: 5, lang: 'zh-CN', title: 'Agents', content: '# Agents', attrs: {}, sort: 2, enabled: false, updated_at: '2024-05-02T10:00:00Z' },
    ]
    const opened = vi.spyOn(window, 'open').mockImplementation(() => null)
    const p = await open((http) => http.on('GET', '/platform/site/contents', { body: { items: sections } }).on('PUT', '/platform/site/contents/21', { body: {} }))
    await tab('manual')
    expect(sent(p, 'GET', '/platform/site/contents')[0].params).toEqual({ kind: 5, lang: 'zh-CN' })
    await click('.bk-row[data-id="21"] .bk-edit')
    expect($('.bk-row[data-id="21"]')?.classList.contains('editing')).toBe(true)
    expect(text('.bk-row[data-id="21"] .bk-editing')).toBe('Editing…')
    expect($('.bk-row[data-id="21"] .bk-edit')).toBeNull()
    expect($$('.bk-row[data-id="22"] .link-btn').map((b) => b.className.split(' ').at(-1))).toEqual(['bk-edit', 'bk-preview', 'bk-del'])
    await setValue('#bk-title', 'Start here')
    expect(text('.sec-title')).toBe('Edit section: Start')
    await click('.bk-row[data-id="22"] .bk-edit')
    expect(text('.sec-title')).toBe('Edit section: Agents')
    expect(($('#bk-enabled') as HTMLInputElement).checked).toBe(false)
    expect($('.bk-row[data-id="21"] .bk-edit')).not.toBeNull()
    await click('.bk-row[data-id="21"] .bk-preview')
    expect(String(opened.mock.calls[0][0])).toBe('/site/help')
  })

  it('delete asks first with the title; a failure is an error toast and the list stays', async () => {
    const p = await open((http) => contents(http).on('DELETE', '/platform/site/contents/2', { status: 500, body: { message: 'Busy' } }))
    await tab('home')
    void click('.bk-row[data-id="2"] .bk-del')
    expect(await answer(true)).toBe('Delete the block "B2"?')
    expect(sent(p, 'DELETE', '/platform/site/contents/2')).toHaveLength(1)
    expect(errorToasts()).toEqual(['Busy'])
    expect($$('.bk-row')).toHaveLength(4)
  })
})
