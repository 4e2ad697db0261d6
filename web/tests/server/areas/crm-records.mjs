// The CRM's work on single customers, built on the customers of crm.mjs:
// the record page (profile saves, contacts, tags, follow-ups, the timeline,
// merge and split), deals and the funnel, the trash, the CSV import and the
// follow-up to-dos.
//
// Seed members (each replaces its demo data): deals ([{id, customer_id, name,
// amount_cents, stage_id, expect_close_on}]), follows ([{id, customer_id,
// user_id, kind, content, age_s, next_in_s (due in that many seconds; negative
// = overdue), done}]), customerEvents ([{customer_id, kind, summary, extra,
// actor, age_s}]). Users may carry `group_id` (agents with the same one form a
// group; a leader sees its to-dos under the scope "group").
import { randomBytes } from 'node:crypto'
import { filePart } from './account.mjs'
import { addContact, addCustomer, canSee, publicCustomer } from './crm.mjs'
import { text } from '../data.mjs'

const TRASH_PAGE = 20
const TIMELINE_PAGE = 30
const IMPORT_MAX_ROWS = 5000
const EMAIL = /^[^@\s]+@[^@\s]+\.[^@\s]+$/
const PHONE = /^\+?[0-9][0-9 -]{4,19}$/

function demoDeals() {
  return [
    { id: 1, customer_id: 1, name: 'Store fit-out', amount_cents: 1234567, stage_id: 2, expect_close_on: '2030-06-30' },
    { id: 2, customer_id: 1, name: 'Annual support', amount_cents: 250000, stage_id: 1, expect_close_on: null },
    { id: 3, customer_id: 2, name: 'Pilot', amount_cents: 80000, stage_id: 3, expect_close_on: null },
  ]
}

function demoFollows() {
  return [
    { id: 1, customer_id: 2, user_id: 2, kind: 1, content: 'Called about the pilot; send the offer.', age_s: 86400, next_in_s: 86400 * 2 },
    { id: 2, customer_id: 1, user_id: 2, kind: 3, content: 'Asked for the fit-out drawings.', age_s: 86400 * 3, next_in_s: -3600 },
    { id: 3, customer_id: 1, user_id: 1, kind: 4, content: 'Visited the shop.', age_s: 86400 * 5 },
  ]
}

/** The rows of a CSV text: "," between cells, double quotes around cells that need them, CRLF or LF. */
export function parseCsv(textIn) {
  const rows = []
  let row = []
  let cell = ''
  let quoted = false
  const s = textIn.replace(/^\ufeff/, '')
  for (let i = 0; i < s.length; i++) {
    const ch = s[i]
    if (quoted) {
      if (ch === '"' && s[i + 1] === '"') {
        cell += '"'
        i++
      } else if (ch === '"') quoted = false
      else cell += ch
    } else if (ch === '"' && cell === '') quoted = true
    else if (ch === ',') {
      row.push(cell)
      cell = ''
    } else if (ch === '\n' || ch === '\r') {
      if (ch === '\r' && s[i + 1] === '\n') i++
      row.push(cell)
      rows.push(row)
      row = []
      cell = ''
    } else cell += ch
  }
  if (cell !== '' || row.length) {
    row.push(cell)
    rows.push(row)
  }
  return rows.filter((r) => r.some((c) => c.trim() !== ''))
}

export default {
  name: 'crm-records',
  // after crm.mjs, whose customers this area's records belong to
  order: 1,
  texts: {
    noSuchStage: ['阶段不存在', 'No such stage.'],
    badAmount: ['金额无效', 'The amount is not valid.'],
    dealNameRequired: ['请填写商机名称', 'Enter a deal name.'],
    noSuchTag: ['标签不存在', 'No such tag.'],
    ownerAdminOnly: ['只有管理员能分配归属人', 'Only administrators can assign owners.'],
    badFieldValue: ['字段「{label}」的值无效', 'The value of “{label}” is not valid.'],
    followEmpty: ['请填写跟进内容', 'Enter what happened.'],
    badFollowKind: ['跟进方式无效', 'The follow-up type is not valid.'],
    badTime: ['时间格式无效', 'The time is not valid.'],
    notYourTodo: ['只能完成自己的待办', 'You can only complete your own todos.'],
    leadersOnly: ['仅组长可查看本组待办', "Only group leaders can see their group's todos."],
    mergeSelf: ['不能与自己合并', 'A customer cannot be merged into itself.'],
    noSuchMerge: ['合并记录不存在', 'No such merge.'],
    importEmpty: ['文件为空或没有表头', 'The file is empty or has no header row.'],
    importNotUtf8: ['文件不是 UTF-8 编码', 'The file is not UTF-8 encoded.'],
    importTooMany: ['单次最多导入 {n} 行', 'At most {n} rows can be imported at once.'],
    importNoFile: ['请上传 CSV 文件', 'Upload a CSV file.'],
    importExpired: ['上传的文件已失效，请重新上传', 'The uploaded file has expired. Upload it again.'],
    badMapping: ['字段映射无效', 'The column mapping is not valid.'],
    badDedup: ['重复处理方式无效', 'The duplicate handling is not valid.'],
    rowNoKey: ['缺少客户名、手机和邮箱', 'No name, phone or e-mail.'],
    rowBadPhone: ['手机号无效："{value}"', 'Invalid phone "{value}"'],
    rowBadEmail: ['邮箱无效："{value}"', 'Invalid e-mail "{value}"'],
    rowDupSkipped: ['与客户 #{seq} 重复，已跳过', 'Duplicate of customer #{seq}; skipped'],
    rowDupMerged: ['已合并到客户 #{seq}', 'Merged into customer #{seq}'],
  },

  load(state, seed, now) {
    const at = (ageS) => new Date(now - (ageS ?? 0) * 1000).toISOString()
    state.deals = (seed.deals ?? demoDeals()).map((d) => ({
      tenant_id: 1,
      amount_cents: 0,
      expect_close_on: null,
      ...d,
      created_at: d.created_at ?? at(d.age_s ?? 86400),
    }))
    state.follows = (seed.follows ?? demoFollows()).map(({ age_s, next_in_s, ...f }) => ({
      tenant_id: 1,
      kind: 1,
      content: '',
      done: false,
      ...f,
      happened_at: f.happened_at ?? at(age_s),
      next_at: f.next_at ?? (next_in_s !== undefined ? new Date(now + next_in_s * 1000).toISOString() : null),
      created_at: f.created_at ?? at(age_s),
    }))
    state.customerEvents = (seed.customerEvents ?? []).map(({ age_s, ...e }, i) => ({
      id: i + 1,
      tenant_id: 1,
      actor: '',
      extra: '',
      ...e,
      created_at: e.created_at ?? at(age_s),
    }))
    state.mergeLogs = []
    state.importFiles = new Map()
    state.importResults = new Map()
    for (const c of state.customers ?? []) {
      if (state.follows.some((f) => f.customer_id === c.id && !f.done && f.next_at)) c.has_todo = true
    }
  },

  routes(api) {
    const { route, state, fail, body, str, page, nextId, iso, clock } = api
    const now = () => clock.now()
    const tenantOf = (ctx) => ctx.user.tenant_id
    const newId = (kind, list) => nextId(kind, list.reduce((m, r) => Math.max(m, Number(r.id) || 0), 0) + 1)
    const userName = (id) => state.users.find((u) => u.id === id)?.name ?? ''
    const labelOf = (c) => (c ? c.name || '#' + c.display_seq : '')
    const findCustomer = (id) => (/^\d+$/.test(String(id)) ? state.customers.find((c) => c.id === Number(id)) : undefined)
    const customerOf = (ctx, id) => {
      const c = findCustomer(id)
      if (!canSee(state, ctx.user, c)) fail(404, 'notFound')
      return c
    }
    const idList = (v) => {
      const ids = Array.isArray(v) ? v.map(Number).filter((n) => Number.isSafeInteger(n) && n > 0) : []
      if (!ids.length) fail(400, 'nothingSelected')
      return ids
    }
    const timeOrNull = (v) => {
      if (v === undefined || v === null || v === '') return null
      const t = Date.parse(str(v))
      if (Number.isNaN(t)) fail(400, 'badTime')
      return iso(t)
    }
    const event = (c, kind, summary, extra, ctx) => {
      state.customerEvents.push({
        id: newId('customerEvents', state.customerEvents),
        tenant_id: c.tenant_id,
        customer_id: c.id,
        kind,
        summary,
        extra: typeof extra === 'string' ? extra : JSON.stringify(extra ?? {}),
        actor: ctx ? ctx.user.name : '',
        created_at: iso(now()),
      })
    }
    const refreshTodo = (c) => {
      if (c) c.has_todo = state.follows.some((f) => f.customer_id === c.id && !f.done && f.next_at)
    }

    // ---- deals and the funnel ----
    const dealStagesOf = (tid) => state.dealStages.filter((s) => s.tenant_id === tid).sort((a, b) => a.sort - b.sort || a.id - b.id)
    const dealStage = (tid, id) => state.dealStages.find((s) => s.tenant_id === tid && s.id === Number(id))
    const publicDeal = (d) => {
      const c = state.customers.find((x) => x.id === d.customer_id)
      return {
        id: d.id,
        name: d.name,
        amount_cents: d.amount_cents,
        stage_id: d.stage_id,
        stage_name: dealStage(d.tenant_id, d.stage_id)?.name ?? '',
        customer_id: d.customer_id,
        customer_name: labelOf(c),
        expect_close_on: d.expect_close_on ?? null,
      }
    }
    const visibleDeals = (ctx) =>
      state.deals
        .filter((d) => d.tenant_id === tenantOf(ctx) && canSee(state, ctx.user, findCustomer(d.customer_id)))
        .sort((a, b) => b.id - a.id)

    route('GET', '/api/agent/deals/funnel', (ctx) => {
      const deals = visibleDeals(ctx)
      return {
        items: dealStagesOf(tenantOf(ctx)).map((s) => {
          const mine = deals.filter((d) => d.stage_id === s.id)
          return { id: s.id, name: s.name, deal_count: mine.length, amount_cents: mine.reduce((n, d) => n + d.amount_cents, 0), is_won: !!s.is_won, is_lost: !!s.is_lost }
        }),
      }
    })
    route('GET', '/api/agent/deals', (ctx) => {
      const stage = ctx.query.stage
      const list = visibleDeals(ctx).filter((d) => !stage || String(d.stage_id) === stage)
      return { items: list.map(publicDeal), total: list.length }
    })
    route('POST', '/api/agent/deals/:id/stage', (ctx) => {
      const d = state.deals.find((x) => x.id === Number(ctx.params.id) && x.tenant_id === tenantOf(ctx))
      const c = d && findCustomer(d.customer_id)
      if (!d || !canSee(state, ctx.user, c)) fail(404, 'notFound')
      const to = dealStage(d.tenant_id, body(ctx).stage_id)
      if (!to) fail(400, 'noSuchStage')
      const from = dealStage(d.tenant_id, d.stage_id)
      if (to.id !== d.stage_id) {
        d.stage_id = to.id
        event(c, 'deal_stage', `${d.name}: ${from?.name ?? '—'} → ${to.name}`, '', ctx)
      }
      return {}
    })
    route('GET', '/api/agent/customers/:id/deals', (ctx) => {
      const c = customerOf(ctx, ctx.params.id)
      const list = state.deals.filter((d) => d.customer_id === c.id).sort((a, b) => b.id - a.id)
      return { items: list.map(publicDeal), total: list.length }
    })
    route('POST', '/api/agent/customers/:id/deals', (ctx) => {
      const c = customerOf(ctx, ctx.params.id)
      const b = body(ctx)
      const name = str(b.name ?? '').trim()
      if (!name) fail(400, 'dealNameRequired')
      const amount = b.amount_cents
      if (typeof amount !== 'number' || !Number.isSafeInteger(amount) || amount < 0) fail(400, 'badAmount')
      const stage = dealStage(c.tenant_id, b.stage_id)
      if (!stage) fail(400, 'noSuchStage')
      const d = { id: newId('deals', state.deals), tenant_id: c.tenant_id, customer_id: c.id, name, amount_cents: amount, stage_id: stage.id, expect_close_on: null, created_at: iso(now()) }
      state.deals.push(d)
      event(c, 'deal_stage', `${name}: → ${stage.name}`, '', ctx)
      return { id: d.id }
    })

    // ---- trash ----
    const trashOf = (ctx) =>
      state.customers
        .filter((c) => c.deleted_at && !c.merged_into && canSee(state, ctx.user, c, true))
        .sort((a, b) => Date.parse(b.deleted_at) - Date.parse(a.deleted_at) || b.id - a.id)
    route('GET', '/api/agent/customers/trash', (ctx) => {
      const p = page(trashOf(ctx), ctx.query, TRASH_PAGE)
      return { items: p.items.map((c) => ({ ...publicCustomer(state, c, false), deleted_at: c.deleted_at })), total: p.total }
    })
    const restore = (ctx, id) => {
      const c = trashOf(ctx).find((x) => x.id === Number(id))
      if (!c) return false
      c.deleted_at = null
      return true
    }
    route('POST', '/api/agent/customers/:id/restore', (ctx) => {
      if (!restore(ctx, ctx.params.id)) fail(404, 'notFound')
      return {}
    })
    route('POST', '/api/admin/customers/restore', (ctx) => {
      const ids = idList(body(ctx).ids)
      return { restored: ids.filter((id) => restore(ctx, id)).length }
    })

    // ---- the profile ----
    route('PUT', '/api/agent/customers/:id', (ctx) => {
      const c = customerOf(ctx, ctx.params.id)
      const b = body(ctx)
      const stageId = b.stage_id === null || b.stage_id === undefined || b.stage_id === 0 ? null : Number(b.stage_id)
      if (stageId !== null && !state.customerStages.some((s) => s.tenant_id === c.tenant_id && s.id === stageId)) fail(400, 'noSuchStage')
      const ownerId = b.owner_id === null || b.owner_id === undefined || b.owner_id === 0 ? null : Number(b.owner_id)
      if (ownerId !== null && !state.users.some((u) => u.id === ownerId && u.tenant_id === c.tenant_id)) fail(400, 'noSuchAgent')
      if (ownerId !== (c.owner_id || null) && ctx.user.role !== 1) {
        const claim = state.crmSettings[c.tenant_id]?.customer_claim_enabled && !c.owner_id && ownerId === ctx.user.id
        if (!claim) fail(403, 'ownerAdminOnly')
      }
      const custom = {}
      const given = b.custom && typeof b.custom === 'object' && !Array.isArray(b.custom) ? b.custom : {}
      for (const f of state.customerFields.filter((x) => x.tenant_id === c.tenant_id)) {
        const v = given[f.key]
        if (v === undefined || v === null || v === '') continue
        if (typeof v === 'object') fail(400, 'badFieldValue', { label: f.label })
        if (f.type === 3 && !Number.isFinite(Number(v))) fail(400, 'badFieldValue', { label: f.label })
        custom[f.key] = String(v)
      }
      const before = { stage: c.stage_id ?? null, owner: c.owner_id || null }
      Object.assign(c, {
        name: b.name === undefined ? c.name : str(b.name),
        gender: Number(b.gender) || 0,
        company: b.company === undefined ? c.company : str(b.company),
        title: b.title === undefined ? c.title : str(b.title),
        note: b.note === undefined ? c.note : str(b.note),
        stage_id: stageId,
        owner_id: ownerId,
        custom,
      })
      if (before.stage !== stageId) event(c, 'profile_change', 'customer_stage_changed', { from: before.stage, to: stageId }, ctx)
      if (before.owner !== ownerId) event(c, 'profile_change', 'customer_owner_changed', { from: before.owner, to: ownerId }, ctx)
      return {}
    })
    route('DELETE', '/api/agent/customers/:id/contacts/:contactId', (ctx) => {
      const c = customerOf(ctx, ctx.params.id)
      const i = c.contacts.findIndex((k) => k.id === Number(ctx.params.contactId))
      if (i < 0) fail(404, 'notFound')
      c.contacts.splice(i, 1)
      return {}
    })
    route('POST', '/api/agent/customers/:id/tags', (ctx) => {
      const c = customerOf(ctx, ctx.params.id)
      const tag = state.customerTags.find((t) => t.tenant_id === c.tenant_id && t.id === Number(body(ctx).tag_id))
      if (!tag) fail(400, 'noSuchTag')
      if (!c.tag_ids.includes(tag.id)) c.tag_ids.push(tag.id)
      return {}
    })
    route('DELETE', '/api/agent/customers/:id/tags/:tagId', (ctx) => {
      const c = customerOf(ctx, ctx.params.id)
      c.tag_ids = c.tag_ids.filter((t) => t !== Number(ctx.params.tagId))
      return {}
    })

    // ---- follow-ups and to-dos ----
    route('POST', '/api/agent/customers/:id/follows', (ctx) => {
      const c = customerOf(ctx, ctx.params.id)
      const b = body(ctx)
      const kind = Number(b.kind)
      if (![1, 2, 3, 4, 5].includes(kind)) fail(400, 'badFollowKind')
      const content = str(b.content ?? '').trim()
      if (!content) fail(400, 'followEmpty')
      const happened = timeOrNull(b.happened_at) ?? iso(now())
      const f = {
        id: newId('follows', state.follows),
        tenant_id: c.tenant_id,
        customer_id: c.id,
        user_id: ctx.user.id,
        kind,
        content,
        happened_at: happened,
        next_at: timeOrNull(b.next_at),
        done: false,
        created_at: iso(now()),
      }
      state.follows.push(f)
      if (!c.last_contact_at || Date.parse(happened) > Date.parse(c.last_contact_at)) c.last_contact_at = happened
      refreshTodo(c)
      return { id: f.id }
    })
    const followOf = (ctx, id) => {
      const f = state.follows.find((x) => x.id === Number(id) && x.tenant_id === tenantOf(ctx))
      if (!f || !canSee(state, ctx.user, findCustomer(f.customer_id))) fail(404, 'notFound')
      return f
    }
    route('POST', '/api/agent/follows/:id/translate', (ctx) => {
      const f = followOf(ctx, ctx.params.id)
      return { text: `[${/^zh/i.test(ctx.lang) ? 'zh' : 'en'}] ${f.content}` }
    })
    route('POST', '/api/agent/follows/:id/done', (ctx) => {
      const f = followOf(ctx, ctx.params.id)
      if (f.user_id !== ctx.user.id) fail(403, 'notYourTodo')
      f.done = true
      refreshTodo(findCustomer(f.customer_id))
      return {}
    })
    route('GET', '/api/agent/follows/todos', (ctx) => {
      const scope = ctx.query.scope || 'mine'
      const me = ctx.user
      let owners
      if (scope === 'all') {
        if (me.role !== 1) fail(403, 'adminOnly')
        owners = null
      } else if (scope === 'group') {
        // The fake server's leaders are the administrators (see /auth/me).
        if (me.role !== 1) fail(403, 'leadersOnly')
        owners = new Set(state.users.filter((u) => u.tenant_id === me.tenant_id && u.group_id === me.group_id).map((u) => u.id))
      } else if (scope === 'mine') owners = new Set([me.id])
      else fail(400, 'badRequest')
      const list = state.follows
        .filter((f) => f.tenant_id === me.tenant_id && !f.done && f.next_at && (!owners || owners.has(f.user_id)))
        .filter((f) => canSee(state, me, findCustomer(f.customer_id)))
        .sort((a, b) => Date.parse(a.next_at) - Date.parse(b.next_at) || a.id - b.id)
      return {
        items: list.map((f) => {
          const c = findCustomer(f.customer_id)
          return { id: f.id, customer_id: c.id, customer_name: c.name, customer_seq: c.display_seq, content: f.content, next_at: f.next_at, user_id: f.user_id, user_name: userName(f.user_id) }
        }),
      }
    })

    // ---- the timeline ----
    const stamp = (t) => (t ? t.slice(0, 16).replace('T', ' ') : '')
    route('GET', '/api/agent/customers/:id/timeline', (ctx) => {
      const c = customerOf(ctx, ctx.params.id)
      const visitorIds = new Set((state.visitors ?? []).filter((v) => v.tenant_id === c.tenant_id && v.customer_id === c.id).map((v) => v.id))
      const all = [
        ...state.conversations
          .filter((v) => v.tenant_id === c.tenant_id && visitorIds.has(v.visitor_id))
          .map((v) => ({
            kind: 'conversation',
            id: v.id,
            created_at: v.created_at,
            actor: userName(v.assignee_id),
            summary: v.summary || v.last_message_preview || '#' + v.display_id,
            extra: String(state.messages.filter((m) => m.conversation_id === v.id && !m.private).length),
          })),
        ...(state.tickets ?? [])
          .filter((t) => t.tenant_id === c.tenant_id && t.customer_id === c.id)
          .map((t) => ({ kind: 'ticket', id: t.id, created_at: t.created_at, actor: userName(t.creator_id), summary: t.title, extra: '' })),
        ...state.follows
          .filter((f) => f.customer_id === c.id)
          .map((f) => ({ kind: 'follow', id: f.id, created_at: f.happened_at, actor: userName(f.user_id), summary: f.content, extra: stamp(f.next_at) })),
        ...state.customerEvents
          .filter((e) => e.customer_id === c.id)
          .map((e) => ({ kind: e.kind, id: e.id, created_at: e.created_at, actor: e.actor, summary: e.summary, extra: e.extra })),
      ]
        .filter((t) => !ctx.query.kind || t.kind === ctx.query.kind)
        .sort((a, b) => Date.parse(b.created_at) - Date.parse(a.created_at) || b.id - a.id)
      return page(all, ctx.query, TIMELINE_PAGE)
    })

    // ---- merge and split ----
    route('GET', '/api/agent/customers/:id/merge-logs', (ctx) => {
      const c = customerOf(ctx, ctx.params.id)
      const items = state.mergeLogs
        .filter((l) => l.kept_id === c.id)
        .sort((a, b) => b.id - a.id)
        .map(({ id, merged_id, created_at, snapshot }) => ({ id, merged_id, created_at, snapshot }))
      return { items }
    })
    route('POST', '/api/admin/customers/merge', (ctx) => {
      const b = body(ctx)
      const kept = customerOf(ctx, b.kept_id)
      const merged = customerOf(ctx, b.merged_id)
      if (kept === merged) fail(400, 'mergeSelf')
      const snapshot = publicCustomer(state, merged, true)
      for (const v of state.visitors ?? []) if (v.tenant_id === kept.tenant_id && v.customer_id === merged.id) v.customer_id = kept.id
      for (const t of state.tickets ?? []) if (t.customer_id === merged.id) t.customer_id = kept.id
      for (const f of state.follows) if (f.customer_id === merged.id) f.customer_id = kept.id
      for (const d of state.deals) if (d.customer_id === merged.id) d.customer_id = kept.id
      for (const k of ['name', 'company', 'title', 'note']) if (!kept[k]) kept[k] = merged[k]
      kept.stage_id ??= merged.stage_id
      kept.owner_id ||= merged.owner_id
      for (const k of merged.contacts) {
        if (!kept.contacts.some((x) => x.kind === k.kind && x.value === k.value)) addContact(state, api, kept, k.kind, k.value)
      }
      kept.tag_ids = [...new Set([...kept.tag_ids, ...merged.tag_ids])]
      kept.custom = { ...merged.custom, ...kept.custom }
      refreshTodo(kept)
      merged.deleted_at = iso(now())
      merged.merged_into = kept.id
      const log = { id: newId('mergeLogs', state.mergeLogs), tenant_id: kept.tenant_id, kept_id: kept.id, merged_id: merged.id, created_at: iso(now()), snapshot: JSON.stringify(snapshot) }
      state.mergeLogs.push(log)
      event(kept, 'profile_change', 'customer_merged', { merged_id: merged.id }, ctx)
      return { id: log.id }
    })
    route('POST', '/api/admin/customers/split', (ctx) => {
      const b = body(ctx)
      const log = state.mergeLogs.find((l) => l.id === Number(b.merge_log_id) && l.tenant_id === tenantOf(ctx))
      if (!log) fail(404, 'noSuchMerge')
      const kept = customerOf(ctx, log.kept_id)
      const merged = findCustomer(log.merged_id)
      const ids = Array.isArray(b.visitor_ids) ? b.visitor_ids.map(Number) : []
      merged.deleted_at = null
      merged.merged_into = null
      for (const v of state.visitors ?? []) {
        if (v.tenant_id === kept.tenant_id && v.customer_id === kept.id && ids.includes(v.id)) v.customer_id = merged.id
      }
      state.mergeLogs.splice(state.mergeLogs.indexOf(log), 1)
      event(merged, 'profile_change', 'customer_split', { from: kept.id }, ctx)
      return { id: merged.id }
    })

    // ---- import ----
    route('POST', '/api/admin/customers/import/preview', (ctx) => {
      const part = filePart(ctx.req.headers['content-type'], ctx.bytes)
      if (!part) fail(400, 'importNoFile')
      let textIn
      try {
        textIn = new TextDecoder('utf-8', { fatal: true }).decode(part.data)
      } catch {
        fail(400, 'importNotUtf8')
      }
      const rows = parseCsv(textIn)
      if (!rows.length) fail(400, 'importEmpty')
      const [header, ...data] = rows
      if (data.length > IMPORT_MAX_ROWS) fail(400, 'importTooMany', { n: IMPORT_MAX_ROWS })
      const fileId = 'imp-' + randomBytes(6).toString('hex')
      state.importFiles.set(fileId, { tenant_id: tenantOf(ctx), header, data })
      return { file_id: fileId, header, samples: data.slice(0, 3), rows: data.length }
    })
    route('POST', '/api/admin/customers/import', (ctx) => {
      const b = body(ctx)
      const file = state.importFiles.get(String(b.file_id ?? ''))
      if (!file || file.tenant_id !== tenantOf(ctx)) fail(400, 'importExpired')
      if (b.dedup !== 'merge' && b.dedup !== 'skip') fail(400, 'badDedup')
      const fields = state.customerFields.filter((f) => f.tenant_id === file.tenant_id && f.enabled)
      const allowed = new Set(['name', 'phone', 'email', 'company', 'title', 'note', ...fields.map((f) => 'custom:' + f.key)])
      const mapping = b.mapping && typeof b.mapping === 'object' && !Array.isArray(b.mapping) ? b.mapping : fail(400, 'badMapping')
      for (const [col, field] of Object.entries(mapping)) {
        if (!/^\d+$/.test(col) || Number(col) >= file.header.length || !allowed.has(field)) fail(400, 'badMapping')
      }
      const results = []
      file.data.forEach((cells, i) => {
        const line = i + 2
        const row = { custom: {} }
        for (const [col, field] of Object.entries(mapping)) {
          const v = String(cells[Number(col)] ?? '').trim()
          if (!v) continue
          if (field.startsWith('custom:')) row.custom[field.slice(7)] ??= v
          else row[field] ??= v
        }
        const why = (key, args) => text(ctx.lang, key, args)
        if (row.phone && !PHONE.test(row.phone)) return results.push({ line, status: 'fail', reason: why('rowBadPhone', { value: row.phone }) })
        if (row.email && !EMAIL.test(row.email)) return results.push({ line, status: 'fail', reason: why('rowBadEmail', { value: row.email }) })
        if (!row.name && !row.phone && !row.email) return results.push({ line, status: 'fail', reason: why('rowNoKey') })
        const existing = state.customers.find(
          (c) => c.tenant_id === file.tenant_id && !c.deleted_at &&
            c.contacts.some((k) => (k.kind === 1 && k.value === row.phone) || (k.kind === 2 && k.value === row.email)),
        )
        if (existing && b.dedup === 'skip') return results.push({ line, status: 'skip', reason: why('rowDupSkipped', { seq: existing.display_seq }) })
        const c = existing ?? addCustomer(state, api, file.tenant_id, {})
        for (const k of ['name', 'company', 'title', 'note']) if (!c[k] && row[k]) c[k] = row[k]
        for (const [k, v] of Object.entries(row.custom)) if (!c.custom[k]) c.custom[k] = v
        for (const [kind, v] of [[1, row.phone], [2, row.email]]) {
          if (v && !c.contacts.some((k) => k.kind === kind && k.value === v)) addContact(state, api, c, kind, v)
        }
        results.push({ line, status: 'ok', reason: existing ? why('rowDupMerged', { seq: existing.display_seq }) : '' })
      })
      state.importFiles.delete(String(b.file_id))
      const resultId = String(nextId('importResults', 1))
      state.importResults.set(resultId, { tenant_id: file.tenant_id, rows: results })
      const count = (s) => results.filter((r) => r.status === s).length
      return { result_id: resultId, ok: count('ok'), skip: count('skip'), fail: count('fail') }
    })
    route('GET', '/api/admin/customers/import/:resultId/result', (ctx) => {
      const r = state.importResults.get(ctx.params.resultId)
      if (!r || r.tenant_id !== tenantOf(ctx)) fail(404, 'notFound')
      return r.rows
    })
  },
}
