// The tenant settings page against a fake REST server: the settings merged over
// the defaults (members the page does not show go back unchanged), saving
// gated on a successful read, the three saves in order stopping at the first
// failure, and the compliance tab.
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { apiClient } from '@/api/http'
import { limitDefaults, parseStored } from '@/api/admin'
import { setLang, translate } from '@/i18n'
import { dialog, toasts } from '@/ui/host'
import TenantSettingsView from '@/views/merchant/TenantSettingsView.vue'
import { installFakeHttp, type FakeHttp } from './fake-http'
import { settle } from './fake-shell'

let http: FakeHttp
let wrapper: VueWrapper | undefined

const COMPLIANCE = { subprocessors: [], dpa: 'Agreement text\nline 2', dpa_version: '3', signed: false, signed_by: '', signed_version: '' }

async function open(settings: unknown, compliance: unknown = { body: COMPLIANCE }) {
  http = installFakeHttp(apiClient)
    .on('GET', '/admin/settings', settings as { body: unknown })
    .on('GET', '/admin/compliance', compliance as { body: unknown })
    .on('PUT', '/admin/tenant-name', { body: {} })
    .on('PUT', '/admin/tenant-locale', { body: {} })
    .on('PUT', '/admin/limit-settings', { body: {} })
  wrapper = mount(TenantSettingsView, { global: { mocks: { $t: translate } }, attachTo: document.body })
  await flushPromises()
  await settle()
}

const $ = <T extends Element = HTMLElement>(sel: string) => document.querySelector<T>(sel)!
const tab = async (id: string) => {
  $(`.ts-tab[data-tab="${id}"]`).click()
  await flushPromises()
}
const saveButtons = () => [...document.querySelectorAll<HTMLButtonElement>('.ts-save')]
const puts = () => http.requests.filter((r) => r.method === 'PUT').map((r) => [r.url, r.data])
const clickSave = async (i = 0) => {
  saveButtons()[i].click()
  await settle()
}

beforeAll(() => setLang('en'))
beforeEach(() => toasts.splice(0))
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  document.body.innerHTML = ''
  dialog.value?.answer(false)
})

describe('settings merged over the defaults', () => {
  const defaults = limitDefaults()
  it.each([
    ['nothing stored', undefined, defaults],
    ['JSON text with only the idle lock', '{"idle_lock_min":10}', { ...defaults, idle_lock_min: 10 }],
    ['an object with AI limits', { max_concurrent: 4, ai_daily_limit: 500 }, { ...defaults, max_concurrent: 4, ai_daily_limit: 500 }],
    ['JSON text with nested AI members', '{"ai":{"rounds":3},"assign_mode":"auto"}', { ...defaults, ai: { rounds: 3 }, assign_mode: 'auto' }],
    ['a null member keeps its default', { idle_lock_min: null, conv_visibility: 'mine' }, { ...defaults, conv_visibility: 'mine' }],
  ])('%s: the save sends %j', async (_what, stored, sent) => {
    await open({ body: { name: 'Acme', default_lang: 'en', timezone: 'Asia/Tokyo', limit_settings: stored } })
    await clickSave()
    expect(puts()).toEqual([
      ['/admin/tenant-name', { name: 'Acme' }],
      ['/admin/tenant-locale', { default_lang: 'en', timezone: 'Asia/Tokyo' }],
      ['/admin/limit-settings', sent],
    ])
    expect(toasts.map((t) => [t.type, t.text])).toEqual([['success', 'Saved']])
  })

  it('shows the stored values on each tab; a zone outside the list stays chosen', async () => {
    await open({ body: { name: 'Acme', default_lang: 'ja', timezone: 'Africa/Cairo', limit_settings: '{"idle_lock_min":10}' } })
    expect($<HTMLInputElement>('#ts-name').value).toBe('Acme')
    expect($<HTMLSelectElement>('#ts-lang').value).toBe('ja')
    expect($<HTMLSelectElement>('#ts-tz').value).toBe('Africa/Cairo')
    expect($<HTMLSelectElement>('#ts-tz').options).toHaveLength(22)
    await tab('security')
    expect($<HTMLInputElement>('input[name="idle_lock_min"]:checked').value).toBe('10')
    expect($<HTMLInputElement>('input[name="conv_visibility"]:checked').value).toBe('all')
    await tab('serving')
    expect($<HTMLInputElement>('#ts-cap').value).toBe('8')
    expect($<HTMLInputElement>('input[name="assign_mode"]:checked').value).toBe('manual')
  })

  it.each([
    ['{"a":', true],
    ['[1,2]', true],
    ['42', true],
    ['null', false],
    ['', false],
  ])('stored limits %j unreadable: %s', (text, bad) => {
    if (bad) expect(() => parseStored(text, 'limit_settings')).toThrow()
    else expect(parseStored(text, 'limit_settings')).toEqual({})
  })
})

describe('saving only after a read succeeded', () => {
  it.each([
    ['a server error', { status: 500, body: { message: 'Database busy' } }, 'Database busy'],
    ['a lost connection', { network: true }, 'Network problem — please try again in a moment'],
    ['limits the page cannot read', { body: { name: 'Acme', limit_settings: '{"idle' } }, 'The server sent settings in a form that cannot be read'],
  ])('%s: the error is shown and every save button is off', async (_what, answer, message) => {
    await open(answer)
    expect($('.ts-load-error').textContent).toContain(message)
    expect(saveButtons().map((b) => b.disabled)).toEqual([true, true, true])
    await clickSave(1)
    expect(puts()).toEqual([])
    // the defaults are still in the form, but they are never sent
    await tab('security')
    expect($<HTMLInputElement>('input[name="idle_lock_min"]:checked').value).toBe('0')
  })

  it('reading again after a failure brings the values and allows saving', async () => {
    await open({ status: 503, body: { message: 'Later' } })
    http.on('GET', '/admin/settings', { body: { name: 'Acme', limit_settings: { idle_lock_min: 30, ai_daily_limit: 7 } } })
    $('.ts-load-error button').click()
    await settle()
    expect(document.querySelector('.ts-load-error')).toBeNull()
    expect(saveButtons().every((b) => !b.disabled)).toBe(true)
    await clickSave(2)
    expect(puts()[2][1]).toMatchObject({ idle_lock_min: 30, ai_daily_limit: 7 })
  })
})

describe('the three saves', () => {
  it('a save on the routing tab also stores the basics, with the edits of every tab', async () => {
    await open({ body: { name: 'Acme', default_lang: 'zh-CN', timezone: 'Asia/Shanghai', limit_settings: {} } })
    const name = $<HTMLInputElement>('#ts-name')
    name.value = 'Acme Global'
    name.dispatchEvent(new Event('input'))
    const tz = $<HTMLSelectElement>('#ts-tz')
    tz.value = 'Europe/Paris'
    tz.dispatchEvent(new Event('change'))
    await tab('security')
    $<HTMLInputElement>('input[name="idle_lock_min"][value="30"]').click()
    await tab('serving')
    const cap = $<HTMLInputElement>('#ts-cap')
    cap.value = ''
    cap.dispatchEvent(new Event('input'))
    await clickSave(1)
    expect(puts()).toEqual([
      ['/admin/tenant-name', { name: 'Acme Global' }],
      ['/admin/tenant-locale', { default_lang: 'zh-CN', timezone: 'Europe/Paris' }],
      ['/admin/limit-settings', { ...limitDefaults(), idle_lock_min: 30, max_concurrent: '' }],
    ])
  })

  it.each([
    ['/admin/tenant-name', 1],
    ['/admin/tenant-locale', 2],
    ['/admin/limit-settings', 3],
  ])('%s refused: the requests stop there, its message shows, no success', async (path, sent) => {
    await open({ body: { name: 'Acme', limit_settings: {} } })
    http.on('PUT', path, { status: 400, body: { message: 'Refused here' } })
    await clickSave()
    expect(puts().map((p) => p[0])).toHaveLength(sent)
    expect(toasts.map((t) => [t.type, t.text])).toEqual([['error', 'Refused here']])
  })
})

describe('compliance', () => {
  it.each([
    ['signed without a name', { ...COMPLIANCE, signed: true, signed_version: '3', signed_by: '' }, 'Signed v3 (-)'],
    ['signed', { ...COMPLIANCE, signed: true, signed_version: '2', signed_by: 'Ada' }, 'Signed v2 (Ada)'],
  ])('%s: %s', async (_what, info, tag) => {
    await open({ body: {} }, { body: info })
    await tab('compliance')
    expect($('.cp-signed').textContent!.trim()).toBe(tag)
    expect(document.querySelector('.cp-sign')).toBeNull()
  })

  it('without an agreement there is no agreement part; a failed read shows its error with a reload beside the region', async () => {
    await open({ body: { data_region: 'eu-central' } }, { body: { subprocessors: [{ name: 'Mail Co', purpose: 'E-mail', region: 'SG' }] } })
    await tab('compliance')
    expect(document.querySelector('.cp-dpa')).toBeNull()
    expect($('.cp-sp tbody').textContent).toContain('Mail Co')
    wrapper!.unmount()
    document.body.innerHTML = ''
    await open({ body: { name: 'Acme' } }, { status: 500 })
    await tab('compliance')
    expect($('.cp-region').textContent).toBe('-')
    expect(document.querySelector('.cp-load-error button')).not.toBeNull()
    expect(document.querySelector('.cp-no-sp')).toBeNull()
    expect(document.querySelector('.cp-dpa')).toBeNull()
    http.on('GET', '/admin/compliance', { body: COMPLIANCE })
    $('.cp-load-error button').click()
    await flushPromises()
    await settle()
    expect(document.querySelector('.cp-load-error')).toBeNull()
    expect(document.querySelector('.cp-sign')).not.toBeNull()
  })

  it('signing asks first, posts, says so and reads the state again', async () => {
    await open({ body: {} })
    await tab('compliance')
    $('.cp-view').click()
    await flushPromises()
    expect($('.dpa-text').textContent).toBe('Agreement text\nline 2')
    http.on('POST', '/admin/compliance/sign-dpa', { body: {} })
    $('.cp-sign').click()
    await flushPromises()
    expect(dialog.value?.request.message).toContain('Sign the current version of the DPA')
    http.on('GET', '/admin/compliance', { body: { ...COMPLIANCE, signed: true, signed_by: 'Ada', signed_version: '3' } })
    dialog.value!.answer(true)
    await settle()
    expect(http.count('POST', '/admin/compliance/sign-dpa')).toBe(1)
    expect(toasts.map((t) => t.text)).toEqual(['Signed and recorded'])
    expect($('.cp-signed').textContent!.trim()).toBe('Signed v3 (Ada)')
  })
})
