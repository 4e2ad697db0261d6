// Translation runtime: ten UI languages, flat catalogues loaded on demand,
// simplified Chinese as the base every other language is laid over.
import { readonly, ref, shallowRef } from 'vue'
import { LS, lsGet, lsSet } from '@/storage'

export type Catalogue = Readonly<Record<string, string>>

export const languages = [
  { code: 'zh-CN', name: '简体中文' },
  { code: 'zh-TW', name: '繁體中文' },
  { code: 'en', name: 'English' },
  { code: 'ar', name: 'العربية' },
  { code: 'es', name: 'Español' },
  { code: 'ja', name: '日本語' },
  { code: 'ko', name: '한국어' },
  { code: 'ru', name: 'Русский' },
  { code: 'fr', name: 'Français' },
  { code: 'de', name: 'Deutsch' },
] as const

export type LangCode = (typeof languages)[number]['code']
export type TextDir = 'ltr' | 'rtl'

export const DEFAULT_LANG: LangCode = 'zh-CN'
const RTL_LANGS: ReadonlySet<string> = new Set(['ar'])

const ALIASES: Readonly<Record<string, LangCode>> = {
  zh: 'zh-CN',
  'zh-hans': 'zh-CN',
  'zh-hans-cn': 'zh-CN',
  'zh-sg': 'zh-CN',
  'zh-my': 'zh-CN',
  'zh-hant': 'zh-TW',
  'zh-hant-tw': 'zh-TW',
  'zh-hk': 'zh-TW',
  'zh-mo': 'zh-TW',
}

// One module per language; each becomes its own chunk, fetched when first needed.
const loaders: Record<LangCode, () => Promise<{ default: Catalogue }>> = {
  'zh-CN': () => import('./locales/zh-CN'),
  'zh-TW': () => import('./locales/zh-TW'),
  en: () => import('./locales/en'),
  ar: () => import('./locales/ar'),
  es: () => import('./locales/es'),
  ja: () => import('./locales/ja'),
  ko: () => import('./locales/ko'),
  ru: () => import('./locales/ru'),
  fr: () => import('./locales/fr'),
  de: () => import('./locales/de'),
}

function exactCode(s: string): LangCode | undefined {
  return languages.find((l) => l.code.toLowerCase() === s)?.code
}

/** Any language code (stored, from the browser, from the server) to one of the ten. */
export function resolveLang(input: unknown): LangCode {
  const s = typeof input === 'string' ? input.trim().toLowerCase() : ''
  if (!s) return DEFAULT_LANG
  const direct = exactCode(s) ?? ALIASES[s]
  if (direct) return direct
  const parts = s.split('-')
  for (let n = parts.length - 1; n >= 1; n--) {
    const head = parts.slice(0, n).join('-')
    const hit = exactCode(head) ?? ALIASES[head]
    if (hit) return hit
  }
  return DEFAULT_LANG
}

export function dirOf(code: string): TextDir {
  return RTL_LANGS.has(code) ? 'rtl' : 'ltr'
}

function startLang(): LangCode {
  const stored = lsGet(LS.lang)
  if (stored) return resolveLang(stored)
  return resolveLang(typeof navigator !== 'undefined' ? navigator.language : '')
}

const lang = ref<LangCode>(startLang())
const dir = ref<TextDir>(dirOf(lang.value))
const active = shallowRef<Catalogue>({})
let baseCatalogue: Catalogue = {}
const cache = new Map<LangCode, Catalogue>()

/** The language in force (reactive, read-only). */
export const currentLang = readonly(lang)
/** "rtl" for Arabic, else "ltr" (reactive, read-only). */
export const textDir = readonly(dir)

async function loadCatalogue(code: LangCode): Promise<Catalogue> {
  const hit = cache.get(code)
  if (hit) return hit
  try {
    const mod = await loaders[code]()
    const cat = mod.default ?? {}
    cache.set(code, cat)
    return cat
  } catch (err) {
    console.warn('[i18n] 语言包 ' + code + ' 加载失败，已回落 ' + DEFAULT_LANG, err)
    return {}
  }
}

/** Makes a language the one in force: catalogue, document lang and dir, stored `lang`. */
export async function setLang(input: unknown): Promise<void> {
  const code = resolveLang(input)
  if (Object.keys(baseCatalogue).length === 0) {
    baseCatalogue = await loadCatalogue(DEFAULT_LANG)
  }
  let next: Catalogue
  if (code === DEFAULT_LANG) {
    next = baseCatalogue
  } else {
    next = { ...baseCatalogue, ...(await loadCatalogue(code)) }
  }
  // Everything changes together, so the state is consistent whichever call finishes last.
  const d = dirOf(code)
  lang.value = code
  dir.value = d
  active.value = next
  if (typeof document !== 'undefined') {
    document.documentElement.setAttribute('lang', code)
    document.documentElement.setAttribute('dir', d)
  }
  lsSet(LS.lang, code)
}

export type TranslateParams = Record<string, string | number | boolean | null | undefined>

// ---- counted texts ----
// A text that depends on a count holds its forms in the ICU plural form:
//   "{n, plural, one {# month} other {# months}}"
// with one form per plural category its language needs (Intl.PluralRules:
// Arabic zero, one, two, few, many, other; Russian one, few, many, other;
// Chinese, Japanese and Korean only other, so they may write the text plainly).
// The form of the count's category is used (other when the text lacks it); "#"
// in it is the count written in the language's digits and grouping; other
// placeholders are filled as anywhere.

/** One `{name, plural, …}` of a text: where it stands and its forms by category. */
export interface PluralBlock {
  start: number
  end: number
  name: string
  forms: Record<string, string>
}

const PLURAL_HEAD = /\{([A-Za-z0-9_]+),\s*plural,/g

/** The plural blocks of a text (none for a plain text); a malformed block is left as text. */
export function pluralBlocks(text: string): PluralBlock[] {
  const blocks: PluralBlock[] = []
  for (const head of text.matchAll(PLURAL_HEAD)) {
    let i = head.index + head[0].length
    const forms: Record<string, string> = {}
    let ok = false
    for (;;) {
      const m = /^\s*(zero|one|two|few|many|other)\s*\{/.exec(text.slice(i))
      if (!m) {
        ok = /^\s*\}/.test(text.slice(i)) && Object.keys(forms).length > 0
        if (ok) i += /^\s*\}/.exec(text.slice(i))![0].length
        break
      }
      let depth = 1
      let j = i + m[0].length
      for (; j < text.length && depth > 0; j++) {
        if (text[j] === '{') depth++
        else if (text[j] === '}') depth--
      }
      if (depth > 0) break
      forms[m[1]] = text.slice(i + m[0].length, j - 1)
      i = j
    }
    if (ok && !blocks.some((b) => head.index < b.end)) blocks.push({ start: head.index, end: i, name: head[1], forms })
  }
  return blocks
}

const pluralRules = new Map<string, Intl.PluralRules>()
const numberFormats = new Map<string, Intl.NumberFormat>()
function cached<T>(map: Map<string, T>, lang: string, make: () => T): T {
  let hit = map.get(lang)
  if (!hit) map.set(lang, (hit = make()))
  return hit
}

/** A count as a number: a number, or a text of digits (Arabic-Indic ones too) with grouping marks; NaN otherwise. */
function countOf(value: unknown): number {
  if (typeof value === 'number') return value
  if (typeof value !== 'string') return NaN
  const plain = value
    .replace(/[\u0660-\u0669]/g, (d) => String(d.charCodeAt(0) - 0x0660))
    .replace(/[\u06f0-\u06f9]/g, (d) => String(d.charCodeAt(0) - 0x06f0))
    .replace(/\u066b/g, '.')
    .replace(/[\s,\u00a0\u202f\u066c\u200e\u200f'’]/g, '')
  return /^-?\d+(\.\d+)?$/.test(plain) ? Number(plain) : NaN
}

function choosePlural(text: string, params: TranslateParams, code: string): string {
  const blocks = text.includes('plural,') ? pluralBlocks(text) : []
  if (!blocks.length) return text
  let out = ''
  let at = 0
  for (const b of blocks) {
    const value = params[b.name]
    const n = countOf(value)
    const category = Number.isFinite(n) ? cached(pluralRules, code, () => new Intl.PluralRules(code)).select(n) : 'other'
    const form = b.forms[category] ?? b.forms.other ?? Object.values(b.forms)[0]
    const shown = Number.isFinite(n) && typeof value === 'number' ? cached(numberFormats, code, () => new Intl.NumberFormat(code)).format(n) : String(value ?? '')
    out += text.slice(at, b.start) + form.replace(/#/g, shown)
    at = b.end
  }
  return out + text.slice(at)
}

/** The text of key in the catalogue in force, placeholders filled from params; the key when missing. */
export function translate(key: string, params?: TranslateParams): string {
  const text = active.value[key]
  if (text === undefined) return key
  if (!params) return text
  return choosePlural(text, params, lang.value).replace(/\{([A-Za-z0-9_]+)\}/g, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(params, name) ? String(params[name]) : whole,
  )
}

export function hasKey(key: string): boolean {
  return Object.prototype.hasOwnProperty.call(active.value, key)
}

declare module 'vue' {
  interface ComponentCustomProperties {
    /** translate, as the template global */
    $t: typeof translate
  }
}
