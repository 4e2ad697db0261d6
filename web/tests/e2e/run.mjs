// Runs every browser test (tests/e2e/*.spec.mjs) with Node's test runner.
// The tests drive Debian's chromium through playwright-core.
import { readdirSync } from 'node:fs'
import { spawnSync } from 'node:child_process'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { buildConsole } from './support.mjs'

const here = dirname(fileURLToPath(import.meta.url))
const files = readdirSync(here)
  .filter((f) => f.endsWith('.spec.mjs'))
  .map((f) => join(here, f))
if (files.length === 0) {
  console.log('no browser tests')
  process.exit(0)
}
// One fresh build of the console for all specs (see support.mjs).
if (!process.env.OVRIX_E2E_DIST) buildConsole(join(here, '.dist'))
const r = spawnSync(process.execPath, ['--test', '--test-concurrency=2', ...files], { stdio: 'inherit' })
process.exit(r.status ?? 1)
