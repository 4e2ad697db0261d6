// The fake server's areas: every module of this folder whose default export
// has a `name` (see README.md). Nothing to list by hand: a new area is a new
// file. They load in the order of their `order` (default 0), then by file name.
import { readdirSync } from 'node:fs'

const here = new URL('.', import.meta.url)
const files = readdirSync(here)
  .filter((f) => f.endsWith('.mjs') && f !== 'index.mjs')
  .sort()
const modules = await Promise.all(files.map((f) => import(new URL(f, here).href)))

export const AREAS = modules
  .map((m) => m.default)
  .filter((a) => a && typeof a === 'object' && typeof a.name === 'string')
  .sort((a, b) => (a.order ?? 0) - (b.order ?? 0))
