// Agents: the tenant's user accounts under /admin/users (the core's users,
// with the fields this area adds), within the plan's seat limit.
//
// Seat rule: every enabled account counts against the plan, administrators
// and invited accounts not yet activated included; a disabled account frees
// its seat. Creating or enabling an account is refused while no seat is free.
//
// Seed: `maxAgents: {<tenant id>: n}` (demo: tenant 1 has 5 seats, 4 used;
// tenant 2 has 3), `agents: {<user id>: {...fields}}` laid over the demo
// accounts (status, activated: false for a pending invitation, last_login_at …).

import { randomBytes } from 'node:crypto'

const DEFAULT_SEATS = { 1: 5, 2: 3 }
const INVITE_MS = 72 * 3600_000

/** An invited account that has not been activated yet (the account area activates it). */
const pendingInvite = (u) => u.activated === false

/** Whether an account holds a seat of the plan. */
export function holdsSeat(user) {
  return Number(user.status ?? 0) === 0
}

/** Seats in use in a tenant. */
export function seatsUsed(users, tenantId) {
  return users.filter((u) => u.tenant_id === tenantId && holdsSeat(u)).length
}

/** Whether one more enabled account fits the plan. */
export function seatFree(users, tenantId, maxAgents) {
  return seatsUsed(users, tenantId) < Number(maxAgents ?? 0)
}

const PASSWORD_OK = (p) => typeof p === 'string' && p.length >= 8 && /[A-Za-z]/.test(p) && /\d/.test(p)
const EMAIL_OK = (e) => /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(e)
const USERNAME_OK = (u) => /^[A-Za-z0-9._-]{3,32}$/.test(u)
const PHONE_OK = (p) => /^\+?\d{6,15}$/.test(p)

export default {
  name: 'agents',
  texts: {
    seatLimit: ['坐席数量已达套餐上限（{max} 个），请升级套餐或停用其他账号', 'Your plan allows {max} accounts and all are in use. Upgrade the plan or disable another account.'],
    nameRequired: ['请填写姓名', 'Enter a name.'],
    emailInvalid: ['请填写正确的邮箱', 'Enter a valid email address.'],
    emailTaken: ['该邮箱已被使用', 'This email address is already in use.'],
    usernameInvalid: ['用户名须为 3-32 位字母、数字或 ._-，不能含 @', 'A user name has 3–32 letters, digits or ._- and no @.'],
    usernameTaken: ['该用户名已被使用', 'This user name is already in use.'],
    phoneInvalid: ['请填写正确的手机号', 'Enter a valid phone number.'],
    agentPassword: ['初始密码至少 8 位，须包含字母和数字', 'The initial password needs at least 8 characters with letters and numbers.'],
    badRole: ['角色取值无效', 'The role is not valid.'],
    badConcurrency: ['接待上限须为 0-200 的整数', 'The conversation limit must be a whole number from 0 to 200.'],
    notSelf: ['不能对自己的账号执行此操作', "You can't do this to your own account."],
    notPending: ['该账号已激活，无需重发邀请', 'This account is already active.'],
  },

  load(state, seed) {
    for (const t of state.tenants) t.max_agents = seed.maxAgents?.[t.id] ?? DEFAULT_SEATS[t.id] ?? 3
    const now = state.clock.now()
    for (const u of state.users) {
      // Fields another area already set (the account area's display name and phone check) stay.
      const defaults = {
        display_name: '',
        phone_verified: !!u.phone,
        max_concurrent: 0,
        status: 0,
        group_id: null,
        is_leader: false,
        last_login_at: u.id <= 2 ? new Date(now - u.id * 3600_000).toISOString() : null,
      }
      for (const [k, v] of Object.entries(defaults)) if (u[k] === undefined) u[k] = v
      Object.assign(u, seed.agents?.[u.id] ?? {})
    }
  },

  routes({ route, state, fail, body, str, page, iso, clock, hashPassword }) {
    const tenantOf = (ctx) => state.tenants.find((t) => t.id === ctx.user.tenant_id)
    const accountOf = (ctx) => {
      const id = Number(ctx.params.id)
      const u = state.users.find((x) => x.id === id && x.tenant_id === ctx.user.tenant_id)
      return u ?? fail(404, 'notFound')
    }
    const notSelf = (ctx, u) => u.id === ctx.user.id && fail(400, 'notSelf')
    const groupName = (u) => (u.group_id ? (state.groups?.find((g) => g.id === u.group_id)?.name ?? '') : '')
    const row = (u) => ({
      id: u.id,
      name: u.name,
      display_name: u.display_name ?? '',
      email: u.email,
      username: u.username ?? '',
      phone: u.phone ?? '',
      phone_verified: !!u.phone_verified,
      role: u.role,
      max_concurrent: u.max_concurrent ?? 0,
      is_leader: !!u.is_leader,
      group_name: groupName(u),
      status: u.status ?? 0,
      pending_invite: pendingInvite(u),
      last_login_at: u.last_login_at ?? null,
    })
    const taken = (field, value, exceptId) =>
      state.users.some((u) => u.id !== exceptId && String(u[field] ?? '').toLowerCase() === value.toLowerCase())
    const checkCommon = (b, exceptId) => {
      const name = str(b.name ?? '').trim()
      if (!name) fail(400, 'nameRequired')
      const email = str(b.email ?? '').trim()
      if (!EMAIL_OK(email)) fail(400, 'emailInvalid')
      if (taken('email', email, exceptId)) fail(400, 'emailTaken')
      const phone = str(b.phone ?? '').trim()
      if (phone && !PHONE_OK(phone)) fail(400, 'phoneInvalid')
      const role = b.role === undefined ? 0 : b.role
      if (![0, 1, 2].includes(role)) fail(400, 'badRole')
      return { name, email, phone, role, display_name: str(b.display_name ?? '').trim() }
    }
    // Conversations an account holds go back to the queue when it stops working.
    const requeue = (u) => {
      for (const c of state.conversations) {
        if (c.tenant_id === u.tenant_id && c.status === 2 && c.assignee_id === u.id) {
          c.status = 1
          c.assignee_id = null
          c.queued_at = iso(clock.now())
        }
      }
    }

    // The activation mail: a token the account area's POST /auth/activate takes.
    const sendInvite = (u) => {
      if (!state.invites || !state.outbox) return
      const token = randomBytes(16).toString('hex')
      const now = clock.now()
      state.invites.set(token, { userId: u.id, expires: now + INVITE_MS, used: false })
      state.outbox.push({ kind: 'invite', to: u.email, token, link: `/#/activate?token=${token}`, at: iso(now) })
    }

    route('GET', '/api/admin/users', (ctx) => {
      const tid = ctx.user.tenant_id
      const q = String(ctx.query.q ?? '').trim().toLowerCase()
      const mine = state.users.filter((u) => u.tenant_id === tid)
      const hits = mine.filter((u) => !q || [u.name, u.email, u.username, u.display_name].some((f) => String(f ?? '').toLowerCase().includes(q)))
      return { ...page(hits.map(row), ctx.query, 20), used: seatsUsed(state.users, tid), max_agents: tenantOf(ctx)?.max_agents ?? 0 }
    })

    route('POST', '/api/admin/users', (ctx) => {
      const b = body(ctx)
      const c = checkCommon(b, 0)
      const invite = b.invite === true
      const username = str(b.username ?? '').trim()
      if (username && !USERNAME_OK(username)) fail(400, 'usernameInvalid')
      if (username && taken('username', username, 0)) fail(400, 'usernameTaken')
      if (!invite && !PASSWORD_OK(b.password)) fail(400, 'agentPassword')
      const tid = ctx.user.tenant_id
      const max = tenantOf(ctx)?.max_agents ?? 0
      if (!seatFree(state.users, tid, max)) fail(400, 'seatLimit', { max })
      const id = state.users.reduce((m, u) => Math.max(m, u.id), 0) + 1
      state.users.push({
        id,
        tenant_id: tid,
        ...c,
        username,
        // nobody knows an invited account's password: it signs in only after activation
        password: hashPassword(invite ? randomBytes(16).toString('hex') : b.password),
        must_change_password: !invite,
        totp: false,
        recovery_codes: new Set(),
        availability: 2,
        ui_lang: '',
        work_lang: 'zh-CN',
        token_epoch: 0,
        today_todos: 0,
        stats: { handled: 0, resolved: 0, csat_good: 0, csat_total: 0 },
        phone_verified: false,
        max_concurrent: 0,
        status: 0,
        activated: !invite,
        group_id: null,
        is_leader: false,
        last_login_at: null,
      })
      if (invite) sendInvite(state.users.find((u) => u.id === id))
      return { id }
    })

    route('PUT', '/api/admin/users/:id', (ctx) => {
      const u = accountOf(ctx)
      const b = body(ctx)
      const c = checkCommon(b, u.id)
      const mc = b.max_concurrent ?? 0
      if (!Number.isInteger(mc) || mc < 0 || mc > 200) fail(400, 'badConcurrency')
      if (u.id === ctx.user.id && c.role !== 1) fail(400, 'notSelf')
      if (c.phone !== (u.phone ?? '')) u.phone_verified = false
      Object.assign(u, c, { max_concurrent: mc })
      return {}
    })

    route('POST', '/api/admin/users/:id/resend-invite', (ctx) => {
      const u = accountOf(ctx)
      if (!pendingInvite(u)) fail(400, 'notPending')
      sendInvite(u)
      return { message: `${ctx.lang.startsWith('zh') ? '邀请邮件已重新发送至 ' : 'The invitation was sent again to '}${u.email}` }
    })

    route('POST', '/api/admin/users/:id/reset-password', (ctx) => {
      const u = accountOf(ctx)
      const password = body(ctx).password
      if (!PASSWORD_OK(password)) fail(400, 'agentPassword')
      u.password = hashPassword(password)
      u.must_change_password = u.id !== ctx.user.id
      u.token_epoch++
      return {}
    })

    route('POST', '/api/admin/users/:id/force-logout', (ctx) => {
      const u = accountOf(ctx)
      notSelf(ctx, u)
      u.token_epoch++
      return {}
    })

    route('GET', '/api/admin/users/:id/disable-preview', (ctx) => {
      const u = accountOf(ctx)
      return {
        active_conversations: state.conversations.filter((c) => c.tenant_id === u.tenant_id && c.status === 2 && c.assignee_id === u.id).length,
        open_tickets: (state.tickets ?? []).filter((t) => t.tenant_id === u.tenant_id && t.assignee_id === u.id && [0, 1].includes(t.status)).length,
      }
    })

    route('POST', '/api/admin/users/:id/disable', (ctx) => {
      const u = accountOf(ctx)
      notSelf(ctx, u)
      u.status = 1
      u.token_epoch++
      requeue(u)
      return {}
    })

    route('POST', '/api/admin/users/:id/enable', (ctx) => {
      const u = accountOf(ctx)
      if (holdsSeat(u)) return {}
      const max = tenantOf(ctx)?.max_agents ?? 0
      if (!seatFree(state.users, u.tenant_id, max)) fail(400, 'seatLimit', { max })
      u.status = 0
      return {}
    })

    route('DELETE', '/api/admin/users/:id', (ctx) => {
      const u = accountOf(ctx)
      notSelf(ctx, u)
      requeue(u)
      state.users.splice(state.users.indexOf(u), 1)
      return {}
    })
  },
}
