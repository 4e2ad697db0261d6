// Tenant settings: GET /admin/settings (the `TenantSettings` record several
// pages read, the agent area's idle lock included), the three saves of the
// settings page and the compliance information with the DPA signature.
//
// Seed: `tenantSettings: {<tenant id>: {...members}}` lays members over the
// demo settings (`limit_settings`, `business_hours` and `ai_settings` may be an
// object or JSON text, as the real server sends either; the hours and AI areas
// save those members here); `idleLockMin` sets tenant 1's idle lock;
// `compliance: {<tenant id>: {...}}` replaces the compliance record.

const LANGS = ['zh-CN', 'zh-TW', 'en', 'ar', 'es', 'ja', 'ko', 'ru', 'fr', 'de']

// Members the settings page edits: [allowed values] or [min, max] for whole numbers.
const LIMIT_RULES = {
  assign_mode: { one: ['manual', 'auto'] },
  max_concurrent: { min: 1, max: 99 },
  queue_timeout_min: { min: 1, max: 120 },
  queue_alert_min: { min: 1, max: 120 },
  offline_requeue_min: { min: 1, max: 240 },
  conv_visibility: { one: ['all', 'mine'] },
  idle_lock_min: { one: [0, 10, 30] },
  retention_months: { one: [0, 6, 12, 24] },
}
// The AI page's limits: whole numbers from 0 when given (absent or null: none set).
const AI_LIMIT_KEYS = ['msg_rate_per10s', 'visitor_daily_ai', 'ip_daily_visitors', 'tenant_daily_ai', 'upload_daily_count', 'upload_daily_mb']

function demoSettings(tenantId, seed) {
  const base = {
    default_lang: 'zh-CN',
    timezone: 'Asia/Shanghai',
    data_region: tenantId === 1 ? 'cn-east (Shanghai)' : 'eu-central (Frankfurt)',
    public_url: 'https://support.example.test',
    business_hours: {
      enabled: false,
      weekly: [0, 1, 2, 3, 4, 5, 6].map((d) => (d < 5 ? [{ start: '09:00', end: '18:00' }] : [])),
      holidays: [],
    },
    // The AI limits belong to the AI settings page; the settings page sends them back unchanged.
    limit_settings: {
      assign_mode: 'manual',
      max_concurrent: 8,
      queue_timeout_min: 3,
      queue_alert_min: 3,
      offline_requeue_min: 10,
      conv_visibility: 'all',
      idle_lock_min: tenantId === 1 ? (seed.idleLockMin ?? 0) : 0,
      retention_months: 0,
      ai_daily_limit: 500,
      ai_max_rounds: 6,
      msg_rate_per10s: 5,
      visitor_daily_ai: 50,
      ip_daily_visitors: 20,
      tenant_daily_ai: 5000,
      upload_daily_count: 20,
      upload_daily_mb: 50,
    },
    ai_settings: {
      persona: '',
      handoff_keywords: '人工, agent',
      handoff_rounds: 3,
      similarity_threshold: 0.6,
      translate_enabled: false,
      translate_model_id: null,
      translate_glossary: [],
      enabled: true,
      summary_enabled: true,
      csat_enabled: false,
      mask_enabled: false,
    },
    chat_model_id: 1,
    credits_balance: 1000,
    plan_id: 0,
    plan_expires_at: '',
  }
  return { ...base, ...(seed.tenantSettings?.[tenantId] ?? {}) }
}

function demoCompliance(tenantId, seed) {
  const given = seed.compliance?.[tenantId]
  if (given) return { ...given }
  return {
    subprocessors: [
      { name: 'Cloud Hosting Co.', purpose: 'Servers and databases', region: 'CN' },
      { name: 'Mail Relay Ltd.', purpose: 'Transactional e-mail', region: 'SG' },
    ],
    dpa: 'Data Processing Agreement\n\n1. Scope\nThe processor handles personal data only on documented instructions.\n\n2. Security\nAppropriate technical and organisational measures are kept.',
    dpa_version: '2.1',
    signed: false,
    signed_by: '',
    signed_version: '',
  }
}

// Stored limits as an object (a seed may give JSON text, even unreadable text).
function parseLimits(v) {
  if (typeof v !== 'string') return v && typeof v === 'object' ? v : {}
  try {
    const o = JSON.parse(v)
    return o && typeof o === 'object' && !Array.isArray(o) ? o : {}
  } catch {
    return {}
  }
}

export default {
  name: 'tenant-settings',
  texts: {
    tenantNameRequired: ['请填写商户名称', 'Enter a workspace name.'],
    tenantNameTooLong: ['商户名称不能超过 30 个字', 'The workspace name can have at most 30 characters.'],
    badLang: ['不支持的语言', 'This language is not supported.'],
    badTimezone: ['无效的时区', 'This time zone is not valid.'],
    badLimit: ['设置项 {key} 的取值无效', 'The value of {key} is not valid.'],
    dpaSigned: ['当前版本已签署', 'This version has already been signed.'],
    noDpa: ['平台尚未发布数据处理协议', 'The platform has not published an agreement yet.'],
  },

  load(state, seed) {
    state.tenantSettings = new Map(state.tenants.map((t) => [t.id, demoSettings(t.id, seed)]))
    state.compliance = new Map(state.tenants.map((t) => [t.id, demoCompliance(t.id, seed)]))
  },

  routes({ route, state, fail, body, str }) {
    const settingsOf = (ctx) => state.tenantSettings.get(ctx.user.tenant_id) ?? fail(404, 'notFound')
    const tenantOf = (ctx) => state.tenants.find((t) => t.id === ctx.user.tenant_id) ?? fail(404, 'notFound')

    route('GET', '/api/admin/settings', (ctx) => {
      const s = settingsOf(ctx)
      const tenant = tenantOf(ctx)
      return { name: tenant.name, max_agents: tenant.max_agents ?? 0, ...s }
    })

    route('PUT', '/api/admin/tenant-name', (ctx) => {
      const name = str(body(ctx).name).trim()
      if (!name) fail(400, 'tenantNameRequired')
      if ([...name].length > 30) fail(400, 'tenantNameTooLong')
      tenantOf(ctx).name = name
      return {}
    })

    route('PUT', '/api/admin/tenant-locale', (ctx) => {
      const b = body(ctx)
      const lang = str(b.default_lang)
      const tz = str(b.timezone)
      if (!LANGS.includes(lang)) fail(400, 'badLang')
      let zoneOk = false
      try {
        zoneOk = !!tz && !!new Intl.DateTimeFormat('en', { timeZone: tz })
      } catch {
        zoneOk = false
      }
      if (!zoneOk) fail(400, 'badTimezone')
      Object.assign(settingsOf(ctx), { default_lang: lang, timezone: tz })
      return {}
    })

    // The whole LimitSettings: the members this server knows are checked, the others kept as sent.
    route('PUT', '/api/admin/limit-settings', (ctx) => {
      const b = ctx.body
      if (!b || typeof b !== 'object' || Array.isArray(b)) fail(400, 'badRequest')
      const next = { ...parseLimits(settingsOf(ctx).limit_settings), ...b }
      for (const [key, rule] of Object.entries(LIMIT_RULES)) {
        const v = next[key]
        const ok = rule.one ? rule.one.includes(v) : Number.isInteger(v) && v >= rule.min && v <= rule.max
        if (!ok) fail(400, 'badLimit', { key })
      }
      for (const key of AI_LIMIT_KEYS) {
        const v = next[key]
        if (v !== undefined && v !== null && !(Number.isInteger(v) && v >= 0)) fail(400, 'badLimit', { key })
      }
      settingsOf(ctx).limit_settings = next
      return {}
    })

    route('GET', '/api/admin/compliance', (ctx) => ({ ...(state.compliance.get(ctx.user.tenant_id) ?? {}) }))

    route('POST', '/api/admin/compliance/sign-dpa', (ctx) => {
      const c = state.compliance.get(ctx.user.tenant_id) ?? fail(404, 'notFound')
      if (!c.dpa) fail(400, 'noDpa')
      if (c.signed && c.signed_version === c.dpa_version) fail(409, 'dpaSigned')
      Object.assign(c, { signed: true, signed_by: ctx.user.name, signed_version: c.dpa_version })
      return {}
    })

    // The verification e-mail of the signed-in user (the admin area's banner).
    route('POST', '/api/auth/resend-verify-email', () => ({}))
  },
}
