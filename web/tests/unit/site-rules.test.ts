// The website editor's rules as tables: the logo and picture size limits,
// the content language's hint (the base language and the fallback), the
// order a new block is offered, what a block save sends per kind, feature
// points, the preview page and the stored settings read over the defaults.
import { afterEach, describe, expect, it } from 'vitest'
import { apiClient } from '@/api/http'
import {
  BASE_LANG,
  blankBlock,
  blockBody,
  blockToForm,
  contentLangs,
  featurePoints,
  IMAGE_MAX_BYTES,
  langHintKey,
  LOGO_MAX_BYTES,
  nextSort,
  previewPath,
  readSiteMember,
  shownImage,
  siteDefaults,
  withinLimit,
  type ContentKind,
  type SiteContent,
} from '@/api/site'
import { mergeOverDefaults } from '@/kit/settings'
import { installFakeHttp } from './fake-http'

describe('file size limits', () => {
  it.each([
    [0, true],
    [100 * 1024 - 1, true],
    [100 * 1024, true],
    [100 * 1024 + 1, false],
    [300 * 1024, false],
    [Number.NaN, false],
  ])('a logo of %i bytes is accepted: %s', (size, ok) => {
    expect(withinLimit(size, LOGO_MAX_BYTES)).toBe(ok)
  })

  it.each([
    [200 * 1024, true],
    [200 * 1024 + 1, false],
    [300 * 1024, false],
  ])('a feature picture of %i bytes is accepted: %s', (size, ok) => {
    expect(withinLimit(size, IMAGE_MAX_BYTES)).toBe(ok)
  })

  it.each([
    ['data:image/png;base64,iVBOR', true],
    ['data:image/svg+xml;base64,PHN2Zz4=', true],
    ['data:image/jpeg;base64,/9j/', true],
    ['data:text/html;base64,PHNjcmlwdD4=', false],
    ['javascript:alert(1)', false],
    ['https://evil.test/logo.png', false],
    ['', false],
    [null, false],
  ])('a stored picture %j is shown: %s', (url, shown) => {
    expect(shownImage(url) !== '').toBe(shown)
  })
})

describe('content languages', () => {
  it('ten languages, the base language first', () => {
    expect(contentLangs).toEqual(['zh-CN', 'zh-TW', 'en', 'ar', 'es', 'ja', 'ko', 'ru', 'fr', 'de'])
    expect(BASE_LANG).toBe('zh-CN')
  })

  it.each(contentLangs.map((l) => [l, l === 'zh-CN' ? 'st.langBase' : 'st.langFallback']))(
    '%s: the hint says %s',
    (lang, key) => {
      expect(langHintKey(lang)).toBe(key)
    },
  )

  it.each([
    [[], 1],
    [[{}, {}, {}, {}], 5],
    [Array.from({ length: 9 }), 10],
  ])('a new block in a list of %j is offered order %i', (list, sort) => {
    expect(nextSort(list)).toBe(sort)
  })
})

describe('block saves', () => {
  const form = { ...blankBlock(3), title: 'T', content: 'C', enabled: false, icon: ' ai ', module: ' AI ', image: 'data:image/png;base64,AA', image_name: 'a.png' }

  it.each<[ContentKind, boolean, Record<string, unknown>]>([
    [1, false, { icon: 'ai' }],
    [2, true, { module: 'AI', image: 'data:image/png;base64,AA', image_name: 'a.png' }],
    [3, true, {}],
    [4, false, {}],
    [5, false, {}],
  ])('kind %i: enabled %s, attrs %j; never a language', (kind, enabled, attrs) => {
    const body = blockBody(kind, form)
    expect(body).toEqual({ kind, title: 'T', content: 'C', attrs, sort: 3, enabled })
    expect(body).not.toHaveProperty('lang')
  })

  it('an edited block keeps attrs members the editor does not show', () => {
    const stored: SiteContent = { id: 4, kind: 1, lang: 'ja', title: 'X', content: '', attrs: { icon: 'team', color: 'blue' }, sort: 2, enabled: true }
    const f = blockToForm(stored)
    expect(f).toMatchObject({ id: 4, icon: 'team', sort: 2, enabled: true })
    expect(blockBody(1, { ...f, icon: 'chart' }).attrs).toEqual({ color: 'blue', icon: 'chart' })
  })

  it.each([
    [3, 3],
    ['7', 7],
    ['', Number.NaN],
  ])('order %j is sent as %s', (sort, sent) => {
    expect(blockBody(3, { ...form, sort }).sort).toBe(sent)
  })

  it.each([
    ['a\n\nb\r\n c \n', 'a / b / c'],
    ['', ''],
    [null, ''],
  ])('feature points %j → %j', (content, shown) => {
    expect(featurePoints(content)).toBe(shown)
  })

  it.each<[ContentKind, string]>([
    [4, '/site/docs'],
    [5, '/site/help'],
  ])('sections of kind %i preview %s', (kind, path) => {
    expect(previewPath(kind)).toBe(path)
  })
})

describe('settings members over the defaults', () => {
  afterEach(() => installFakeHttp(apiClient))

  it.each([
    ['a stored member fills what it has', { hotline: '400', hotline_i18n: { ja: '0120' } }, { hotline: '400', hotline_i18n: { ja: '0120' }, site_enabled: true }],
    ['per-language lines that are not an object become an empty one', { hotline_i18n: 'x' }, { hotline_i18n: {} }],
    ['an array too', { hotline_i18n: ['x'] }, { hotline_i18n: {} }],
    ['nothing stored: the defaults', undefined, { site_enabled: true, demo_enabled: true, demo_channel_id: 0, logo: '' }],
  ])('%s', async (_name, stored, expected) => {
    installFakeHttp(apiClient).on('GET', '/platform/settings', { body: { basic: {}, site_basic: stored } })
    const merged = mergeOverDefaults(siteDefaults().site_basic, await readSiteMember('site_basic'))
    expect(merged).toMatchObject(expected)
  })
})
