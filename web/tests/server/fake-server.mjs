// A small in-memory stand-in for the customer-service server, for the
// console's browser tests, the desktop end-to-end tests, benchmarks and for
// trying the client by hand. It answers REST under "/api", "/healthz" and the
// agent WebSocket "/ws/agent" the way the real server answers the console.
//
// TEST EQUIPMENT ONLY. The control interface under "/__control/" lets anyone
// who can reach the port push frames, rewrite answers and read every request
// (passwords and tokens included). The server listens on 127.0.0.1 only; never
// expose it on a network.
import { createServer } from 'node:http'
import { createServer as createTlsServer } from 'node:https'
import { createHmac } from 'node:crypto'
import { readFile, stat } from 'node:fs/promises'
import { extname, join, resolve, sep } from 'node:path'
import { WebSocketServer } from 'ws'
import {
  CHANNELS, DEFAULT_FILES, DEMO_PASSWORD, DEMO_RECOVERY_CODE, DEMO_TOTP_CODE, TENANTS, USERS,
  addTexts, bulkSeed, demoSeed, makeConversation, makeMessage, text,
} from './data.mjs'
import { checkPassword, hashPassword, newSecret, randomHandle, readToken, signToken } from './tokens.mjs'
import { AREAS } from './areas/index.mjs'
import { enlarge } from './large.mjs'
import { LOCK_AFTER, checkSignIn, ownAccountRoutes, smsSignInRoutes } from './sign-in.mjs'

for (const area of AREAS) addTexts(area.texts)

const MINUTE = 60_000
const LOG_LIMIT = 10_000 // oldest request-log and frame-log entries are dropped beyond this
const BODY_LIMIT = 1 << 20
const UPLOAD_LIMIT = 20 << 20 // a multipart upload to /api/agent/upload (routes name their own limit)
const MSG_PAGE = 100 // messages per page, newest first
const ALL_PAGE = 50 // default page size of the "all" conversation list
const REVOKE_WINDOW_MS = 120_000
const PRE_TOKEN_MS = 5 * MINUTE

const iso = (ms) => new Date(ms).toISOString()
// Held answers never keep the process alive on their own.
const sleep = (ms) => new Promise((r) => setTimeout(r, ms).unref())
const timeOf = (s) => (s ? Date.parse(s) || 0 : 0)

class HttpError extends Error {
  constructor(status, key, args, extra) {
    super(key)
    this.status = status
    this.key = key
    this.args = args
    this.extra = extra
  }
}
const fail = (status, key, args, extra) => {
  throw new HttpError(status, key, args, extra)
}

// The server's clock: real time unless a test fixed it; `advance` moves it on.
export function createClock() {
  let fixed = null
  let offset = 0
  return {
    now: () => (fixed ?? Date.now() + offset),
    set(ms) {
      fixed = ms === null || ms === undefined ? null : Number(ms)
      offset = 0
    },
    advance(ms) {
      if (fixed !== null) fixed += Number(ms)
      else offset += Number(ms)
    },
  }
}

// The realm of a request path relative to "/api", by its prefix alone.
export function realmOf(apiPath) {
  if (apiPath.startsWith('/platform')) return 'platform'
  if (apiPath.startsWith('/portal')) return 'portal'
  return 'app'
}

function loadData(state, seed) {
  const now = state.clock.now()
  const own = seed && (seed.conversations || seed.bulk)
  const base = own ? { conversations: seed.conversations ?? [], messages: seed.messages ?? [] } : demoSeed()
  let convInputs = base.conversations
  let msgInputs = base.messages
  if (seed?.bulk) {
    const firstId = convInputs.reduce((m, c) => Math.max(m, Number(c.id)), 0) + 1
    const bulk = bulkSeed({ ...seed.bulk, firstId })
    convInputs = convInputs.concat(bulk.conversations)
    msgInputs = msgInputs.concat(bulk.messages)
  }

  // seed `large`: every read answers with long names and large figures (large.mjs)
  state.large = Boolean(seed?.large)
  state.tenants = TENANTS.map((t) => ({ ...t }))
  state.channels = CHANNELS.map((c) => ({ ...c }))
  state.users = USERS.map((u) => ({
    must_change_password: false,
    totp: false,
    ...u,
    password: hashPassword(DEMO_PASSWORD),
    recovery_codes: u.totp ? new Set([DEMO_RECOVERY_CODE]) : new Set(),
    availability: seed?.availability?.[u.id] ?? 0,
    ui_lang: '',
    work_lang: seed?.workLang?.[u.id] ?? 'zh-CN',
    translate_on: seed?.translateOn?.[u.id] ?? false,
    token_epoch: 0,
    today_todos: seed?.todayTodos?.[u.id] ?? (u.id === 2 ? 2 : 0),
    stats: { handled: 12, resolved: 9, csat_good: 2, csat_total: 3, ...(seed?.stats?.[u.id] ?? {}) },
  }))
  state.files = (seed?.files ?? DEFAULT_FILES).map((f) => ({ tenant_id: 1, ...f, body: Buffer.from(f.body ?? '') }))
  state.blockedWords = seed?.blockedWords ?? ['blockedword']
  state.suggestion = seed?.suggestion ?? 'Thanks for waiting — let me look into this for you right away.'
  state.notifications = (
    seed?.notifications ?? [
      { id: 1, user_id: 2, title: 'Ann Lee was transferred to you', conversation_id: 1, age_s: 300 },
      { id: 2, user_id: 2, title: 'Your weekly report is ready', read: true, age_s: 86400 },
    ]
  ).map((n) => ({
    title_key: '',
    title_args: null,
    conversation_id: null,
    ...n,
    read_at: n.read ? iso(now) : (n.read_at ?? null),
    created_at: n.created_at ?? iso(now - (n.age_s ?? 0) * 1000),
  }))

  state.conversations = convInputs.map((c) => makeConversation(c, now, state.channels))
  const byId = new Map(state.conversations.map((c) => [c.id, c]))
  const inputs = new Map(convInputs.map((c) => [Number(c.id), c]))
  let nextId = 1
  state.messages = []
  for (const m of msgInputs) {
    const id = m.id ?? nextId
    nextId = Math.max(nextId, id + 1)
    state.messages.push(makeMessage(m, id, now, state.users))
  }
  state.messages.sort((a, b) => a.id - b.id)
  state.nextMessageId = nextId
  // Conversations take their preview and activity time from their newest
  // message unless the seed gave them.
  for (const m of state.messages) {
    const c = byId.get(m.conversation_id)
    if (!c) continue
    const given = inputs.get(c.id)
    if (!m.private && !given?.last_message_preview) c.last_message_preview = m.content
    if (!given?.last_activity_at) c.last_activity_at = m.created_at
    if (m.content_type === 3 && given?.has_leave_message === undefined) c.has_leave_message = true
    if (!given?.created_at && !given?.age_s && timeOf(m.created_at) < timeOf(c.created_at)) c.created_at = m.created_at
  }
  for (const c of state.conversations) c.last_activity_at ??= c.created_at

  state.loginFailures = new Map()
  state.smsCodes = new Map()
  state.preTokens = new Map()
  // Sign-in history: {user_id, time, ip, event, detail}, oldest first.
  state.loginLogs = []

  // Each area keeps its own records; it builds them from the seed (or its demo data).
  state.seq = new Map()
  for (const area of AREAS) area.load?.(state, seed ?? {}, now)
}

/** The next id of a kind of record ("tickets", "customers" …), counting up from `start`. */
export function nextId(state, kind, start = 1) {
  const n = Math.max(state.seq.get(kind) ?? start, start)
  state.seq.set(kind, n + 1)
  return n
}

/**
 * The part named `field` of a multipart/form-data body that carries a file:
 * {filename, mime, body}; null when there is none.
 */
export function multipartFile(contentType, buf, field) {
  const boundary = /boundary=(?:"([^"]+)"|([^;\s]+))/i.exec(contentType ?? '')
  if (!boundary || !buf) return null
  const delim = Buffer.from('--' + (boundary[1] ?? boundary[2]))
  let at = buf.indexOf(delim)
  while (at >= 0) {
    const start = at + delim.length
    if (buf.slice(start, start + 2).toString() === '--') return null
    const headEnd = buf.indexOf('\r\n\r\n', start)
    if (headEnd < 0) return null
    const next = buf.indexOf(delim, headEnd + 4)
    if (next < 0) return null
    const head = buf.slice(start, headEnd).toString('utf8')
    const body = buf.slice(headEnd + 4, next - 2) // the CRLF before the delimiter is not part of the body
    const disp = /content-disposition:([^\r\n]*)/i.exec(head)?.[1] ?? ''
    const name = /\bname="([^"]*)"/i.exec(disp)?.[1]
    const filename = /\bfilename="([^"]*)"/i.exec(disp)?.[1]
    if (name === field && filename !== undefined) {
      const mime = /content-type:\s*([^\r\n]*)/i.exec(head)?.[1]?.trim() || 'application/octet-stream'
      return { filename, mime, body: Buffer.from(body) }
    }
    at = next
  }
  return null
}

export async function startFakeServer({
  port = 0,
  seed,
  staticDir,
  tokenTtlSec = 24 * 3600,
  pingIntervalMs = 30_000,
  authTimeoutMs = 10_000,
  // {cert, key} (PEM): speak HTTPS instead of HTTP (the desktop update tests'
  // certificate for 127.0.0.1 from their own test CA)
  tls,
} = {}) {
  const host = '127.0.0.1'
  const scheme = tls ? 'https' : 'http'
  const secret = newSecret()
  const clock = createClock()
  const state = { clock, revoked: new Set() }
  loadData(state, seed)

  const requests = [] // HTTP requests under /api, /healthz and /files
  const frames = [] // frames received from the clients
  const overrides = []
  const held = [] // requests held back by a `hold` override: {method, path, go}
  const clients = new Set()
  let seq = 0

  const remember = (log, entry) => {
    log.push(entry)
    if (log.length > LOG_LIMIT) log.splice(0, log.length - LOG_LIMIT)
  }

  // ---- tokens and users ----

  function issueToken(user, { realm = 'app', ttlSec = tokenTtlSec } = {}) {
    const iat = Math.floor(clock.now() / 1000)
    return signToken(secret, {
      sub: String(user.id),
      uid: user.id,
      tid: user.tenant_id ?? 0,
      role: user.role ?? 0,
      realm,
      ep: user.token_epoch ?? 0,
      iat,
      exp: iat + Math.round(ttlSec),
      jti: randomHandle(12),
    })
  }

  // The accounts of each token realm, by their member of `state`: agents and
  // tenant administrators (core), platform operators and resellers (their areas).
  const REALM_ACCOUNTS = { app: 'users', platform: 'platformAdmins', portal: 'resellers' }
  const accountOf = (realm, id) => (state[REALM_ACCOUNTS[realm]] ?? []).find((u) => u.id === id)

  // A token is good while unexpired and unrevoked, its account exists and has
  // not changed its password since, and (platform, portal) is not disabled.
  function verify(token, realm) {
    const claims = readToken(secret, token)
    if (!claims || claims.realm !== realm) return null
    if (typeof claims.exp !== 'number' || claims.exp * 1000 <= clock.now()) return null
    if (state.revoked.has(claims.jti)) return null
    const user = accountOf(realm, claims.uid)
    if (!user || (user.token_epoch ?? 0) !== claims.ep) return null
    if (realm !== 'app' && user.status) return null
    return { claims, user }
  }

  const loginResult = (user) => ({
    token: issueToken(user),
    role: user.role,
    name: user.name,
    user_id: user.id,
    must_change_password: !!user.must_change_password,
  })

  const findAccount = (account) => {
    const key = String(account).trim().toLowerCase()
    return state.users.find((u) => u.email.toLowerCase() === key || u.username.toLowerCase() === key)
  }

  // One entry of an account's sign-in history.
  const logLogin = (user, event, detail, ctx) => {
    if (!user) return
    const ip = String(ctx.req.socket?.remoteAddress ?? '').replace(/^::ffff:/, '')
    state.loginLogs.push({ user_id: user.id, time: iso(clock.now()), ip, event, detail })
  }

  // ---- WebSocket ----

  function send(client, frame) {
    if (client.ws.readyState === 1) client.ws.send(JSON.stringify(frame))
  }
  function broadcast(tenantId, frame) {
    for (const c of clients) if (c.user && c.user.tenant_id === tenantId) send(c, frame)
  }
  function push(frame, { userId } = {}) {
    let n = 0
    for (const c of clients) {
      if (!c.user || (userId !== undefined && userId !== null && c.user.id !== Number(userId))) continue
      send(c, frame)
      n++
    }
    return n
  }

  const wss = new WebSocketServer({ noServer: true, maxPayload: 64 * 1024 })
  wss.on('connection', (ws) => {
    const client = { ws, user: null, jti: null, alive: true }
    clients.add(client)
    const timer = setTimeout(() => {
      if (!client.user) ws.close(4001, 'unauthorized')
    }, authTimeoutMs)
    timer.unref?.()
    ws.on('pong', () => {
      client.alive = true
    })
    ws.on('error', () => {})
    ws.on('close', () => {
      clearTimeout(timer)
      clients.delete(client)
    })
    ws.on('message', (data, isBinary) => {
      if (isBinary) return
      let f
      try {
        f = JSON.parse(data.toString('utf8'))
      } catch {
        return
      }
      if (!f || typeof f !== 'object' || typeof f.t !== 'string') return
      remember(frames, { seq: ++seq, at: iso(clock.now()), user_id: client.user?.id ?? null, t: f.t, d: f.d ?? null })
      if (!client.user) {
        // The first frame must be "auth" with a valid agent-realm token.
        const ok = f.t === 'auth' ? verify(f.d?.token, 'app') : null
        if (!ok) return ws.close(4001, 'unauthorized')
        client.user = ok.user
        client.jti = ok.claims.jti
        clearTimeout(timer)
        return
      }
      if (f.t === 'sync') {
        const last = Number(f.d?.last_message_id)
        if (!Number.isSafeInteger(last) || last < 0) return
        // Every message this agent would have received as "msg.new" since
        // `last`, oldest first, in one batch (empty when nothing was missed).
        const own = new Set(state.conversations.filter((c) => c.tenant_id === client.user.tenant_id).map((c) => c.id))
        const messages = state.messages.filter((m) => m.id > last && own.has(m.conversation_id))
        send(client, { t: 'sync.batch', d: { messages } })
      } else if (f.t === 'seen') {
        const conv = state.conversations.find((c) => c.id === Number(f.d?.conversation_id))
        if (conv && conv.tenant_id === client.user.tenant_id) conv.has_unread = false
      }
    })
  })

  const pinger = setInterval(() => {
    for (const c of clients) {
      if (!c.alive) {
        c.ws.terminate()
        continue
      }
      c.alive = false
      c.ws.ping()
    }
  }, pingIntervalMs)
  pinger.unref?.()

  const tenantOfMessage = (m) => state.conversations.find((c) => c.id === m.conversation_id)?.tenant_id

  // ---- records ----

  // The detail record's customer: the one given to the conversation, else the
  // card an area builds from the visitor's link (areas/conversations.mjs).
  const publicConv = (c, detail = false) => {
    const { tenant_id: _t, customer, summary, ...row } = c
    return detail ? { ...row, summary, customer: customer ?? state.customerCard?.(c) ?? null } : row
  }
  const conversationOf = (ctx, id) => {
    const conv = /^\d+$/.test(id) ? state.conversations.find((c) => c.id === Number(id)) : undefined
    if (!conv || conv.tenant_id !== ctx.user.tenant_id) fail(404, 'notFound')
    return conv
  }
  const messageOf = (ctx, id) => {
    const msg = /^\d+$/.test(id) ? state.messages.find((m) => m.id === Number(id)) : undefined
    if (!msg || tenantOfMessage(msg) !== ctx.user.tenant_id) fail(404, 'notFound')
    return msg
  }
  const byActivity = (a, b) => timeOf(b.last_activity_at) - timeOf(a.last_activity_at) || b.id - a.id
  const fileSig = (id) => createHmac('sha256', secret).update(`file:${id}`).digest('hex').slice(0, 32)

  function addMessage(conv, input) {
    const msg = makeMessage({ ...input, conversation_id: conv.id }, state.nextMessageId++, clock.now(), state.users)
    state.messages.push(msg)
    conv.last_activity_at = msg.created_at
    if (!msg.private) conv.last_message_preview = msg.content
    broadcast(conv.tenant_id, { t: 'msg.new', d: msg })
    return msg
  }

  function visitorMessage({ conversation_id, content = '', content_type = 0, attrs } = {}) {
    const conv = state.conversations.find((c) => c.id === Number(conversation_id))
    if (!conv) return null
    conv.has_unread = true
    if (content_type === 3) conv.has_leave_message = true
    return addMessage(conv, { sender_kind: 0, content: String(content), content_type, attrs: attrs ?? {} })
  }

  // A conversation changed or arrived outside the agents' own actions (a new
  // visitor queued, a transfer…): merge the fields, or create it, and tell the tenant.
  function upsertConversation(fields = {}) {
    const id = Number(fields.id)
    if (!Number.isSafeInteger(id) || id <= 0) return null
    let conv = state.conversations.find((c) => c.id === id)
    if (conv) {
      const merged = { ...conv, ...fields }
      if ('channel_id' in fields && !('channel_name' in fields)) delete merged.channel_name
      const { id: _i, tenant_id: _t, ...rest } = makeConversation(merged, clock.now(), state.channels)
      Object.assign(conv, rest)
    } else {
      conv = makeConversation(fields, clock.now(), state.channels)
      state.conversations.push(conv)
    }
    broadcast(conv.tenant_id, { t: 'conv.update', d: { conversation_id: conv.id, status: conv.status, assignee_id: conv.assignee_id } })
    return publicConv(conv, true)
  }

  // The visitor has read the agents' replies (notes stay unread: visitors never see them).
  function visitorRead(conversationId) {
    const conv = state.conversations.find((c) => c.id === Number(conversationId))
    if (!conv) return 0
    let n = 0
    for (const m of state.messages) {
      if (m.conversation_id === conv.id && m.sender_kind === 1 && !m.private && m.status !== 'read') {
        m.status = 'read'
        n++
      }
    }
    broadcast(conv.tenant_id, { t: 'msg.status', d: { status: 'read', conversation_id: conv.id } })
    return n
  }

  const body = (ctx) => (ctx.body && typeof ctx.body === 'object' && !Array.isArray(ctx.body) ? ctx.body : {})
  const str = (v) => (typeof v === 'string' ? v : fail(400, 'badRequest'))
  // One page of a list answer: `page` from 1 and `size` from the query (or the given default).
  const pageOf = (items, query, size = 20) => {
    const page = Math.max(1, Number(query?.page) || 1)
    const n = Math.min(200, Math.max(1, Number(query?.page_size ?? query?.size) || size))
    return { items: items.slice((page - 1) * n, page * n), total: items.length }
  }

  // ---- REST routes (paths relative to the server root) ----

  const routes = []
  const route = (method, pattern, handler, opts = {}) => {
    const parts = pattern.split('/').filter(Boolean)
    // Literal segments win over parameters ("/x/export" before "/x/:id"), whatever the order of definition.
    routes.push({ method, parts, literals: parts.filter((p) => !p.startsWith(':')).length, handler, ...opts })
  }

  route('GET', '/healthz', () => ({ status: 'ok' }), { public: true })

  route('GET', '/files/:id', (ctx) => {
    const file = state.files.find((f) => String(f.id) === ctx.params.id)
    if (!file || ctx.query.sig !== fileSig(file.id)) fail(404, 'notFound')
    // Uploads are served as what they claim only when that is an image or
    // plain text; anything else is a download (never a page of this origin).
    const inline = /^(image\/(png|jpeg|gif|webp)|text\/plain)\b/i.test(file.mime)
    ctx.res.writeHead(200, {
      'Content-Type': inline ? file.mime : 'application/octet-stream',
      'Content-Length': file.body.length,
      'Cache-Control': 'no-store',
      'X-Content-Type-Options': 'nosniff',
      ...(inline ? {} : { 'Content-Disposition': 'attachment' }),
    })
    ctx.res.end(file.body)
  }, { public: true })

  // Sign-in.
  route('POST', '/api/auth/login', (ctx) => {
    const b = body(ctx)
    const account = str(b.email)
    const password = str(b.password)
    const now = clock.now()
    const user = findAccount(account)
    checkSignIn({
      failures: state.loginFailures,
      key: account.trim().toLowerCase(),
      now,
      passes: () => user && checkPassword(user.password, password),
      fail,
      log: (event) => logLogin(user, event, 'password', ctx),
    })
    if (user.totp) {
      const pre = randomHandle()
      state.preTokens.set(pre, { userId: user.id, expires: now + PRE_TOKEN_MS, tries: 0 })
      return { need_totp: true, pre_token: pre }
    }
    logLogin(user, 'login_ok', 'password', ctx)
    return loginResult(user)
  }, { public: true })

  route('POST', '/api/auth/totp-verify', (ctx) => {
    const b = body(ctx)
    const preToken = typeof b.pre_token === 'string' ? b.pre_token : ''
    const code = typeof b.code === 'string' ? b.code.trim() : ''
    const pending = state.preTokens.get(preToken)
    if (!pending || pending.expires <= clock.now()) {
      state.preTokens.delete(preToken)
      fail(401, 'noPending')
    }
    const user = state.users.find((u) => u.id === pending.userId)
    const recovery = code.toUpperCase()
    let detail = 'authenticator code'
    if (code === DEMO_TOTP_CODE) {
      // the authenticator code
    } else if (user.recovery_codes.has(recovery)) {
      user.recovery_codes.delete(recovery)
      detail = 'recovery code'
    } else {
      logLogin(user, 'login_fail', 'two-factor code', ctx)
      if (++pending.tries >= LOCK_AFTER) state.preTokens.delete(preToken)
      fail(401, 'badTotp')
    }
    state.preTokens.delete(preToken)
    logLogin(user, 'login_ok', detail, ctx)
    return loginResult(user)
  }, { public: true })

  smsSignInRoutes({ route, clock, fail, body, str }, {
    base: '/api/auth',
    codes: () => state.smsCodes,
    accounts: () => state.users,
    signedIn: (user, ctx) => {
      logLogin(user, 'login_ok', 'SMS code', ctx)
      return loginResult(user)
    },
  })

  // Own account.
  route('POST', '/api/auth/refresh', (ctx) => ({ token: issueToken(ctx.user) }))

  route('GET', '/api/auth/me', (ctx) => {
    const u = ctx.user
    const tenant = state.tenants.find((t) => t.id === u.tenant_id)
    return {
      id: u.id,
      name: u.name,
      email: u.email,
      email_verified: true,
      phone: u.phone,
      role: u.role,
      tenant_id: u.tenant_id,
      tenant_name: tenant?.name ?? '',
      tenant_currency: tenant?.currency ?? 'CNY',
      display_name: u.display_name ?? '',
      avatar_path: u.avatar_path ?? '',
      phone_verified: u.phone_verified ?? true,
      totp_enabled: !!u.totp,
      sound_on: u.sound_on ?? true,
      desktop_notify: u.desktop_notify ?? false,
      work_lang: u.work_lang,
      ui_lang: u.ui_lang,
      is_leader: u.role === 1,
      translate_on: u.translate_on,
    }
  })

  route('POST', '/api/auth/logout', (ctx) => {
    state.revoked.add(ctx.claims.jti)
    for (const c of clients) if (c.jti === ctx.claims.jti) c.ws.close(4001, 'signed out')
    return {}
  })

  route('POST', '/api/auth/verify-password', (ctx) => {
    if (!checkPassword(ctx.user.password, body(ctx).password)) fail(401, 'wrongPassword')
    return {}
  })

  ownAccountRoutes({ route, fail, body, str, checkPassword, hashPassword, issueToken }, { base: '/api/auth', realm: 'app' })

  // Agent area.
  route('GET', '/api/agent/unread-summary', (ctx) => {
    const me = ctx.user
    const own = state.conversations.filter((c) => c.tenant_id === me.tenant_id)
    return {
      unread_conversations: own.filter((c) => c.assignee_id === me.id && c.status === 2 && c.has_unread).length,
      queued: own.filter((c) => c.status === 1).length,
      today_todos: me.today_todos,
    }
  })

  route('GET', '/api/agent/availability', (ctx) => ({ availability: ctx.user.availability }))

  route('PUT', '/api/agent/availability', (ctx) => {
    const n = body(ctx).availability
    if (![0, 1, 2].includes(n)) fail(400, 'badAvailability')
    ctx.user.availability = n
    broadcast(ctx.user.tenant_id, { t: 'presence', d: { subject_kind: 0, subject_id: ctx.user.id, state: n } })
    return { availability: n }
  })

  const myNotifications = (ctx) => state.notifications.filter((n) => n.user_id === ctx.user.id)
  route('GET', '/api/agent/notifications/unread-count', (ctx) => ({
    unread: myNotifications(ctx).filter((n) => !n.read_at).length,
  }))
  route('GET', '/api/agent/notifications', (ctx) => ({
    items: myNotifications(ctx)
      .slice()
      .sort((a, b) => timeOf(b.created_at) - timeOf(a.created_at) || b.id - a.id)
      .map(({ user_id: _u, read: _r, age_s: _a, ...n }) => n),
  }))
  route('POST', '/api/agent/notifications/read-all', (ctx) => {
    for (const n of myNotifications(ctx)) n.read_at ??= iso(clock.now())
    return {}
  })
  route('POST', '/api/agent/notifications/:id/read', (ctx) => {
    const n = myNotifications(ctx).find((x) => String(x.id) === ctx.params.id)
    if (!n) fail(404, 'notFound')
    n.read_at ??= iso(clock.now())
    return {}
  })

  route('GET', '/api/agent/conversations/my', (ctx) => ({
    items: state.conversations
      .filter((c) => c.tenant_id === ctx.user.tenant_id && c.assignee_id === ctx.user.id && c.status !== 3)
      .sort(byActivity)
      .map((c) => publicConv(c)),
  }))

  route('GET', '/api/agent/conversations/queue', (ctx) => ({
    items: state.conversations
      .filter((c) => c.tenant_id === ctx.user.tenant_id && c.status === 1)
      .sort((a, b) => timeOf(a.queued_at) - timeOf(b.queued_at) || a.id - b.id)
      .map((c) => publicConv(c)),
  }))

  route('GET', '/api/agent/conversations/all', (ctx) => {
    const q = ctx.query
    const int = (v, dflt) => {
      if (v === undefined || v === '') return dflt
      return /^-?\d+$/.test(v) ? Number(v) : fail(400, 'badRequest')
    }
    const status = int(q.status, -1)
    const assignee = int(q.assignee, null)
    const channel = int(q.channel, 0)
    const page = int(q.page, 1)
    const size = int(q.page_size, ALL_PAGE)
    if (status < -1 || status > 3 || page < 1 || size < 1 || size > 200) fail(400, 'badRequest')
    const rows = state.conversations
      .filter(
        (c) =>
          c.tenant_id === ctx.user.tenant_id &&
          (status === -1 || c.status === status) &&
          (assignee === null || c.assignee_id === assignee) &&
          (channel === 0 || c.channel_id === channel),
      )
      .sort(byActivity)
    return { items: rows.slice((page - 1) * size, page * size).map((c) => publicConv(c)), total: rows.length }
  })

  route('GET', '/api/agent/conversations/:id', (ctx) => publicConv(conversationOf(ctx, ctx.params.id), true))

  // The caller takes the conversation on: in service, theirs, and every agent of the tenant hears it.
  const assignToMe = (conv, ctx) => {
    conv.status = 2
    conv.assignee_id = ctx.user.id
    broadcast(conv.tenant_id, { t: 'conv.update', d: { conversation_id: conv.id, status: 2, assignee_id: ctx.user.id } })
  }

  route('POST', '/api/agent/conversations/:id/claim', (ctx) => {
    const conv = conversationOf(ctx, ctx.params.id)
    if (conv.status !== 1) fail(409, 'alreadyClaimed')
    assignToMe(conv, ctx)
    return {}
  })

  // An agent takes a conversation over from the AI; the answer holds the changed fields.
  route('POST', '/api/agent/conversations/:id/takeover', (ctx) => {
    const conv = conversationOf(ctx, ctx.params.id)
    if (conv.status !== 0) fail(409, 'notWithAi')
    assignToMe(conv, ctx)
    return { status: 2, assignee_id: ctx.user.id }
  })

  route('GET', '/api/agent/conversations/:id/messages', (ctx) => {
    const conv = conversationOf(ctx, ctx.params.id)
    const before = ctx.query.before_id
    if (before !== undefined && !/^\d+$/.test(before)) fail(400, 'badRequest')
    const items = state.messages
      .filter((m) => m.conversation_id === conv.id && (before === undefined || m.id < Number(before)))
      .sort((a, b) => b.id - a.id)
      .slice(0, MSG_PAGE)
    return { items }
  })

  route('POST', '/api/agent/conversations/:id/messages', (ctx) => {
    const conv = conversationOf(ctx, ctx.params.id)
    if (conv.status === 3) fail(400, 'resolved')
    const b = body(ctx)
    const content = b.content === undefined ? '' : str(b.content)
    const type = b.content_type ?? 0
    if (![0, 1, 2].includes(type)) fail(400, 'badRequest')
    if (type === 0 && !content.trim()) fail(400, 'emptyMessage')
    if (content.length > 5000) fail(400, 'tooLong')
    let attrs = {}
    if (type !== 0) {
      const file = state.files.find((f) => f.id === b.file_id && f.tenant_id === conv.tenant_id)
      if (!file) fail(400, 'badRequest')
      attrs = { file_id: file.id }
    }
    const isPrivate = b.private === true
    if (type === 0 && !isPrivate && b.force !== true) {
      const lower = content.toLowerCase()
      const hits = state.blockedWords.filter((w) => w && lower.includes(String(w).toLowerCase()))
      if (hits.length) return { warning: text(ctx.lang, 'blockedWords', { words: hits.join(', ') }) }
    }
    return addMessage(conv, {
      sender_kind: 1,
      sender_id: ctx.user.id,
      content,
      content_type: type,
      private: isPrivate,
      attrs,
    })
  })

  // One uploaded file (multipart, field "file"); the message that shows it is posted separately.
  route('POST', '/api/agent/upload', (ctx) => {
    const part = multipartFile(ctx.req.headers['content-type'], ctx.bytes, 'file')
    if (!part) fail(400, 'noFile')
    const id = nextId(state, 'files', state.files.reduce((m, f) => Math.max(m, f.id), 0) + 1)
    const name = part.filename.replace(/[\u0000-\u001f\u007f/\\]/g, '_').slice(0, 200)
    state.files.push({ id, tenant_id: ctx.user.tenant_id, name, mime: part.mime, body: part.body })
    return { id, mime: part.mime, orig_name: name }
  }, { uploadLimit: UPLOAD_LIMIT })

  // The AI's suggested reply for a conversation.
  route('POST', '/api/agent/conversations/:id/suggest', (ctx) => {
    conversationOf(ctx, ctx.params.id)
    return { suggestion: state.suggestion }
  })

  // Translations of the fake: the text with its language in brackets in front.
  const fakeTranslation = (m, lang) => `[${lang}] ${m.content}`
  const translatable = (m) => !m.private && !m.revoked_at && !m.blocked_at && (m.content_type === 0 || m.content_type === 3)

  // Translates one message again into the caller's work language (visitors'
  // messages) or the visitor's language (agents' replies).
  route('POST', '/api/agent/messages/:id/retry-translate', (ctx) => {
    const msg = messageOf(ctx, ctx.params.id)
    if (!translatable(msg)) fail(400, 'notTranslatable')
    const conv = state.conversations.find((c) => c.id === msg.conversation_id)
    const lang = msg.sender_kind === 1 ? conv?.visitor_lang || 'en' : ctx.user.work_lang
    const text = fakeTranslation(msg, lang)
    msg.translations = { ...(msg.translations ?? {}), [lang]: text }
    return { lang, text }
  })

  // Translates every visitor and AI message of a conversation into the caller's work language again.
  route('POST', '/api/agent/conversations/:id/retranslate', (ctx) => {
    const conv = conversationOf(ctx, ctx.params.id)
    const lang = ctx.user.work_lang
    let translated = 0
    for (const m of state.messages) {
      if (m.conversation_id !== conv.id || (m.sender_kind !== 0 && m.sender_kind !== 2) || !translatable(m)) continue
      m.translations = { ...(m.translations ?? {}), [lang]: fakeTranslation(m, lang) }
      translated++
    }
    return { translated }
  })

  route('POST', '/api/agent/messages/:id/revoke', (ctx) => {
    const msg = messageOf(ctx, ctx.params.id)
    if (msg.sender_kind !== 1) fail(403, 'revokeNotAgent')
    if (msg.revoked_at) fail(409, 'alreadyRevoked')
    // Any agent of the tenant may unsend an agent's message while it is
    // younger than 120 s by the server's clock.
    if (clock.now() - timeOf(msg.created_at) >= REVOKE_WINDOW_MS) fail(400, 'revokeWindow')
    msg.revoked_at = iso(clock.now())
    broadcast(ctx.user.tenant_id, { t: 'msg.status', d: { status: 'revoked', message_id: msg.id, conversation_id: msg.conversation_id } })
    return {}
  })

  route('POST', '/api/agent/messages/:id/block', (ctx) => {
    const msg = messageOf(ctx, ctx.params.id)
    if (ctx.user.role !== 1) fail(403, 'adminOnly')
    if (msg.sender_kind !== 0) fail(400, 'blockNotVisitor')
    if (msg.blocked_at) fail(409, 'alreadyBlocked')
    msg.blocked_at = iso(clock.now())
    broadcast(ctx.user.tenant_id, { t: 'msg.status', d: { status: 'blocked', message_id: msg.id, conversation_id: msg.conversation_id } })
    return {}
  })

  route('GET', '/api/agent/files/:id/url', (ctx) => {
    const file = state.files.find((f) => String(f.id) === ctx.params.id && f.tenant_id === ctx.user.tenant_id)
    if (!file) fail(404, 'notFound')
    return { url: `/files/${file.id}?sig=${fileSig(file.id)}` }
  })

  route('GET', '/api/agent/agents', (ctx) => ({
    items: state.users.filter((u) => u.tenant_id === ctx.user.tenant_id).map((u) => ({ id: u.id, name: u.name, role: u.role })),
  }))
  route('GET', '/api/agent/channels', (ctx) => ({
    items: state.channels.filter((c) => c.tenant_id === ctx.user.tenant_id).map(({ id, name, status }) => ({ id, name, status })),
  }))
  route('GET', '/api/agent/my-stats', (ctx) => ({ ...ctx.user.stats }))
  route('GET', '/api/agent/reports/mine', (ctx) => {
    const days = Math.min(90, Math.max(1, Number(ctx.query.days) || 7))
    const today = Date.parse(iso(clock.now()).slice(0, 10))
    const trend = []
    for (let i = days - 1; i >= 0; i--) {
      const k = (days - i) % 5
      trend.push({ day: iso(today - i * 24 * 3600_000).slice(0, 10), handled: 2 + k, resolved: 1 + (k % 3) })
    }
    return { trend }
  })

  // Tenant administration ("/admin" paths need role 1, checked for all of them)
  // lives in the areas (tenant settings, agents, team …).

  // Every area adds its routes after the core ones (see areas/README.md).
  let serverOrigin = '' // "http(s)://127.0.0.1:<port>", once listening
  const areaApi = {
    route, state, clock, fail, body, str, iso, timeOf, issueToken, broadcast, push, publicConv,
    conversationOf, addMessage, checkPassword, hashPassword, findAccount, fileSig,
    nextId: (kind, start) => nextId(state, kind, start),
    page: pageOf,
    multipartFile,
    origin: () => serverOrigin,
  }
  for (const area of AREAS) area.routes?.(areaApi)

  function matchRoute(method, path) {
    const segs = path.split('/').filter(Boolean)
    let best = null
    for (const r of routes) {
      if (r.method !== method || r.parts.length !== segs.length) continue
      const params = {}
      let ok = true
      for (let i = 0; i < segs.length && ok; i++) {
        if (r.parts[i].startsWith(':')) params[r.parts[i].slice(1)] = decodeURIComponent(segs[i])
        else ok = r.parts[i] === segs[i]
      }
      if (ok && (!best || r.literals > best.route.literals)) best = { route: r, params }
    }
    return best
  }

  // ---- HTTP plumbing ----

  function answer(res, status, payload) {
    if (res.headersSent || res.writableEnded) return
    const data = payload === undefined ? '' : JSON.stringify(payload)
    res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Cache-Control': 'no-store' })
    res.end(data)
  }

  function readBody(req, limit = BODY_LIMIT) {
    return new Promise((resolveBody) => {
      const chunks = []
      let size = 0
      let tooLarge = false
      req.on('data', (c) => {
        size += c.length
        if (size > limit) tooLarge = true
        else chunks.push(c)
      })
      req.on('end', () => {
        const bytes = Buffer.concat(chunks)
        resolveBody({ raw: bytes.toString('utf8'), bytes, tooLarge })
      })
      req.on('error', () => resolveBody({ raw: '', bytes: Buffer.alloc(0), tooLarge: false }))
    })
  }

  function parseJson(raw) {
    if (!raw) return { value: null, bad: false }
    try {
      return { value: JSON.parse(raw), bad: false }
    } catch {
      return { value: null, bad: true }
    }
  }

  // Browser pages of other origins (the desktop console's own scheme, a dev
  // server) call the API with bearer tokens, never cookies: any origin may.
  function cors(res) {
    res.setHeader('Access-Control-Allow-Origin', '*')
    res.setHeader('Access-Control-Allow-Methods', 'GET, POST, PUT, DELETE, PATCH, OPTIONS')
    res.setHeader('Access-Control-Allow-Headers', 'Authorization, Content-Type, X-UI-Lang')
    res.setHeader('Access-Control-Max-Age', '600')
  }

  function findOverride(method, path) {
    return overrides.find((o) => (o.method === '*' || o.method === method) && o.path === path)
  }

  function setAnswer(method, path, spec) {
    const m = String(method).toUpperCase()
    const i = overrides.findIndex((o) => o.method === m && o.path === path)
    if (i >= 0) overrides.splice(i, 1)
    if (!spec) return
    overrides.push({
      method: m,
      path,
      status: spec.status,
      body: spec.body,
      delayMs: Number(spec.delayMs ?? 0),
      hold: !!spec.hold,
      times: spec.times === undefined ? Infinity : Number(spec.times),
    })
  }

  // Lets the held requests of `method` and `path` (every held request when
  // both are absent) go on to their answer; answers how many went.
  function release(method, path) {
    const m = method ? String(method).toUpperCase() : null
    let n = 0
    for (let i = held.length - 1; i >= 0; i--) {
      const h = held[i]
      if ((m && h.method !== m) || (path && h.path !== path)) continue
      held.splice(i, 1)
      h.go()
      n++
    }
    return n
  }

  /** How many requests of `method` and `path` are held back now. */
  const holding = (method, path) => held.filter((h) => h.method === String(method).toUpperCase() && h.path === path).length

  async function serveApi(req, res, url) {
    cors(res)
    if (req.method === 'OPTIONS') {
      res.writeHead(204)
      return res.end()
    }
    const path = url.pathname
    const lang = String(req.headers['x-ui-lang'] ?? '')
    const multipart = /^multipart\/form-data/i.test(req.headers['content-type'] ?? '')
    // A route that takes file uploads names its own limit (`uploadLimit`).
    const found = matchRoute(req.method === 'HEAD' ? 'GET' : req.method, path)
    const { raw, bytes, tooLarge } = await readBody(req, multipart && found?.route.uploadLimit ? found.route.uploadLimit : BODY_LIMIT)
    const json =
      !multipart && (/json/i.test(req.headers['content-type'] ?? '') || raw.trimStart().startsWith('{'))
        ? parseJson(raw)
        : { value: null, bad: false }
    const entry = {
      seq: ++seq,
      at: iso(clock.now()),
      method: req.method,
      path,
      query: Object.fromEntries(url.searchParams),
      headers: {
        authorization: req.headers.authorization ?? null,
        'x-ui-lang': req.headers['x-ui-lang'] ?? null,
        'content-type': req.headers['content-type'] ?? null,
      },
      body: json.value,
      status: null,
    }
    remember(requests, entry)
    res.on('finish', () => {
      entry.status = res.statusCode
    })

    const override = findOverride(req.method, path)
    if (override) {
      if (--override.times <= 0) overrides.splice(overrides.indexOf(override), 1)
      if (override.delayMs > 0) await sleep(override.delayMs)
      if (override.hold) await new Promise((go) => held.push({ method: req.method, path, go }))
      if (override.status !== undefined && override.status !== null) return answer(res, override.status, override.body ?? {})
    }

    try {
      if (tooLarge) fail(413, 'tooLarge')
      if (json.bad) fail(400, 'badJson')
      const ctx = { req, res, url, path, query: entry.query, body: json.value, bytes, lang, params: found?.params ?? {} }
      if (!found?.route.public) {
        // Everything but the sign-in calls, "/healthz" and signed file links
        // needs a bearer token of the realm its path belongs to.
        const apiPath = path.slice('/api'.length)
        const realm = realmOf(apiPath)
        const bearer = /^Bearer (.+)$/.exec(req.headers.authorization ?? '')?.[1]
        const who = bearer ? verify(bearer, realm) : null
        if (!who) fail(401, 'needLogin')
        ctx.claims = who.claims
        ctx.user = who.user
        if (realm === 'app' && /^\/(agent|admin)(\/|$)/.test(apiPath)) {
          if (who.user.must_change_password) fail(403, 'mustChange', {}, { code: 'must_change_password' })
          if (apiPath.startsWith('/admin') && who.user.role !== 1) fail(403, 'adminOnly')
        }
      }
      if (!found) fail(404, 'notFound')
      const result = (await found.route.handler(ctx)) ?? {}
      if (!res.writableEnded) answer(res, 200, state.large && req.method === 'GET' ? enlarge(result) : result)
    } catch (e) {
      if (!(e instanceof HttpError)) throw e
      answer(res, e.status, { message: text(lang, e.key, e.args), ...(e.extra ?? {}) })
    }
  }

  // The server's translation of a message has arrived: stored, and "msg.translated" to the tenant.
  function translateMessage({ message_id, lang, text: translated } = {}) {
    const msg = state.messages.find((m) => m.id === Number(message_id))
    if (!msg || typeof lang !== 'string' || !lang || typeof translated !== 'string') return null
    msg.translations = { ...(msg.translations ?? {}), [lang]: translated }
    broadcast(tenantOfMessage(msg), { t: 'msg.translated', d: { message_id: msg.id, lang, text: translated } })
    return msg
  }

  /** While true the live link is down: every socket is cut and new ones are refused (the REST part still answers). */
  let linkDown = false

  // Every agent socket is cut (as a network drop would); the clients reconnect by themselves.
  function dropSockets() {
    let n = 0
    for (const c of clients) {
      c.ws.terminate()
      n++
    }
    return n
  }

  // ---- control interface (test equipment; see the note at the top) ----

  function sockets() {
    return [...clients].filter((c) => c.user).map((c) => ({ user_id: c.user.id }))
  }

  function reset(newSeed = seed) {
    loadData(state, newSeed)
    overrides.length = 0
    release()
    requests.length = 0
    frames.length = 0
    clock.set(null)
  }

  function mintToken({ userId, realm = 'app', ttlSec = tokenTtlSec } = {}) {
    const user = accountOf(realm, Number(userId)) ?? { id: Number(userId) || 0 }
    return issueToken(user, { realm, ttlSec })
  }

  async function serveControl(req, res, url) {
    const path = url.pathname.slice('/__control'.length)
    const { raw } = await readBody(req)
    if (req.method !== 'GET' && req.method !== 'DELETE' && !/^application\/json/i.test(req.headers['content-type'] ?? '')) {
      // A JSON content type makes a cross-site page's request need a
      // preflight, which this interface never grants.
      return answer(res, 415, { message: 'control calls take application/json' })
    }
    const parsed = parseJson(raw)
    if (parsed.bad) return answer(res, 400, { message: 'bad JSON' })
    const b = parsed.value ?? {}
    const key = `${req.method} ${path}`
    switch (key) {
      case 'POST /push': {
        const frame = b.frame ?? { t: b.t, d: b.d }
        if (typeof frame?.t !== 'string') return answer(res, 400, { message: 'frame.t must be text' })
        return answer(res, 200, { delivered: push(frame, { userId: b.user_id }) })
      }
      case 'POST /answer':
        if (typeof b.path !== 'string' || typeof b.method !== 'string') return answer(res, 400, { message: 'method and path needed' })
        setAnswer(b.method, b.path, { status: b.status, body: b.body, delayMs: b.delay_ms, hold: b.hold, times: b.times })
        return answer(res, 200, {})
      case 'POST /release':
        return answer(res, 200, { released: release(b.method, b.path) })
      case 'DELETE /answer':
        overrides.length = 0
        return answer(res, 200, {})
      case 'GET /requests': {
        const m = url.searchParams.get('method')
        const p = url.searchParams.get('path')
        const since = Number(url.searchParams.get('since') ?? 0)
        const items = requests.filter((r) => (!m || r.method === m.toUpperCase()) && (!p || r.path === p) && r.seq > since)
        return answer(res, 200, { items })
      }
      case 'DELETE /requests':
        requests.length = 0
        return answer(res, 200, {})
      case 'GET /frames':
        return answer(res, 200, { items: frames })
      case 'GET /sockets':
        return answer(res, 200, { items: sockets() })
      case 'POST /reset':
        reset(b.seed ?? seed)
        return answer(res, 200, {})
      case 'GET /clock':
      case 'POST /clock': {
        if (key === 'POST /clock') {
          if (b.real) clock.set(null)
          if (b.now_ms !== undefined) clock.set(b.now_ms)
          if (typeof b.now === 'string') clock.set(Date.parse(b.now))
          if (b.advance_ms !== undefined) clock.advance(b.advance_ms)
        }
        const now = clock.now()
        return answer(res, 200, { now_ms: now, now: iso(now) })
      }
      case 'POST /visitor-message': {
        const msg = visitorMessage(b)
        return msg ? answer(res, 200, msg) : answer(res, 404, { message: 'no such conversation' })
      }
      case 'POST /conversation': {
        const conv = upsertConversation(b)
        return conv ? answer(res, 200, conv) : answer(res, 400, { message: 'id must be a positive integer' })
      }
      case 'POST /translate': {
        const msg = translateMessage(b)
        return msg ? answer(res, 200, msg) : answer(res, 404, { message: 'no such message, or no lang and text' })
      }
      case 'POST /drop-sockets':
        return answer(res, 200, { dropped: dropSockets() })
      case 'POST /link-down':
        // {down: true} cuts every socket and refuses new ones until {down: false}
        linkDown = b.down === true
        return answer(res, 200, { down: linkDown, dropped: linkDown ? dropSockets() : 0 })
      case 'POST /visitor-read':
        return answer(res, 200, { updated: visitorRead(b.conversation_id) })
      case 'POST /token':
        return answer(res, 200, { token: mintToken({ userId: b.user_id, realm: b.realm, ttlSec: b.ttl_s }) })
      default: {
        for (const area of AREAS) {
          const call = area.control?.[key]
          if (call) return answer(res, 200, (await call(b, areaApi)) ?? {})
        }
        return answer(res, 404, { message: `no control call ${key}` })
      }
    }
  }

  // ---- the built console, for browser tests (optional) ----

  const TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8', '.json': 'application/json', '.svg': 'image/svg+xml', '.png': 'image/png',
    '.jpg': 'image/jpeg', '.ico': 'image/x-icon', '.woff': 'font/woff', '.woff2': 'font/woff2', '.ttf': 'font/ttf',
    '.mp3': 'audio/mpeg', '.wasm': 'application/wasm', '.map': 'application/json', '.txt': 'text/plain; charset=utf-8',
  }

  async function serveStatic(req, res, url) {
    const root = resolve(staticDir)
    let file = resolve(join(root, decodeURIComponent(url.pathname)))
    if (file !== root && !file.startsWith(root + sep)) return answer(res, 404, { message: 'Not found.' })
    let info = await stat(file).catch(() => null)
    if (info?.isDirectory()) {
      file = join(file, 'index.html')
      info = await stat(file).catch(() => null)
    }
    if (!info && !extname(url.pathname)) {
      // A route of the console's history-mode router: the page itself.
      file = join(root, 'index.html')
      info = await stat(file).catch(() => null)
    }
    if (!info?.isFile()) return answer(res, 404, { message: 'Not found.' })
    const data = await readFile(file)
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream', 'Cache-Control': 'no-store' })
    res.end(req.method === 'HEAD' ? undefined : data)
  }

  const handle = (req, res) => {
    const url = new URL(req.url ?? '/', 'http://fake.invalid')
    const p = url.pathname
    let work
    if (p.startsWith('/__control/')) work = serveControl(req, res, url)
    else if (p === '/healthz' || p === '/api' || p.startsWith('/api/') || p.startsWith('/files/')) work = serveApi(req, res, url)
    else if (staticDir && (req.method === 'GET' || req.method === 'HEAD')) work = serveStatic(req, res, url)
    else work = Promise.resolve(answer(res, 404, { message: 'Not found.' }))
    work.catch((e) => {
      // A fault of the fake itself: say so loudly, the tests will fail on the 500.
      process.stderr.write(`fake server: ${req.method} ${p}: ${e?.stack ?? e}\n`)
      answer(res, 500, { message: 'internal error of the fake server' })
    })
  }
  const server = tls ? createTlsServer({ cert: tls.cert, key: tls.key }, handle) : createServer(handle)
  // A failed TLS handshake (a client that does not trust the test CA) ends that connection only.
  server.on('tlsClientError', () => {})
  server.on('upgrade', (req, socket, head) => {
    const p = new URL(req.url ?? '/', 'http://fake.invalid').pathname
    if (p !== '/ws/agent' || linkDown) return socket.destroy()
    wss.handleUpgrade(req, socket, head, (ws) => wss.emit('connection', ws, req))
  })

  await new Promise((ok, bad) => {
    server.once('error', bad)
    server.listen(port, host, ok)
  })
  const actualPort = server.address().port

  serverOrigin = `${scheme}://${host}:${actualPort}`

  return {
    url: serverOrigin,
    port: actualPort,
    state,
    requests,
    frames,
    push,
    setAnswer,
    release,
    holding,
    reset,
    sockets,
    mintToken,
    visitorMessage,
    visitorRead,
    upsertConversation,
    translateMessage,
    dropSockets,
    async close() {
      release()
      clearInterval(pinger)
      for (const c of clients) c.ws.terminate()
      wss.close()
      server.closeAllConnections?.()
      await new Promise((ok) => server.close(() => ok()))
    },
  }
}
