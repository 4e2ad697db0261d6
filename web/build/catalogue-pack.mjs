// Build step for the ten language catalogues: every catalogue holds the same
// keys, so the built console carries the key list once (a module of its own,
// shared by whichever catalogues are loaded) and each language as an array of
// its texts in that order. The module a screen imports still exports the same
// flat object; only its bytes shrink. Sources stay as they are (one
// `'key': "text",` line per key, as scripts/add-keys.mjs writes them).
import { readFileSync } from 'node:fs'
import { basename, join } from 'node:path'

const LINE = /^ {2}'([A-Za-z0-9_.-]+)': ("(?:[^"\\]|\\.)*"),$/
const KEYS_ID = 'ovrix:catalogue-keys'
const RESOLVED = '\0' + KEYS_ID

/** key → the text's string literal, read from a catalogue module's source. */
export function readEntries(source, file = 'catalogue') {
  const start = source.indexOf('const catalogue: Catalogue = {\n')
  const end = source.lastIndexOf('\n}\n')
  if (start < 0 || end < start) throw new Error(`${file}: not a catalogue module`)
  const entries = new Map()
  for (const line of source.slice(source.indexOf('\n', start) + 1, end).split('\n')) {
    if (!line.trim()) continue
    const m = LINE.exec(line)
    if (!m) throw new Error(`${file}: cannot read the line ${JSON.stringify(line)}`)
    if (entries.has(m[1])) throw new Error(`${file}: the key ${m[1]} appears twice`)
    entries.set(m[1], m[2])
  }
  return entries
}

/** The packed module of one catalogue: its texts in the order of `keys`, which it must hold exactly. */
export function packedModule(keys, entries, file = 'catalogue') {
  const missing = keys.filter((k) => !entries.has(k))
  const extra = [...entries.keys()].filter((k) => !keys.includes(k))
  if (missing.length || extra.length) {
    throw new Error(`${file}: keys differ from the base catalogue (missing ${missing.join(', ') || '-'}; extra ${extra.join(', ') || '-'})`)
  }
  return (
    `import K from '${KEYS_ID}'\n` +
    `const V = [${keys.map((k) => entries.get(k)).join(',')}]\n` +
    'const c = {}\n' +
    'for (let i = 0; i < K.length; i++) c[K[i]] = V[i]\n' +
    'export default c\n'
  )
}

/** The Vite plugin (builds only); `dir` holds the catalogues, `base` names the one whose keys rule. */
export function cataloguePack({ dir, base = 'zh-CN' }) {
  const baseFile = join(dir, base + '.ts')
  let keys = []
  const isCatalogue = (id) => id.startsWith(dir + '/') && /^[A-Za-z-]+\.ts$/.test(basename(id))
  return {
    name: 'ovrix-catalogue-pack',
    apply: 'build',
    enforce: 'pre',
    buildStart() {
      keys = [...readEntries(readFileSync(baseFile, 'utf8'), baseFile).keys()]
      this.addWatchFile(baseFile)
    },
    resolveId(id) {
      return id === KEYS_ID ? RESOLVED : null
    },
    load(id) {
      return id === RESOLVED ? `export default ${JSON.stringify(keys)}\n` : null
    },
    transform(code, id) {
      const file = id.split('?')[0]
      if (!isCatalogue(file)) return null
      return { code: packedModule(keys, readEntries(code, file), file), map: null }
    },
  }
}
