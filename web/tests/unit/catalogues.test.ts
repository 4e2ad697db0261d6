// The ten catalogues hold the same keys with the same placeholders, no empty
// text, and real translations; a counted text has the plural forms its
// language needs. Every screen that adds keys keeps this green.
import { describe, expect, it } from 'vitest'
import { languages, pluralBlocks, type Catalogue } from '@/i18n'

const modules = import.meta.glob<{ default: Catalogue }>('../../src/i18n/locales/*.ts', { eager: true })

function catalogue(code: string): Catalogue {
  const m = modules[`../../src/i18n/locales/${code}.ts`]
  if (!m) throw new Error('no catalogue module for ' + code)
  return m.default
}

/** The placeholders of a text: plain ones and, of a plural block, its count and those of its forms. */
function placeholders(text: string): string[] {
  const names = new Set<string>()
  let plain = text
  for (const b of pluralBlocks(text).reverse()) {
    names.add(b.name)
    for (const form of Object.values(b.forms)) for (const n of placeholders(form)) names.add(n)
    plain = plain.slice(0, b.start) + plain.slice(b.end)
  }
  for (const m of plain.matchAll(/\{([A-Za-z0-9_]+)\}/g)) names.add(m[1])
  return [...names].sort()
}

/** The plural forms a language needs (Arabic six, Russian four, Chinese, Japanese and Korean one). */
const categoriesOf = (code: string) => [...new Intl.PluralRules(code).resolvedOptions().pluralCategories].sort()

/** The counts of a text: the names that choose a plural form in it. */
const countsOf = (text: string) => [...new Set(pluralBlocks(text).map((b) => b.name))].sort()

const base = catalogue('zh-CN')
const baseKeys = Object.keys(base).sort()

/** The names counted in key's text in any language. */
const countedIn = (key: string) => [...new Set(languages.flatMap((l) => countsOf(catalogue(l.code)[key] ?? '')))]

// Texts where a count is followed by a plural that does not count it.
const notCounted = new Set<string>([
  'credits.giftSuffix', // " + {n} bonus"
  'pr.fromResellers', // "{n} from reseller referrals"
])

// Texts that may read the same as in English (names, abbreviations).
const sameAsEnglishAllowed = new Set<string>(['common.labelValue'])

describe('catalogues', () => {
  it('one module per language and nothing else', () => {
    expect(Object.keys(modules).length).toBe(languages.length)
  })

  it('keys are prefix.name', () => {
    for (const k of baseKeys) expect(k).toMatch(/^[A-Za-z0-9_]+(\.[A-Za-z0-9_-]+)+$/)
  })

  it('counts in English every count that a plural noun follows', () => {
    // "{n} months", "{n} overdue tickets": such a text takes the plural form, so that 1 reads "1 month"
    const en = catalogue('en')
    const plain = (text: string) => pluralBlocks(text).reverse().reduce((t, b) => t.slice(0, b.start) + t.slice(b.end), text)
    const COUNT = '(?:n|count|total|days|credits|agents|rows|cols|admins|staff|used|max|added|skipped|m)'
    const uncounted = baseKeys.filter((k) => new RegExp(`\\{${COUNT}\\} (?:[a-z-]+ ){0,2}[a-z]+s\\b`).test(plain(en[k])) && !notCounted.has(k))
    expect(uncounted).toEqual([])
  })

  it('mirrors in Arabic every arrow of the English texts (forward points left, back points right)', () => {
    const en = catalogue('en')
    const ar = catalogue('ar')
    const arrows = (t: string) => [...t].filter((c) => c === '→' || c === '←')
    const mirror = (a: string[]) => a.map((c) => (c === '→' ? '←' : '→'))
    const bad = baseKeys.filter((k) => arrows(ar[k]).join('') !== mirror(arrows(en[k])).join(''))
    expect(bad).toEqual([])
  })

  for (const { code } of languages) {
    describe(code, () => {
      const cat = catalogue(code)

      it('has the same keys as zh-CN', () => {
        const keys = Object.keys(cat).sort()
        expect(keys.filter((k) => !(k in base)), 'keys missing from zh-CN').toEqual([])
        expect(baseKeys.filter((k) => !(k in cat)), 'keys missing here').toEqual([])
      })

      it('has no empty text', () => {
        expect(Object.entries(cat).filter(([, t]) => typeof t !== 'string' || t.trim() === '')).toEqual([])
      })

      it('has the same placeholders per key', () => {
        const bad = baseKeys.filter(
          (k) => k in cat && placeholders(cat[k]).join(',') !== placeholders(base[k]).join(','),
        )
        expect(bad).toEqual([])
      })

      it('gives every counted text the forms the language needs', () => {
        const needs = categoriesOf(code)
        const bad: string[] = []
        for (const k of baseKeys) {
          const text = cat[k]
          // a text counted in any language is counted in every one that has more than one form
          const counted = countedIn(k)
          for (const b of pluralBlocks(text)) {
            const forms = Object.keys(b.forms).sort()
            if (forms.join() !== needs.join() && !(needs.length === 1 && forms.join() === 'other')) bad.push(`${k}: ${b.name} has ${forms} (needs ${needs})`)
            if (Object.values(b.forms).some((f) => f.includes('plural,'))) bad.push(`${k}: a plural inside a plural`)
          }
          if (needs.length > 1) for (const name of counted) if (!countsOf(text).includes(name)) bad.push(`${k}: ${name} is counted elsewhere, not here`)
          if (/\{[A-Za-z0-9_]+,\s*plural,/.test(text) && pluralBlocks(text).length === 0) bad.push(`${k}: a plural it cannot read`)
        }
        expect(bad).toEqual([])
      })

      if (code !== 'en') {
        it('is translated, not English copied over', () => {
          const en = catalogue('en')
          const copied = baseKeys.filter(
            (k) => !sameAsEnglishAllowed.has(k) && cat[k] === en[k] && cat[k].length >= 12 && /\s/.test(cat[k]),
          )
          expect(copied).toEqual([])
        })
      }
    })
  }
})
