// The CRM area: the tenant's vocabulary (customer stages, deal stages,
// customer tags, custom fields, access settings) and customers with their
// contacts. Other CRM pieces (the customer record, deals, the trash, import,
// follow-ups and to-dos) build on the helpers exported at the end: add their
// routes in a module of their own or in a section below.
//
// Seed members (each replaces its demo data): customerStages, dealStages,
// customerTags, customerFields, crmSettings ({tenant_id: {...}}), customers.
// A seeded customer may give `tag_ids`, `contacts` ([{kind, value}]),
// `age_s` (created that many seconds ago), `has_todo`, `deleted_age_s` (in
// the trash since that many seconds).

const FIELD_KEY = /^[A-Za-z][A-Za-z0-9_]{0,31}$/
const MAX_FIELDS = 30
const PAGE = 20

function demoStages() {
  return [
    { id: 1, name: 'Lead', sort: 0, is_won: false, is_lost: false },
    { id: 2, name: 'Customer', sort: 1, is_won: true, is_lost: false },
    { id: 3, name: 'Churned', sort: 2, is_won: false, is_lost: true },
  ]
}

function demoDealStages() {
  return [
    { id: 1, name: 'Qualify', sort: 0, is_won: false, is_lost: false },
    { id: 2, name: 'Proposal', sort: 1, is_won: false, is_lost: false },
    { id: 3, name: 'Won', sort: 2, is_won: true, is_lost: false },
    { id: 4, name: 'Lost', sort: 3, is_won: false, is_lost: true },
  ]
}

function demoTags() {
  return [
    { id: 1, name: 'VIP', color: '#d97706' },
    { id: 2, name: '@dup', color: '#c2410c' },
    { id: 3, name: 'Newsletter', color: '' },
  ]
}

function demoFields() {
  return [
    { id: 1, key: 'industry', label: 'Industry', type: 5, options: ['Retail', 'Finance', 'Tech'], required: false, sort: 0, enabled: true },
    { id: 2, key: 'budget', label: 'Budget', type: 3, options: [], required: false, sort: 1, enabled: true },
    { id: 3, key: 'legacy_code', label: 'Legacy code', type: 1, options: [], required: false, sort: 2, enabled: false },
  ]
}

function demoCustomers() {
  return [
    { id: 1, name: 'Ann Lee', company: 'Lee Retail', title: 'Owner', stage_id: 2, owner_id: 2, tag_ids: [1], custom: { industry: 'Retail' },
      contacts: [{ kind: 1, value: '13912345678' }, { kind: 2, value: 'ann.lee@example.com' }], age_s: 86400 * 30, last_contact_age_s: 3600 },
    { id: 2, name: 'Ben Ortiz', company: 'Ortiz & Sons', stage_id: 1, owner_id: null, tag_ids: [3], age_s: 86400 * 10, has_todo: true },
    { id: 3, name: '', company: 'Nameless Ltd.', stage_id: null, owner_id: 1, tag_ids: [2], suspect_dup: true, age_s: 86400 * 2 },
    { id: 4, tenant_id: 2, name: 'Other Tenant Customer', company: 'Other', age_s: 3600 },
    { id: 5, name: 'Dora Gone', company: 'Gone GmbH', stage_id: 1, age_s: 86400 * 40, deleted_age_s: 86400 * 3 },
  ]
}

const withTenant = (list) => list.map((r) => ({ tenant_id: 1, ...r }))

export default {
  name: 'crm',
  texts: {
    stageInUse: ['该阶段下还有客户，不能删除', 'This stage still has customers and cannot be deleted.'],
    dealStageInUse: ['该阶段下还有商机，不能删除', 'This stage still has deals and cannot be deleted.'],
    nameRequired: ['请填写名称', 'Enter a name.'],
    nameTaken: ['名称已存在', 'This name is already taken.'],
    badFieldKey: ['key 只能包含字母、数字和下划线，并以字母开头', 'The key must start with a letter and contain only letters, digits and underscores.'],
    keyTaken: ['key 已存在', 'This key is already taken.'],
    tooManyFields: ['自定义字段最多 30 个', 'A tenant can have at most 30 custom fields.'],
    badFieldType: ['字段类型无效', 'The field type is not valid.'],
    badVisibility: ['可见范围取值无效', 'The visibility must be "all" or "own".'],
    badContact: ['联系方式无效', 'The contact is not valid.'],
    noSuchAgent: ['坐席不存在', 'No such agent.'],
    nothingSelected: ['请选择客户', 'Select at least one customer.'],
  },

  load(state, seed, now) {
    const at = (ageS) => new Date(now - (ageS ?? 0) * 1000).toISOString()
    state.customerStages = withTenant(seed.customerStages ?? demoStages())
    state.dealStages = withTenant(seed.dealStages ?? demoDealStages())
    state.customerTags = withTenant(seed.customerTags ?? demoTags())
    state.customerFields = withTenant(seed.customerFields ?? demoFields())
    state.crmSettings = { ...(seed.crmSettings ?? {}) }
    let contactId = 1
    state.customers = (seed.customers ?? demoCustomers()).map((c) => {
      const { age_s, last_contact_age_s, deleted_age_s, contacts, tag_ids, ...rest } = c
      return {
        tenant_id: 1,
        display_seq: 1000 + Number(c.id),
        name: '',
        gender: 0,
        company: '',
        title: '',
        stage_id: null,
        owner_id: null,
        custom: {},
        note: '',
        suspect_dup: false,
        has_todo: false,
        deleted_at: null,
        ...rest,
        tag_ids: [...(tag_ids ?? [])],
        contacts: (contacts ?? []).map((k) => ({ id: k.id ?? contactId++, ...k })),
        last_contact_at: c.last_contact_at ?? (last_contact_age_s !== undefined ? at(last_contact_age_s) : null),
        created_at: c.created_at ?? at(age_s),
        deleted_at: c.deleted_at ?? (deleted_age_s !== undefined ? at(deleted_age_s) : null),
      }
    })
  },

  routes(api) {
    const { route, state, fail, body, str, page, nextId, iso, clock } = api
    const tenantOf = (ctx) => ctx.user.tenant_id
    const mine = (ctx) => (r) => r.tenant_id === tenantOf(ctx)
    const newId = (kind, list) => nextId(kind, list.reduce((m, r) => Math.max(m, Number(r.id) || 0), 0) + 1)
    const byId = (list, ctx, id) => {
      const r = /^\d+$/.test(String(id)) ? list.find((x) => x.id === Number(id) && x.tenant_id === tenantOf(ctx)) : undefined
      if (!r) fail(404, 'notFound')
      return r
    }
    const name = (v) => {
      const n = str(v ?? '').trim()
      if (!n) fail(400, 'nameRequired')
      return n
    }
    const sorted = (list) => [...list].sort((a, b) => a.sort - b.sort || a.id - b.id)
    const publicOf = ({ tenant_id: _t, ...r }) => r

    // ---- stages (customer and deal: same rules) ----
    for (const [kind, key, inUse] of [
      ['customer-stages', 'customerStages', (st, r) => state.customers.some((c) => c.tenant_id === r.tenant_id && !c.deleted_at && c.stage_id === r.id)],
      ['deal-stages', 'dealStages', (st, r) => (state.deals ?? []).some((d) => d.tenant_id === r.tenant_id && d.stage_id === r.id)],
    ]) {
      route('GET', `/api/agent/${kind}`, (ctx) => ({ items: sorted(state[key].filter(mine(ctx))).map(publicOf) }))
      route('POST', `/api/admin/${kind}`, (ctx) => {
        const b = body(ctx)
        const n = name(b.name)
        if (state[key].some((s) => s.tenant_id === tenantOf(ctx) && s.name === n)) fail(409, 'nameTaken')
        const own = state[key].filter(mine(ctx))
        const s = { id: newId(key, state[key]), tenant_id: tenantOf(ctx), name: n, sort: Number.isFinite(Number(b.sort)) ? Number(b.sort) : own.length, is_won: false, is_lost: false }
        state[key].push(s)
        return { id: s.id }
      })
      route('PUT', `/api/admin/${kind}/:id`, (ctx) => {
        const s = byId(state[key], ctx, ctx.params.id)
        const b = body(ctx)
        const n = name(b.name)
        if (state[key].some((o) => o !== s && o.tenant_id === s.tenant_id && o.name === n)) fail(409, 'nameTaken')
        Object.assign(s, { name: n, sort: Number(b.sort ?? s.sort) || 0, is_won: !!b.is_won, is_lost: !!b.is_lost })
        return {}
      })
      route('DELETE', `/api/admin/${kind}/:id`, (ctx) => {
        const s = byId(state[key], ctx, ctx.params.id)
        if (inUse(state, s)) fail(409, key === 'customerStages' ? 'stageInUse' : 'dealStageInUse')
        state[key].splice(state[key].indexOf(s), 1)
        return {}
      })
    }

    // ---- tags ----
    const tagUse = (t) => state.customers.filter((c) => c.tenant_id === t.tenant_id && !c.deleted_at && c.tag_ids.includes(t.id)).length
    route('GET', '/api/agent/customer-tags', (ctx) => ({
      items: state.customerTags.filter(mine(ctx)).map((t) => ({ ...publicOf(t), color: t.color ?? '', used: tagUse(t) })),
    }))
    route('POST', '/api/admin/customer-tags', (ctx) => {
      const b = body(ctx)
      const n = name(b.name)
      if (state.customerTags.some((t) => t.tenant_id === tenantOf(ctx) && t.name === n)) fail(409, 'nameTaken')
      const color = typeof b.color === 'string' && /^#[0-9a-fA-F]{3,8}$/.test(b.color) ? b.color : ''
      const t = { id: newId('customerTags', state.customerTags), tenant_id: tenantOf(ctx), name: n, color }
      state.customerTags.push(t)
      return { id: t.id }
    })
    route('DELETE', '/api/admin/customer-tags/:id', (ctx) => {
      const t = byId(state.customerTags, ctx, ctx.params.id)
      for (const c of state.customers) if (c.tenant_id === t.tenant_id) c.tag_ids = c.tag_ids.filter((x) => x !== t.id)
      state.customerTags.splice(state.customerTags.indexOf(t), 1)
      return {}
    })

    // ---- custom fields ----
    const options = (v) => (Array.isArray(v) ? v.filter((o) => typeof o === 'string' && o.trim()).map((o) => o.trim()) : [])
    route('GET', '/api/agent/customer-fields', (ctx) => ({ items: sorted(state.customerFields.filter(mine(ctx))).map(publicOf) }))
    route('POST', '/api/admin/customer-fields', (ctx) => {
      const b = body(ctx)
      const key = str(b.key ?? '').trim()
      const label = name(b.label)
      if (!FIELD_KEY.test(key)) fail(400, 'badFieldKey')
      const type = Number(b.type)
      if (!Number.isInteger(type) || type < 1 || type > 7) fail(400, 'badFieldType')
      const own = state.customerFields.filter(mine(ctx))
      if (own.some((f) => f.key === key)) fail(409, 'keyTaken')
      if (own.length >= MAX_FIELDS) fail(400, 'tooManyFields')
      const f = {
        id: newId('customerFields', state.customerFields),
        tenant_id: tenantOf(ctx),
        key,
        label,
        type,
        options: options(b.options),
        required: !!b.required,
        sort: Number(b.sort) || own.length,
        enabled: true,
      }
      state.customerFields.push(f)
      return { id: f.id }
    })
    route('PUT', '/api/admin/customer-fields/:id', (ctx) => {
      const f = byId(state.customerFields, ctx, ctx.params.id)
      const b = body(ctx)
      Object.assign(f, { label: name(b.label), options: options(b.options ?? f.options), required: !!b.required, sort: Number(b.sort ?? f.sort) || 0, enabled: b.enabled === undefined ? f.enabled : !!b.enabled })
      return {}
    })
    route('DELETE', '/api/admin/customer-fields/:id', (ctx) => {
      const f = byId(state.customerFields, ctx, ctx.params.id)
      for (const c of state.customers) if (c.tenant_id === f.tenant_id) delete c.custom[f.key]
      state.customerFields.splice(state.customerFields.indexOf(f), 1)
      return {}
    })

    // ---- access settings ----
    const settingsOf = (tid) => (state.crmSettings[tid] ??= { customer_visibility: 'all', customer_claim_enabled: false })
    route('GET', '/api/admin/crm-settings', (ctx) => ({ ...settingsOf(tenantOf(ctx)) }))
    route('PUT', '/api/admin/crm-settings', (ctx) => {
      const b = body(ctx)
      if (b.customer_visibility !== 'all' && b.customer_visibility !== 'own') fail(400, 'badVisibility')
      const s = settingsOf(tenantOf(ctx))
      s.customer_visibility = b.customer_visibility
      s.customer_claim_enabled = !!b.customer_claim_enabled
      return { ...s }
    })

    // ---- customers ----
    const visible = (ctx) => (c) => canSee(state, ctx.user, c)
    const customerOf = (ctx, id) => {
      const c = /^\d+$/.test(String(id)) ? state.customers.find((x) => x.id === Number(id)) : undefined
      if (!c || !visible(ctx)(c)) fail(404, 'notFound')
      return c
    }
    const matches = (c, q) => {
      if (q.stage && String(c.stage_id ?? '') !== q.stage) return false
      if (q.owner !== undefined && q.owner !== '') {
        if (q.owner === '0' ? !!c.owner_id : String(c.owner_id ?? '') !== q.owner) return false
      }
      if (q.tag && !c.tag_ids.includes(Number(q.tag))) return false
      if (q.has_todo === '1' && !c.has_todo) return false
      if (q.suspect_dup === '1' && !c.suspect_dup) return false
      if (q.custom_key && q.custom_value !== undefined && String(c.custom[q.custom_key] ?? '') !== q.custom_value) return false
      const kw = (q.kw ?? '').trim().toLowerCase()
      if (kw) {
        const hay = [c.name, c.company, String(c.display_seq), ...c.contacts.map((k) => k.value)].join('\n').toLowerCase()
        if (!hay.includes(kw)) return false
      }
      return true
    }
    const filtered = (ctx, q) => state.customers.filter(visible(ctx)).filter((c) => matches(c, q)).sort((a, b) => b.id - a.id)

    route('GET', '/api/agent/customers', (ctx) => {
      const p = page(filtered(ctx, ctx.query), ctx.query, PAGE)
      return { items: p.items.map((c) => publicCustomer(state, c, false)), total: p.total }
    })
    route('GET', '/api/agent/customers/:id', (ctx) => publicCustomer(state, customerOf(ctx, ctx.params.id), true))
    route('POST', '/api/agent/customers', (ctx) => {
      const b = body(ctx)
      const c = addCustomer(state, api, tenantOf(ctx), { name: str(b.name ?? '').trim(), company: str(b.company ?? '').trim() })
      return { id: c.id }
    })
    route('POST', '/api/agent/customers/:id/contacts', (ctx) => {
      const c = customerOf(ctx, ctx.params.id)
      const b = body(ctx)
      const kind = Number(b.kind)
      const value = str(b.value ?? '').trim()
      if (![1, 2, 3, 4].includes(kind) || !value || value.length > 200) fail(400, 'badContact')
      if (kind === 2 && !/^[^@\s]+@[^@\s]+$/.test(value)) fail(400, 'badContact')
      return { id: addContact(state, api, c, kind, value).id }
    })
    const idList = (v) => {
      const ids = Array.isArray(v) ? v.map(Number).filter((n) => Number.isSafeInteger(n) && n > 0) : []
      if (!ids.length) fail(400, 'nothingSelected')
      return ids
    }
    route('PUT', '/api/admin/customers/assign', (ctx) => {
      const b = body(ctx)
      const ids = idList(b.ids)
      const owner = Number(b.owner_id)
      if (!state.users.some((u) => u.id === owner && u.tenant_id === tenantOf(ctx))) fail(400, 'noSuchAgent')
      for (const c of state.customers) if (ids.includes(c.id) && visible(ctx)(c)) c.owner_id = owner
      return {}
    })
    route('DELETE', '/api/admin/customers', (ctx) => {
      const ids = idList(body(ctx).ids)
      const at = iso(clock.now())
      for (const c of state.customers) if (ids.includes(c.id) && visible(ctx)(c)) c.deleted_at = at
      return {}
    })
    route('GET', '/api/admin/customers/export', (ctx) => {
      const q = { stage: ctx.query.stage, owner: ctx.query.owner, tag: ctx.query.tag, kw: ctx.query.kw }
      const rows = filtered(ctx, q).map((c) => publicCustomer(state, c, true))
      const cell = (v) => {
        const s = String(v ?? '')
        // A cell starting with =, +, - or @ would run as a formula in a spreadsheet.
        const safe = /^[=+\-@]/.test(s) ? "'" + s : s
        return /[",\n]/.test(safe) ? '"' + safe.replace(/"/g, '""') + '"' : safe
      }
      const lines = [['id', 'name', 'company', 'stage', 'owner', 'created_at'].join(',')]
      for (const c of rows) lines.push([c.display_seq, c.name, c.company, c.stage_name, c.owner_name, c.created_at].map(cell).join(','))
      ctx.res.writeHead(200, { 'Content-Type': 'text/csv; charset=utf-8', 'Content-Disposition': 'attachment; filename="customers.csv"' })
      ctx.res.end('\ufeff' + lines.join('\n') + '\n')
    })
  },
}

// ---- helpers for the other CRM modules ----

/**
 * Whether `user` may see customer `c`: of the user's tenant, not deleted, and
 * under "owner only" visibility owned by the user (administrators see all).
 * `withDeleted` also lets customers in the trash through.
 */
export function canSee(state, user, c, withDeleted = false) {
  if (!c || c.tenant_id !== user.tenant_id || (c.deleted_at && !withDeleted)) return false
  const vis = state.crmSettings[c.tenant_id]?.customer_visibility ?? 'all'
  return user.role === 1 || vis !== 'own' || c.owner_id === user.id
}

/** A new customer of the tenant (the display number counts up per tenant). */
export function addCustomer(state, api, tenantId, fields = {}) {
  const id = api.nextId('customers', state.customers.reduce((m, c) => Math.max(m, c.id), 0) + 1)
  const seq = state.customers.filter((c) => c.tenant_id === tenantId).reduce((m, c) => Math.max(m, c.display_seq), 1000) + 1
  const c = {
    id,
    tenant_id: tenantId,
    display_seq: seq,
    name: '',
    gender: 0,
    company: '',
    title: '',
    stage_id: null,
    owner_id: null,
    tag_ids: [],
    custom: {},
    note: '',
    suspect_dup: false,
    has_todo: false,
    contacts: [],
    last_contact_at: null,
    created_at: api.iso(api.clock.now()),
    deleted_at: null,
    ...fields,
  }
  state.customers.push(c)
  return c
}

/** Adds a contact entry ({id, kind, value}) to a customer record. */
export function addContact(state, api, customer, kind, value) {
  const max = state.customers.reduce((m, c) => c.contacts.reduce((n, k) => Math.max(n, k.id), m), 0)
  const k = { id: api.nextId('customerContacts', max + 1), kind, value }
  customer.contacts.push(k)
  return k
}

/** The customer as the console reads it: names resolved, tags and linked visitors filled in. */
export function publicCustomer(state, c, full) {
  const stage = state.customerStages.find((s) => s.id === c.stage_id && s.tenant_id === c.tenant_id)
  const owner = state.users.find((u) => u.id === c.owner_id && u.tenant_id === c.tenant_id)
  const row = {
    id: c.id,
    display_seq: c.display_seq,
    name: c.name,
    company: c.company,
    stage_id: stage ? c.stage_id : null,
    stage_name: stage?.name ?? '',
    owner_id: owner ? c.owner_id : null,
    owner_name: owner?.name ?? '',
    suspect_dup: !!c.suspect_dup,
    last_contact_at: c.last_contact_at,
    created_at: c.created_at,
  }
  if (!full) return row
  return {
    ...row,
    gender: c.gender ?? 0,
    title: c.title ?? '',
    tags: c.tag_ids
      .map((id) => state.customerTags.find((t) => t.id === id && t.tenant_id === c.tenant_id))
      .filter(Boolean)
      .map(({ id, name }) => ({ id, name })),
    custom: { ...c.custom },
    note: c.note ?? '',
    contacts: c.contacts.map((k) => ({ ...k })),
    visitors: (state.visitors ?? [])
      .filter((v) => v.tenant_id === c.tenant_id && v.customer_id === c.id)
      .map((v) => ({ id: v.id, name: v.name, display_seq: v.display_seq, phone: v.phone, email: v.email })),
    deleted_at: c.deleted_at,
  }
}
