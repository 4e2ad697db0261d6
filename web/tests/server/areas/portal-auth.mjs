// Resellers: their accounts (`state.resellers`, the accounts of the "portal"
// token realm; the platform's reseller pages manage the same records), the
// portal sign-in with a password or an SMS code, the forced change of an
// initial password, and the reseller's own password and language.
import { DEMO_PASSWORD } from '../data.mjs'
import { checkSignIn, ownAccountRoutes, smsSignInRoutes } from '../sign-in.mjs'
import { hashPassword } from '../tokens.mjs'

// The demo resellers (password "demo1234"). `ref_code` is the referral code of
// the sign-up link (/register?ref=…); a disabled reseller's link is dead.
const DEMO_RESELLERS = [
  { id: 1, name: 'Rex Reseller', email: 'reseller@demo.test', username: 'reseller', phone: '13800000011', ref_code: 'REXDEMO1' },
  {
    id: 2, name: 'Nina Newpartner', email: 'newreseller@demo.test', username: 'newreseller', phone: '13800000012',
    ref_code: 'NINADEMO', must_change_password: true,
  },
  { id: 3, name: 'Dora Disabled', email: 'disabled@demo.test', username: 'disabled', phone: '13800000013', ref_code: 'DORADEMO', status: 1 },
]

export default {
  name: 'portal-auth',
  texts: {
    accountDisabled: ['账号已停用', 'This account is disabled.'],
  },
  load(state, seed, now) {
    state.resellers = (seed.resellers ?? DEMO_RESELLERS).map((r) => ({
      username: '',
      phone: '',
      commission_rate: null,
      status: 0,
      must_change_password: false,
      ui_lang: '',
      token_epoch: 0,
      created_at: new Date(now).toISOString(),
      ...r,
      password: hashPassword(r.password ?? DEMO_PASSWORD),
    }))
    state.portalSmsCodes = new Map()
    state.portalLoginFailures = new Map()
  },
  routes(api) {
    const { route, state, clock, fail, body, str, issueToken, checkPassword } = api
    const signedIn = (r) => {
      if (r.status) fail(403, 'accountDisabled')
      return { token: issueToken(r, { realm: 'portal' }), must_change_password: !!r.must_change_password }
    }

    route('POST', '/api/portal/login', (ctx) => {
      const b = body(ctx)
      const key = str(b.email).trim().toLowerCase()
      const r = state.resellers.find((x) => x.email.toLowerCase() === key || (x.username && x.username.toLowerCase() === key))
      checkSignIn({
        failures: state.portalLoginFailures, key, now: clock.now(), fail,
        passes: () => r && checkPassword(r.password, str(b.password)),
      })
      return signedIn(r)
    }, { public: true })

    smsSignInRoutes(api, {
      base: '/api/portal', codes: () => state.portalSmsCodes, accounts: () => state.resellers, signedIn,
    })

    ownAccountRoutes(api, { base: '/api/portal', realm: 'portal' })
  },
}
