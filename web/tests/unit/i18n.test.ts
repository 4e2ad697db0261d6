import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

type I18n = typeof import('@/i18n')

async function freshI18n(): Promise<I18n> {
  vi.resetModules()
  return await import('@/i18n')
}

beforeEach(() => {
  localStorage.clear()
  document.documentElement.removeAttribute('lang')
  document.documentElement.removeAttribute('dir')
})

afterEach(() => {
  for (const code of ['en', 'ar', 'ru', 'ja']) vi.doUnmock(`@/i18n/locales/${code}`)
  vi.doUnmock('@/i18n/locales/fr')
  vi.doUnmock('@/i18n/locales/de')
  vi.doUnmock('@/i18n/locales/zh-CN')
  vi.restoreAllMocks()
})

describe('resolveLang', () => {
  it.each([
    ['', 'zh-CN'],
    ['   ', 'zh-CN'],
    [undefined, 'zh-CN'],
    ['zh-CN', 'zh-CN'],
    ['ZH', 'zh-CN'],
    ['zh-cn', 'zh-CN'],
    ['zh-Hans-CN', 'zh-CN'],
    ['zh-SG', 'zh-CN'],
    ['zh-TW', 'zh-TW'],
    ['zh-hk', 'zh-TW'],
    ['zh-Hant-HK', 'zh-TW'],
    ['zh-MO', 'zh-TW'],
    ['en', 'en'],
    ['en-US', 'en'],
    [' EN-gb ', 'en'],
    ['ar-EG', 'ar'],
    ['es-419', 'es'],
    ['ja-JP', 'ja'],
    ['ko-KR', 'ko'],
    ['ru-RU', 'ru'],
    ['fr-CA', 'fr'],
    ['de-AT-x-foo', 'de'],
    ['pt-BR', 'zh-CN'],
    ['xx', 'zh-CN'],
    ['-', 'zh-CN'],
  ])('%j -> %s', async (input, want) => {
    const { resolveLang } = await freshI18n()
    expect(resolveLang(input)).toBe(want)
  })
})

describe('translate', () => {
  it('before any catalogue is loaded every key is itself', async () => {
    const { translate, hasKey } = await freshI18n()
    expect(translate('common.cancel')).toBe('common.cancel')
    expect(hasKey('app.title')).toBe(false)
  })

  it.each([
    ['no.such.key', undefined, 'no.such.key'],
    ['common.total', undefined, '{n} in total'],
    ['common.total', { n: 0 }, '0 in total'],
    ['common.total', { n: 12 }, '12 in total'],
    ['common.total', { other: 1 }, '{n} in total'],
    ['dsk.updateReady', { v: '1.2.0' }, 'Version 1.2.0 has been downloaded in the background. Restart to apply.'],
    ['dsk.updateReady', { v: '' }, 'Version  has been downloaded in the background. Restart to apply.'],
  ])('en: %s with %j', async (key, params, want) => {
    const { translate, setLang } = await freshI18n()
    await setLang('en')
    expect(translate(key, params)).toBe(want)
  })
})

describe('counted texts', () => {
  const MONTHS = {
    en: '{n, plural, one {# month} other {# months}}',
    ar: '{n, plural, zero {# شهر} one {شهر واحد} two {شهران} few {# أشهر} many {# شهرًا} other {# شهر}}',
    ru: '{n, plural, one {# месяц} few {# месяца} many {# месяцев} other {# месяца}}',
    ja: '{n} か月',
  }
  async function inLang(code: keyof typeof MONTHS, extra: Record<string, string> = {}) {
    vi.doMock(`@/i18n/locales/${code}`, () => ({ default: { 'x.months': MONTHS[code], ...extra } }))
    const i = await freshI18n()
    await i.setLang(code)
    return i
  }

  it.each([
    ['en', 1, '1 month'],
    ['en', 0, '0 months'],
    ['en', 2, '2 months'],
    ['en', 1234567, '1,234,567 months'],
    ['ar', 0, '# شهر'],
    ['ar', 1, 'شهر واحد'],
    ['ar', 2, 'شهران'],
    ['ar', 3, '# أشهر'],
    ['ar', 11, '# شهرًا'],
    ['ar', 100, '# شهر'],
    ['ru', 1, '1 месяц'],
    ['ru', 21, '21 месяц'],
    ['ru', 3, '3 месяца'],
    ['ru', 5, '5 месяцев'],
    ['ru', 11, '11 месяцев'],
    ['ja', 1, '1 か月'],
  ] as const)('%s, %d: %j', async (code, n, want) => {
    const i = await inLang(code)
    // (# stands for the count in the language's own digits)
    expect(i.translate('x.months', { n })).toBe(want.replace('#', new Intl.NumberFormat(code).format(n)))
  })

  it('a count given as text picks its form and shows as given; other placeholders are filled', async () => {
    const i = await inLang('en', { 'x.left': 'Only {n, plural, one {# credit} other {# credits}} left for {name}' })
    expect(i.translate('x.left', { n: '1', name: 'Ann' })).toBe('Only 1 credit left for Ann')
    expect(i.translate('x.left', { n: '1,000', name: 'Ann' })).toBe('Only 1,000 credits left for Ann')
    expect(i.translate('x.left', { n: 'many', name: 'Ann' })).toBe('Only many credits left for Ann')
  })

  it('a count written in Arabic-Indic digits picks its form too', async () => {
    const i = await inLang('ar')
    expect(i.translate('x.months', { n: '١' })).toBe('شهر واحد')
    expect(i.translate('x.months', { n: '١١' })).toBe('١١ شهرًا')
    expect(i.translate('x.months', { n: '١٬٠٠٠' })).toBe('١٬٠٠٠ شهر')
  })

  it('a category the text lacks takes "other"; no count at all takes "other"; without params the text stays', async () => {
    const i = await inLang('ar', { 'x.short': '{n, plural, one {رسالة واحدة} other {# رسالة}}' })
    expect(i.translate('x.short', { n: 2 })).toBe(new Intl.NumberFormat('ar').format(2) + ' رسالة')
    expect(i.translate('x.short', {})).toBe(' رسالة')
    expect(i.translate('x.short')).toBe('{n, plural, one {رسالة واحدة} other {# رسالة}}')
  })

  it('reads the blocks of a text, nested placeholders and all, and leaves a broken one as text', async () => {
    const { pluralBlocks } = await freshI18n()
    const text = 'A {n, plural, one {# item of {name}} other {# items of {name}}} B'
    expect(pluralBlocks(text)).toEqual([
      { start: 2, end: text.length - 2, name: 'n', forms: { one: '# item of {name}', other: '# items of {name}' } },
    ])
    expect(pluralBlocks('{n, plural, one {x} other {y}')).toEqual([])
    expect(pluralBlocks('{n, plural, sometimes {x}}')).toEqual([])
    expect(pluralBlocks('{n} plain')).toEqual([])
  })
})

describe('setLang', () => {
  it('"ar" makes the document right to left; the others left to right', async () => {
    const i = await freshI18n()
    await i.setLang('ar')
    expect(i.textDir.value).toBe('rtl')
    expect(document.documentElement.getAttribute('dir')).toBe('rtl')
    expect(document.documentElement.getAttribute('lang')).toBe('ar')
    await i.setLang('ja')
    expect(i.textDir.value).toBe('ltr')
    expect(document.documentElement.getAttribute('dir')).toBe('ltr')
    expect(i.currentLang.value).toBe('ja')
    expect(localStorage.getItem('lang')).toBe('ja')
  })

  it('stores the resolved code: "zh-hk" stores "zh-TW"', async () => {
    const i = await freshI18n()
    await i.setLang('zh-hk')
    expect(localStorage.getItem('lang')).toBe('zh-TW')
    expect(i.translate('common.saved')).toBe('已儲存')
  })

  it('a language is laid over simplified Chinese', async () => {
    vi.doMock('@/i18n/locales/de', () => ({ default: { 'common.saved': 'Gespeichert' } }))
    const i = await freshI18n()
    await i.setLang('de')
    expect(i.translate('common.saved')).toBe('Gespeichert')
    expect(i.translate('common.cancel')).toBe('取消')
  })

  it('a catalogue that fails to load falls back to simplified Chinese with the warning', async () => {
    vi.doMock('@/i18n/locales/fr', () => {
      throw new Error('offline')
    })
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const i = await freshI18n()
    await i.setLang('fr')
    expect(i.currentLang.value).toBe('fr')
    expect(localStorage.getItem('lang')).toBe('fr')
    expect(i.translate('app.title')).toBe('ov-rix 智能客服')
    expect(warn).toHaveBeenCalledTimes(1)
    expect(warn.mock.calls[0][0]).toBe('[i18n] 语言包 fr 加载失败，已回落 zh-CN')
    expect(warn.mock.calls[0][1]).toBeInstanceOf(Error)
  })

  it('a failed base catalogue shows keys and is tried again on the next call', async () => {
    let fail = true
    vi.doMock('@/i18n/locales/zh-CN', async () => {
      if (fail) throw new Error('offline')
      return { default: { 'common.saved': '已保存' } }
    })
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    const i = await freshI18n()
    await i.setLang('zh-CN')
    expect(i.translate('common.saved')).toBe('common.saved')
    fail = false
    vi.resetModules() // forget the failed module so it is fetched again
    await i.setLang('zh-CN')
    expect(i.translate('common.saved')).toBe('已保存')
  })

  it('two overlapping calls: the one that finishes last is in force, consistently', async () => {
    let releaseFr!: () => void
    const frGate = new Promise<void>((r) => (releaseFr = r))
    vi.doMock('@/i18n/locales/fr', async () => {
      await frGate
      return { default: { 'app.title': 'FR' } }
    })
    vi.doMock('@/i18n/locales/de', () => ({ default: { 'app.title': 'DE' } }))
    const i = await freshI18n()
    await i.setLang('zh-CN') // base loaded, so both calls only wait for their own catalogue
    const fr = i.setLang('fr')
    const de = i.setLang('de')
    await de
    expect(i.currentLang.value).toBe('de')
    expect(i.translate('app.title')).toBe('DE')
    releaseFr()
    await fr
    expect(i.currentLang.value).toBe('fr')
    expect(i.translate('app.title')).toBe('FR')
    expect(document.documentElement.getAttribute('lang')).toBe('fr')
    expect(localStorage.getItem('lang')).toBe('fr')
    expect(i.textDir.value).toBe('ltr')
  })
})

describe('start language', () => {
  it('stored "ar" starts right to left', async () => {
    localStorage.setItem('lang', 'ar')
    const i = await freshI18n()
    expect(i.currentLang.value).toBe('ar')
    expect(i.textDir.value).toBe('rtl')
  })

  it('nothing stored and a British English browser: English, stored once set', async () => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-GB')
    const i = await freshI18n()
    expect(i.currentLang.value).toBe('en')
    await i.setLang(i.currentLang.value)
    expect(localStorage.getItem('lang')).toBe('en')
  })

  it('a malformed stored code resolves to a supported one', async () => {
    localStorage.setItem('lang', '%%bogus')
    const i = await freshI18n()
    expect(i.currentLang.value).toBe('zh-CN')
  })
})
