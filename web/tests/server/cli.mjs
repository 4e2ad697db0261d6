#!/usr/bin/env node
// Starts the fake server for a person trying the client by hand, or for a
// test in another process. The first line printed ends with the server's
// address; the rest lists the demo accounts. Ends on Ctrl+C or SIGTERM.
//
//   node web/tests/server/cli.mjs [--port 8787] [--static DIR | --no-static] [--bulk 1000x5000] [--large]
//                                 [--tls-cert FILE --tls-key FILE]
import { existsSync, readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { parseArgs } from 'node:util'
import { startFakeServer } from './fake-server.mjs'
import { DEMO_PASSWORD, DEMO_RECOVERY_CODE, DEMO_SMS_CODE, DEMO_TOTP_CODE, USERS } from './data.mjs'

const usage = `usage: node web/tests/server/cli.mjs [--port N] [--static DIR | --no-static] [--bulk CONVxMSG] [--large] [--tls-cert FILE --tls-key FILE]
  --port N        port on 127.0.0.1 (default 8787; 0 picks a free one)
  --static DIR    also serve this built console (default: web/dist when it exists)
  --no-static     serve no console
  --bulk CxM      hold C generated conversations and M messages instead of the demo ones
  --large         answer every read with long names and large figures (a layout check)
  --tls-cert FILE speak HTTPS with this certificate (PEM) for 127.0.0.1 ...
  --tls-key FILE  ... and its key (PEM); both or neither`

let args
try {
  args = parseArgs({
    options: {
      port: { type: 'string', default: '8787' },
      static: { type: 'string' },
      'no-static': { type: 'boolean', default: false },
      bulk: { type: 'string' },
      large: { type: 'boolean', default: false },
      'tls-cert': { type: 'string' },
      'tls-key': { type: 'string' },
      help: { type: 'boolean', short: 'h', default: false },
    },
  }).values
} catch (e) {
  console.error(`${e.message}\n${usage}`)
  process.exit(2)
}
if (args.help) {
  console.log(usage)
  process.exit(0)
}

const port = Number(args.port)
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`bad --port: ${args.port}\n${usage}`)
  process.exit(2)
}
let seed
if (args.bulk !== undefined) {
  const m = /^(\d+)x(\d+)$/.exec(args.bulk)
  if (!m) {
    console.error(`bad --bulk: ${args.bulk} (want e.g. 1000x5000)\n${usage}`)
    process.exit(2)
  }
  seed = { bulk: { conversations: Number(m[1]), messages: Number(m[2]) } }
}
if (args.large) seed = { ...seed, large: true }
const builtConsole = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'dist')
let staticDir = args.static ?? (existsSync(join(builtConsole, 'index.html')) ? builtConsole : undefined)
if (args['no-static']) staticDir = undefined
if (staticDir && !existsSync(staticDir)) {
  console.error(`--static: no such directory: ${staticDir}`)
  process.exit(2)
}

let tls
if (args['tls-cert'] !== undefined || args['tls-key'] !== undefined) {
  if (!args['tls-cert'] || !args['tls-key']) {
    console.error(`--tls-cert and --tls-key go together\n${usage}`)
    process.exit(2)
  }
  try {
    tls = { cert: readFileSync(args['tls-cert']), key: readFileSync(args['tls-key']) }
  } catch (e) {
    console.error(`cannot read the certificate or key: ${e.message}`)
    process.exit(2)
  }
}

let server
try {
  server = await startFakeServer({ port, seed, staticDir, tls })
} catch (e) {
  console.error(`cannot listen on 127.0.0.1:${port}: ${e.message}`)
  process.exit(1)
}

const roleName = (u) => (u.must_change_password ? 'agent, must change password' : u.totp ? `agent, two-factor code ${DEMO_TOTP_CODE} or recovery code ${DEMO_RECOVERY_CODE}` : u.role === 1 ? 'tenant administrator' : 'agent')
console.log(`ov-rix fake server: ${server.url}`)
console.log('Test equipment only: it listens on 127.0.0.1 and must never be exposed.')
console.log(staticDir ? `Console in a browser: ${server.url}/  (from ${staticDir})` : 'No console served (build one with `npm run build` in web/).')
console.log(`Desktop client: enter ${server.url} on the set-up page.`)
console.log(`Demo accounts (password "${DEMO_PASSWORD}"; SMS code ${DEMO_SMS_CODE}):`)
for (const u of USERS) console.log(`  ${u.email.padEnd(18)} ${u.username.padEnd(6)} ${u.phone.padEnd(12)} tenant ${u.tenant_id}  ${roleName(u)}`)
console.log(`Platform operators (browser, /#/platform/login): root (two-step code ${DEMO_TOTP_CODE}), newop (first sign-in: enrolment, new password)`)
console.log('Resellers (browser, /#/portal/login): reseller, newreseller (must change password); referral link /#/register?ref=REXDEMO1')

let stopping = false
const stop = async () => {
  if (stopping) return
  stopping = true
  await server.close()
  process.exit(0)
}
process.on('SIGINT', stop)
process.on('SIGTERM', stop)
