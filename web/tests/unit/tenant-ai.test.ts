// AI settings: aliases and glossary texts, the low-balance bar, one copy of
// the AI settings shared by the tabs (the translation choices enter it only
// through the Translate save), the Model save's two requests, the limits
// saved whole, saving gated on the start read, and the blocked words.
import { afterEach, describe, expect, it } from 'vitest'
import { glossaryLines, splitAliases } from '@/api/ai'
import AiSettingsView from '@/views/merchant/AiSettingsView.vue'
import { toasts } from '@/ui/host'
import { $, $$, cleanup, click, enter, errorToasts, idle, mountPage, setValue, type Page } from './page-harness'

let page: Page | undefined
afterEach(() => {
  cleanup(page)
  page = undefined
})

describe('texts typed as lists', () => {
  it.each([
    ['A，B、C, ,D', ['A', 'B', 'C', 'D']],
    ['', []],
    [' fake orders , bestellbetrug ', ['fake orders', 'bestellbetrug']],
  ])('aliases %j', (text, list) => {
    expect(splitAliases(text)).toEqual(list)
  })

  it('a glossary of 60 lines keeps the first 50; blank lines do not count', () => {
    const lines = Array.from({ length: 60 }, (_, i) => ` term${i + 1} `)
    const text = ['', ...lines.slice(0, 10), '   ', ...lines.slice(10)].join('\n')
    expect(glossaryLines(text)).toEqual(Array.from({ length: 50 }, (_, i) => `term${i + 1}`))
  })
})

const MODELS = [
  { id: 1, name: 'Fast', model: 'fast-1', credit_price: 1 },
  { id: 2, name: 'Smart', model: 'smart-2', credit_price: 3 },
]
const SETTINGS = {
  name: 'Acme',
  chat_model_id: 1,
  credits_balance: 500,
  ai_settings: { handoff_rounds: 3, enabled: true, translate_model_id: 2, translate_glossary: ['Acme'], extra: 'kept' },
  limit_settings: { max_concurrent: 8, visitor_daily_ai: 50 },
}

async function open(settings: unknown = { body: SETTINGS }, models: unknown = { body: { chat: MODELS } }) {
  page = await mountPage(AiSettingsView, {
    path: '/merchant/ai',
    routes: (http) =>
      http
        .on('GET', '/admin/settings', settings as { body: unknown })
        .on('GET', '/admin/models', models as { body: unknown })
        .on('PUT', '/admin/ai-model', { body: {} })
        .on('PUT', '/admin/ai-settings', { body: {} })
        .on('PUT', '/admin/limit-settings', { body: {} })
        .on('GET', '/admin/sensitive-words', { body: { items: [] } }),
  })
  return page
}
const tab = (id: string) => click(`.ai-tab[data-tab="${id}"]`)
const puts = (p: Page) => p.http.requests.filter((r) => r.method === 'PUT').map((r) => [r.url, r.data])

describe('AiSettingsView', () => {
  it.each([
    [9, true],
    [10, false],
    [undefined, true],
  ])('credits %s: low-balance bar %s', async (credits, shown) => {
    await open({ body: { ...SETTINGS, credits_balance: credits } })
    expect(!!$('.ai-low')).toBe(shown)
    if (shown) expect($('.ai-low')!.textContent).toContain(`Credit balance is low (${credits ?? 0})`)
  })

  it('the chosen model and the rounds are saved: model first, then the whole settings', async () => {
    const p = await open()
    expect($('.ai-model.on')!.dataset.id).toBe('1')
    await click('.ai-model[data-id="2"]')
    await tab('handoff')
    await setValue('#ai-rounds', '7')
    await tab('model')
    await click('.ai-save-model')
    expect(puts(p)).toEqual([
      ['/admin/ai-model', { model_id: 2 }],
      ['/admin/ai-settings', { ...SETTINGS.ai_settings, handoff_rounds: 7 }],
    ])
    expect(toasts.at(-1)!.text).toBe('Saved')
  })

  it('a refused model stops before the settings', async () => {
    const p = await open()
    p.http.on('PUT', '/admin/ai-model', { status: 400, body: { message: 'Unknown model' } })
    await click('.ai-save-model')
    expect(puts(p).map((x) => x[0])).toEqual(['/admin/ai-model'])
    expect(errorToasts()).toEqual(['Unknown model'])
  })

  it('no pool models: the grid says so and the model save sends null', async () => {
    const p = await open({ body: { ...SETTINGS, chat_model_id: 0 } }, { body: { chat: [] } })
    expect($('.ai-no-models')).not.toBeNull()
    await click('.ai-save-model')
    expect(puts(p)[0]).toEqual(['/admin/ai-model', { model_id: null }])
  })

  it('a switch turned on is stored by the Handoff save; a translation choice only by the Translate save', async () => {
    const p = await open()
    await tab('switches')
    await click('.ai-switch[data-key="mask_enabled"]')
    await tab('translate')
    expect(($('#ai-glossary') as HTMLTextAreaElement).value).toBe('Acme')
    const model = $('#ai-translate-model') as HTMLSelectElement
    model.selectedIndex = 0 // "Same as the chat model"
    model.dispatchEvent(new Event('change'))
    await setValue('#ai-glossary', 'Acme\n\n X200 \n')
    await tab('handoff')
    await click('.ai-save-handoff')
    await tab('switches')
    await click('.ai-save-switches')
    await tab('translate')
    await click('.ai-save-translate')
    await tab('switches')
    await click('.ai-save-switches')
    const bodies = puts(p).map((x) => x[1] as Record<string, unknown>)
    expect(bodies[0]).toMatchObject({ mask_enabled: true, translate_model_id: 2, translate_glossary: ['Acme'], extra: 'kept' })
    expect(bodies[1]).toMatchObject({ translate_model_id: 2, translate_glossary: ['Acme'] })
    expect(bodies[2]).toMatchObject({ mask_enabled: true, translate_model_id: null, translate_glossary: ['Acme', 'X200'] })
    expect(bodies[3]).toMatchObject({ translate_model_id: null, translate_glossary: ['Acme', 'X200'] })
  })

  it('the limits go out whole, with the members of the settings page; absent ones show empty', async () => {
    const p = await open()
    await tab('limits')
    expect(($('#ai-visitor_daily_ai') as HTMLInputElement).value).toBe('50')
    expect(($('#ai-msg_rate_per10s') as HTMLInputElement).value).toBe('')
    await setValue('#ai-upload_daily_mb', '30')
    await click('.ai-save-limits')
    expect(puts(p)).toEqual([['/admin/limit-settings', { max_concurrent: 8, visitor_daily_ai: 50, upload_daily_mb: 30 }]])
  })

  it.each([
    ['the settings', { status: 500, body: { message: 'Busy' } }, { body: { chat: MODELS } }, 'Busy'],
    ['the model pool', { body: SETTINGS }, { network: true }, 'Network problem'],
    ['AI settings the page cannot read', { body: { ...SETTINGS, ai_settings: '{"x":' } }, { body: { chat: MODELS } }, 'cannot be read'],
  ])('a failed read of %s: the error shows and every save stays off until a read succeeds', async (_what, settings, models, text) => {
    const p = await open(settings, models)
    expect($('.ai-load-error')!.textContent).toContain(text)
    expect($$('[class*="ai-save"]').every((b) => (b as HTMLButtonElement).disabled)).toBe(true)
    expect($('.ai-low')).toBeNull()
    await click('.ai-save-handoff')
    expect(puts(p)).toEqual([])
    p.http.on('GET', '/admin/settings', { body: SETTINGS }).on('GET', '/admin/models', { body: { chat: MODELS } })
    await click('.ai-load-error button')
    expect($('.ai-load-error')).toBeNull()
    await click('.ai-save-switches')
    expect(puts(p)).toEqual([['/admin/ai-settings', SETTINGS.ai_settings]])
  })

  it('blocked words: read when the tab is chosen; add with Enter, aliases split; edit one row; delete at once', async () => {
    const p = await open()
    expect(p.http.count('GET', '/admin/sensitive-words')).toBe(0)
    p.http.on('GET', '/admin/sensitive-words', {
      body: { items: [{ id: 4, word: 'spam', aliases: ['junk', 'pub'], created_at: '2025-03-01T00:00:00Z' }] },
    })
    await tab('sensitive')
    expect($('.ai-word-row td:nth-child(2)')!.textContent).toBe('junk、pub')
    p.http.on('POST', '/admin/sensitive-words', { body: { id: 5 } })
    await setValue('.ai-new-word', '   ')
    await enter('.ai-new-word')
    expect(p.http.count('POST', '/admin/sensitive-words')).toBe(0)
    await setValue('.ai-new-word', ' scam ')
    await setValue('.ai-new-aliases', 'A，B、C, ,D')
    const el = $('.ai-new-aliases')!
    el.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
    await enter('.ai-new-aliases')
    expect(p.http.requests.find((r) => r.method === 'POST')!.data).toEqual({ word: 'scam', aliases: ['A', 'B', 'C', 'D'] })
    expect(($('.ai-new-word') as HTMLInputElement).value).toBe('')
    expect(p.http.count('GET', '/admin/sensitive-words')).toBe(2)

    p.http.on('PUT', '/admin/sensitive-words/4', { body: {} })
    await click('.ai-word-row [data-act="edit"]')
    expect(($('.ai-edit-aliases') as HTMLInputElement).value).toBe('junk、pub')
    await setValue('.ai-edit-aliases', 'junk、pub、ads')
    await click('.ai-word-row [data-act="save"]')
    expect(p.http.requests.find((r) => r.method === 'PUT')!.data).toEqual({ word: 'spam', aliases: ['junk', 'pub', 'ads'] })
    expect($('.ai-edit-word')).toBeNull()

    p.http.on('DELETE', '/admin/sensitive-words/4', { body: {} })
    await click('.ai-word-row [data-act="delete"]')
    expect(p.http.count('DELETE', '/admin/sensitive-words/4')).toBe(1)
    expect(p.http.count('GET', '/admin/sensitive-words')).toBe(4)
    await idle()
  })
})
