// The ten catalogues hold the same keys with the same placeholders, no empty
// text, and real translations. Every screen that adds keys keeps this green.
import { describe, expect, it } from 'vitest'
import { languages, type Catalogue } from '@/i18n'

const modules = import.meta.glob<{ default: Catalogue }>('../../src/i18n/locales/*.ts', { eager: true })

function catalogue(code: string): Catalogue {
  const m = modules[`../../src/i18n/locales/${code}.ts`]
  if (!m) throw new Error('no catalogue module for ' + code)
  return m.default
}

function placeholders(text: string): string[] {
  return [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort()
}

const base = catalogue('zh-CN')
const baseKeys = Object.keys(base).sort()

// Texts that may read the same as in English (names, abbreviations).
const sameAsEnglishAllowed = new Set<string>([])

describe('catalogues', () => {
  it('one module per language and nothing else', () => {
    expect(Object.keys(modules).length).toBe(languages.length)
  })

  it('keys are prefix.name', () => {
    for (const k of baseKeys) expect(k).toMatch(/^[A-Za-z0-9_]+(\.[A-Za-z0-9_-]+)+$/)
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
