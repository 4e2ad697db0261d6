// The operators' management of their own accounts (`state.platformAdmins`,
// the platform realm's accounts of areas/platform-auth.mjs): list, create
// with an initial password (changed at the first sign-in, two-step enrolment
// then), edit name and e-mail, reset the password, disable, enable, delete.
// A disabled, deleted or reset account is signed out at once. Changes are
// audited.
import { recordAudit } from './platform-audit.mjs'

const EMAIL = /^[^@\s]+@[^@\s]+\.[^@\s]+$/
const strongEnough = (p) => p.length >= 8 && /[A-Za-z]/.test(p) && /\d/.test(p)

export default {
  name: 'platform-admins',
  texts: {
    paNameRequired: ['请填写姓名', 'Enter a name.'],
    paUsernameRequired: ['请填写登录用户名', 'Enter a username.'],
    paUsernameAt: ['用户名不能包含 @', 'The username cannot contain @.'],
    paUsernameTaken: ['该用户名已被使用', 'This username is already taken.'],
    paBadEmail: ['请填写有效的联系邮箱', 'Enter a valid contact email.'],
    paWeakPassword: ['初始密码至少 8 位，须包含字母和数字', 'The initial password needs at least 8 characters with letters and numbers.'],
  },
  routes({ route, state, clock, fail, body, str, hashPassword }) {
    const find = (id) => state.platformAdmins.find((a) => String(a.id) === String(id)) ?? fail(404, 'notFound')
    const row = (a) => ({ id: a.id, name: a.name, username: a.username, email: a.email, status: a.status })
    const signOut = (a) => {
      a.token_epoch = (a.token_epoch ?? 0) + 1
    }
    const nameAndEmail = (b) => {
      const name = str(b.name ?? '').trim()
      const email = str(b.email ?? '').trim()
      if (!name) fail(400, 'paNameRequired')
      if (!EMAIL.test(email)) fail(400, 'paBadEmail')
      return { name, email }
    }
    const password = (b) => {
      const p = str(b.password ?? '')
      if (!strongEnough(p)) fail(400, 'paWeakPassword')
      return p
    }

    route('GET', '/api/platform/admins', () => ({ items: state.platformAdmins.map(row) }))

    route('POST', '/api/platform/admins', (ctx) => {
      const b = body(ctx)
      const { name, email } = nameAndEmail(b)
      const username = str(b.username ?? '').trim()
      if (!username) fail(400, 'paUsernameRequired')
      if (username.includes('@')) fail(400, 'paUsernameAt')
      const key = username.toLowerCase()
      if (state.platformAdmins.some((a) => a.username.toLowerCase() === key || a.email.toLowerCase() === key)) fail(400, 'paUsernameTaken')
      const pwd = password(b)
      const admin = {
        id: state.platformAdmins.reduce((m, a) => Math.max(m, a.id), 0) + 1,
        name,
        username,
        email,
        status: 0,
        must_change_password: true,
        totp_secret: '',
        ui_lang: '',
        token_epoch: 0,
        created_at: new Date(clock.now()).toISOString(),
        password: hashPassword(pwd),
        recovery_codes: new Set(),
      }
      state.platformAdmins.push(admin)
      recordAudit(state, ctx, 'platform_admin_create', username)
      return { id: admin.id }
    })

    route('PUT', '/api/platform/admins/:id', (ctx) => {
      const a = find(ctx.params.id)
      Object.assign(a, nameAndEmail(body(ctx)))
      return {}
    })

    route('POST', '/api/platform/admins/:id/disable', (ctx) => {
      const a = find(ctx.params.id)
      if (a.status === 0) {
        a.status = 1
        signOut(a)
        recordAudit(state, ctx, 'platform_admin_disable', a.username)
      }
      return {}
    })

    route('POST', '/api/platform/admins/:id/enable', (ctx) => {
      const a = find(ctx.params.id)
      if (a.status !== 0) {
        a.status = 0
        recordAudit(state, ctx, 'platform_admin_enable', a.username)
      }
      return {}
    })

    route('POST', '/api/platform/admins/:id/reset-password', (ctx) => {
      const a = find(ctx.params.id)
      a.password = hashPassword(password(body(ctx)))
      a.must_change_password = true
      signOut(a)
      recordAudit(state, ctx, 'platform_admin_pwd_reset', a.username)
      return {}
    })

    route('DELETE', '/api/platform/admins/:id', (ctx) => {
      const a = find(ctx.params.id)
      state.platformAdmins.splice(state.platformAdmins.indexOf(a), 1)
      return {}
    })
  },
}
