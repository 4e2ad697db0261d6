#!/usr/bin/env node
// Adds or replaces catalogue keys in all ten catalogues, keeping the keys
// sorted within their prefix block and the blocks in alphabetical order.
//
//   node scripts/add-keys.mjs keys.json
//
// keys.json: { "prefix.key": { "zh-CN": "…", "zh-TW": "…", "en": "…", "ar": "…",
//              "es": "…", "ja": "…", "ko": "…", "ru": "…", "fr": "…", "de": "…" }, … }
// Every key needs all ten texts. Run `npx vitest run tests/unit/catalogues.test.ts` after.
import { readFileSync, writeFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

const LANGS = ['zh-CN', 'zh-TW', 'en', 'ar', 'es', 'ja', 'ko', 'ru', 'fr', 'de']
const dir = join(dirname(fileURLToPath(import.meta.url)), '..', 'src', 'i18n', 'locales')

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'))
for (const [k, texts] of Object.entries(input)) {
  if (!/^[A-Za-z0-9_]+(\.[A-Za-z0-9_-]+)+$/.test(k)) throw new Error(`bad key ${k}`)
  for (const l of LANGS) if (typeof texts[l] !== 'string' || !texts[l].trim()) throw new Error(`${k}: no ${l} text`)
}

const LINE = /^  '([^']+)': (.*),$/
for (const lang of LANGS) {
  const file = join(dir, `${lang}.ts`)
  const src = readFileSync(file, 'utf8')
  const start = src.indexOf('const catalogue: Catalogue = {\n')
  const end = src.lastIndexOf('\n}\n')
  if (start < 0 || end < 0) throw new Error(`${file}: unexpected layout`)
  const headEnd = start + 'const catalogue: Catalogue = {\n'.length
  const entries = new Map()
  for (const line of src.slice(headEnd, end).split('\n')) {
    if (!line.trim()) continue
    const m = LINE.exec(line)
    if (!m) throw new Error(`${file}: cannot read line: ${line}`)
    entries.set(m[1], m[2])
  }
  for (const [k, texts] of Object.entries(input)) entries.set(k, JSON.stringify(texts[lang]))
  const keys = [...entries.keys()].sort((a, b) => {
    const pa = a.split('.')[0]
    const pb = b.split('.')[0]
    if (pa !== pb) return pa < pb ? -1 : 1
    return a < b ? -1 : a > b ? 1 : 0
  })
  const out = []
  let prev = null
  for (const k of keys) {
    const p = k.split('.')[0]
    if (prev !== null && p !== prev) out.push('')
    out.push(`  '${k}': ${entries.get(k)},`)
    prev = p
  }
  writeFileSync(file, src.slice(0, headEnd) + out.join('\n') + src.slice(end))
}
console.log(`${Object.keys(input).length} keys in ${LANGS.length} catalogues`)
