// Element Plus's own texts for the UI language. English is part of the main
// module; the other nine are small chunks fetched when first needed.
import type { Language } from 'element-plus/es/locale'
import en from 'element-plus/es/locale/lang/en'
import type { LangCode } from '.'

type Loader = () => Promise<{ default: Language }>

const loaders: Record<Exclude<LangCode, 'en'>, Loader> = {
  'zh-CN': () => import('element-plus/es/locale/lang/zh-cn'),
  'zh-TW': () => import('element-plus/es/locale/lang/zh-tw'),
  ar: () => import('element-plus/es/locale/lang/ar'),
  es: () => import('element-plus/es/locale/lang/es'),
  ja: () => import('element-plus/es/locale/lang/ja'),
  ko: () => import('element-plus/es/locale/lang/ko'),
  ru: () => import('element-plus/es/locale/lang/ru'),
  fr: () => import('element-plus/es/locale/lang/fr'),
  de: () => import('element-plus/es/locale/lang/de'),
}

/** The component kit's locale for a language; undefined when it cannot be loaded. */
export async function loadElementLocale(code: LangCode): Promise<Language | undefined> {
  if (code === 'en') return en
  try {
    return (await loaders[code]()).default
  } catch {
    return undefined
  }
}
