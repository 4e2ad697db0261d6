// The build's packing of the catalogues: the packed module gives back the very
// object the source holds, and a catalogue that does not match the base
// catalogue's keys (or cannot be read) fails the build instead of shipping gaps.
import { readFileSync } from 'node:fs'
import { describe, expect, it } from 'vitest'
import { packedModule, readEntries } from '../../build/catalogue-pack.mjs'
import { languages } from '@/i18n'

const src = (lines: string[]) =>
  "import type { Catalogue } from '..'\n\nconst catalogue: Catalogue = {\n" + lines.join('\n') + '\n}\n\nexport default catalogue\n'

/** Runs a packed module with its key list and returns its default export. */
function run(code: string, keys: string[]): Record<string, string> {
  const body = code.replace(/^import K from .*\n/, '').replace('export default c', 'return c')
  return new Function('K', body)(keys)
}

describe('catalogue packing', () => {
  const modules = import.meta.glob<{ default: Record<string, string> }>('../../src/i18n/locales/*.ts', { eager: true })
  const baseKeys = [...readEntries(readFileSync('src/i18n/locales/zh-CN.ts', 'utf8')).keys()]

  it.each(languages.map((l) => l.code))('%s packs to the same object', (code) => {
    const file = `src/i18n/locales/${code}.ts`
    const packed = packedModule(baseKeys, readEntries(readFileSync(file, 'utf8'), file), file)
    expect(run(packed, baseKeys)).toEqual(modules[`../../src/i18n/locales/${code}.ts`].default)
  })

  it('keeps escapes and quotes inside texts', () => {
    const entries = readEntries(src([`  'a.b': "say \\"hi\\" \\u00e9",`, `  'a.c': "it's {n}",`]))
    expect(run(packedModule(['a.b', 'a.c'], entries), ['a.b', 'a.c'])).toEqual({ 'a.b': 'say "hi" é', 'a.c': "it's {n}" })
  })

  it.each([
    ['a missing key', [`  'a.b': "x",`], /missing a\.c/],
    ['an extra key', [`  'a.b': "x",`, `  'a.c': "y",`, `  'a.d': "z",`], /extra a\.d/],
    ['a key twice', [`  'a.b': "x",`, `  'a.b': "y",`, `  'a.c': "y",`], /twice/],
    ['a line it cannot read', [`  'a.b': 'single quoted',`, `  'a.c': "y",`], /cannot read/],
  ])('fails the build on %s', (_what, lines, error) => {
    expect(() => packedModule(['a.b', 'a.c'], readEntries(src(lines)))).toThrow(error)
  })
})
