// The knowledge base: categories and entries of each tenant. Saving an
// enabled entry indexes it at once (`vectorized`); a disabled one is left
// unindexed. Lists page by 20.
//
// Seed: `kbCategories: [{id, tenant_id?, name}]` and `kbEntries: [{id, tenant_id?,
// category_id, title, content, enabled?, vectorized?}]` replace the demo data.
import { editableRoutes } from '../records.mjs'

const demoCategories = () => [
  { id: 1, tenant_id: 1, name: 'Orders' },
  { id: 2, tenant_id: 1, name: 'Billing' },
  { id: 3, tenant_id: 2, name: 'Other tenant' },
]

const demoEntries = () => [
  { id: 1, tenant_id: 1, category_id: 1, title: 'Delivery times', content: 'Orders ship within 24 hours and arrive in 2–4 working days.', enabled: true, vectorized: true },
  { id: 2, tenant_id: 1, category_id: 1, title: 'Refunds', content: 'Refunds reach the original payment method within 3–5 working days after approval.', enabled: true, vectorized: true },
  { id: 3, tenant_id: 1, category_id: 2, title: 'Invoices', content: 'Invoices can be downloaded from the order page once the order has shipped.', enabled: true, vectorized: false },
  { id: 4, tenant_id: 1, category_id: null, title: 'Opening hours', content: 'We are open Monday to Friday, 9:00–18:00.', enabled: false, vectorized: false },
  { id: 5, tenant_id: 2, category_id: 3, title: 'Other tenant', content: 'An entry of another tenant.', enabled: true, vectorized: true },
]

const PAGE = 20
const NAME_MAX = 30
const TITLE_MAX = 200
const CONTENT_MAX = 2000

export default {
  name: 'kb',
  texts: {
    kbNameRequired: ['请填写分类名称', 'Enter a category name.'],
    kbNameTooLong: ['分类名称最多 30 字', 'A category name takes at most 30 characters.'],
    kbTitleRequired: ['请填写标题', 'Enter a title.'],
    kbContentRequired: ['请填写内容', 'Enter the content.'],
    kbTooLong: ['标题或内容过长（内容最多 2000 字）', 'The title or the content is too long (content: at most 2000 characters).'],
    kbNoCategory: ['分类不存在', 'That category does not exist.'],
  },
  load(state, seed) {
    state.kbCategories = (seed.kbCategories ?? demoCategories()).map((c) => ({ tenant_id: 1, ...c }))
    state.kbEntries = (seed.kbEntries ?? demoEntries()).map((e) => ({
      tenant_id: 1,
      category_id: null,
      enabled: true,
      vectorized: false,
      ...e,
    }))
  },
  routes(api) {
    const { route, state, fail, body, str, page, nextId } = api
    const ofTenant = (ctx) => (r) => r.tenant_id === ctx.user.tenant_id
    const pubEntry = ({ id, category_id, title, content, enabled, vectorized }) => ({ id, category_id, title, content, enabled, vectorized })
    const category = (ctx, id) => {
      const c = state.kbCategories.find((x) => String(x.id) === id && x.tenant_id === ctx.user.tenant_id)
      if (!c) fail(404, 'notFound')
      return c
    }
    const entry = (ctx, id) => {
      const e = state.kbEntries.find((x) => String(x.id) === id && x.tenant_id === ctx.user.tenant_id)
      if (!e) fail(404, 'notFound')
      return e
    }
    const catName = (ctx) => {
      const name = str(body(ctx).name ?? '').trim()
      if (!name) fail(400, 'kbNameRequired')
      if (Array.from(name).length > NAME_MAX) fail(400, 'kbNameTooLong')
      return name
    }
    const entryFields = (ctx) => {
      const b = body(ctx)
      const title = str(b.title ?? '')
      const content = str(b.content ?? '')
      if (!title.trim()) fail(400, 'kbTitleRequired')
      if (!content.trim()) fail(400, 'kbContentRequired')
      if (Array.from(title).length > TITLE_MAX || Array.from(content).length > CONTENT_MAX) fail(400, 'kbTooLong')
      let categoryId = b.category_id ?? null
      if (categoryId === 0) categoryId = null
      if (categoryId !== null) {
        if (!Number.isSafeInteger(categoryId)) fail(400, 'badRequest')
        if (!state.kbCategories.some((c) => c.id === categoryId && c.tenant_id === ctx.user.tenant_id)) fail(400, 'kbNoCategory')
      }
      const enabled = b.enabled === undefined ? true : b.enabled === true
      return { title, content, category_id: categoryId, enabled, vectorized: enabled }
    }

    // Entries, newest first: `category` 0 all, -1 uncategorized, else that category; `kw` in title or content.
    route('GET', '/api/agent/kb/entries', (ctx) => {
      const cat = Number(ctx.query.category ?? 0) || 0
      const kw = typeof ctx.query.kw === 'string' ? ctx.query.kw.trim().toLowerCase() : ''
      const rows = state.kbEntries
        .filter(ofTenant(ctx))
        .filter((e) => (cat === 0 ? true : cat === -1 ? !e.category_id : e.category_id === cat))
        .filter((e) => !kw || e.title.toLowerCase().includes(kw) || e.content.toLowerCase().includes(kw))
        .sort((a, b) => b.id - a.id)
        .map(pubEntry)
      return page(rows, { page: ctx.query.page }, PAGE)
    })
    editableRoutes(api, {
      base: '/api/agent/kb/entries',
      kind: 'kbEntries',
      list: () => state.kbEntries,
      find: entry,
      make: (ctx) => ({ tenant_id: ctx.user.tenant_id }),
      fields: entryFields,
      pub: pubEntry,
    })

    route('GET', '/api/agent/kb/categories', (ctx) => ({
      items: state.kbCategories.filter(ofTenant(ctx)).map((c) => ({
        id: c.id,
        name: c.name,
        entry_count: state.kbEntries.filter((e) => e.tenant_id === c.tenant_id && e.category_id === c.id).length,
      })),
    }))
    route('POST', '/api/agent/kb/categories', (ctx) => {
      const c = { id: nextId('kbCategories', state.kbCategories.reduce((m, x) => Math.max(m, x.id), 0) + 1), tenant_id: ctx.user.tenant_id, name: catName(ctx) }
      state.kbCategories.push(c)
      return { id: c.id, name: c.name, entry_count: 0 }
    })
    route('PUT', '/api/agent/kb/categories/:id', (ctx) => {
      const c = category(ctx, ctx.params.id)
      c.name = catName(ctx)
      return { id: c.id, name: c.name }
    })
    // Its entries become uncategorized.
    route('DELETE', '/api/agent/kb/categories/:id', (ctx) => {
      const c = category(ctx, ctx.params.id)
      for (const e of state.kbEntries) if (e.tenant_id === c.tenant_id && e.category_id === c.id) e.category_id = null
      state.kbCategories.splice(state.kbCategories.indexOf(c), 1)
      return {}
    })
  },
}
