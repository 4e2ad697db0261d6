// Canned replies: each agent's personal ones (`owner_id` = the agent) and the
// ones the tenant's administrators share (`owner_id` 0).
//
// Seed: `canned: [{id, tenant_id?, owner_id, title, content}]` replaces the demo replies.
import { editableRoutes } from '../records.mjs'

const demoCanned = () => [
  { id: 1, tenant_id: 1, owner_id: 2, title: 'Greeting', content: 'Hello! Thanks for reaching out — how can I help you today?' },
  { id: 2, tenant_id: 1, owner_id: 2, title: 'Refund status', content: 'Your refund has been approved and should reach your account within 3–5 working days.' },
  { id: 3, tenant_id: 1, owner_id: 1, title: 'Admin sign-off', content: 'Best regards, the Demo Support team.' },
  { id: 4, tenant_id: 1, owner_id: 0, title: 'Opening hours', content: 'We are open Monday to Friday, 9:00–18:00.' },
  { id: 5, tenant_id: 1, owner_id: 0, title: '退款说明', content: '退款将在 3–5 个工作日内原路退回。' },
  { id: 6, tenant_id: 2, owner_id: 5, title: 'Other tenant', content: 'A reply of another tenant.' },
]

const TITLE_MAX = 60
const CONTENT_MAX = 2000

export default {
  name: 'canned',
  texts: {
    cannedRequired: ['标题与内容必填', 'Title and content are required.'],
    cannedTooLong: ['标题最多 60 字，内容最多 2000 字', 'The title takes at most 60 characters and the content 2000.'],
  },
  load(state, seed) {
    state.canned = (seed.canned ?? demoCanned()).map((r) => ({ tenant_id: 1, owner_id: 0, ...r }))
  },
  routes(api) {
    const { route, state, fail, body, str } = api
    const inTenant = (ctx) => (r) => r.tenant_id === ctx.user.tenant_id
    const usable = (ctx) => (r) => inTenant(ctx)(r) && (!r.owner_id || r.owner_id === ctx.user.id)
    const pub = ({ id, title, content, owner_id }) => ({ id, title, content, owner_id })
    const fields = (ctx) => {
      const b = body(ctx)
      const title = str(b.title ?? '')
      const content = str(b.content ?? '')
      if (!title.trim() || !content.trim()) fail(400, 'cannedRequired')
      if (Array.from(title).length > TITLE_MAX || Array.from(content).length > CONTENT_MAX) fail(400, 'cannedTooLong')
      return { title, content }
    }
    // The replies of `owner` (0: the shared ones), each an editable list of its own.
    const ownedBy = (owner) => ({
      kind: 'canned',
      list: () => state.canned,
      find: (ctx, id) => state.canned.find((c) => String(c.id) === id && inTenant(ctx)(c) && (c.owner_id || 0) === owner(ctx)) ?? fail(404, 'notFound'),
      make: (ctx) => ({ tenant_id: ctx.user.tenant_id, owner_id: owner(ctx) }),
      fields,
      pub,
    })

    // The agent's own and the shared ones; `kw` matches title or content.
    route('GET', '/api/agent/canned', (ctx) => {
      const kw = typeof ctx.query.kw === 'string' ? ctx.query.kw : ''
      const rows = state.canned.filter(usable(ctx)).filter((r) => !kw || r.title.includes(kw) || r.content.includes(kw))
      return { items: rows.map(pub) }
    })
    route('GET', '/api/agent/canned/mine', (ctx) => ({
      items: state.canned.filter((r) => inTenant(ctx)(r) && r.owner_id === ctx.user.id).map(pub),
    }))
    editableRoutes(api, { base: '/api/agent/canned', ...ownedBy((ctx) => ctx.user.id) })

    // The shared replies, written by the tenant's administrators.
    route('GET', '/api/admin/public-canned', (ctx) => ({
      items: state.canned.filter((r) => inTenant(ctx)(r) && !r.owner_id).map(pub),
    }))
    editableRoutes(api, { base: '/api/admin/public-canned', ...ownedBy(() => 0) })
  },
}
