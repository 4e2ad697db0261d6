// The knowledge base: categories and entries of each tenant. Saving an
// enabled entry indexes it at once (`vectorized`); a disabled one is left
// unindexed. Lists page by 20. Document import: a .txt or .md file is split
// by paragraph (blank lines; a Markdown heading alone joins the paragraph
// after it; sections over 2000 characters are cut again), each section
// titled by its first line; imported entries wait for their index. The
// unanswered questions are grouped and counted per tenant.
//
// Seed: `kbCategories: [{id, tenant_id?, name}]`, `kbEntries: [{id, tenant_id?,
// category_id, title, content, enabled?, vectorized?}]` and `kbPending: [{id,
// tenant_id?, question, kind, hit_count, last_asked_age_s?, status}]` replace
// the demo data.
import { filePart } from './account.mjs'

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

const demoPending = () => [
  { id: 1, tenant_id: 1, question: 'Do you ship to Canada?', kind: 1, hit_count: 7, last_asked_age_s: 3600, status: 0 },
  { id: 2, tenant_id: 1, question: 'Can I pay with PayPal?', kind: 2, hit_count: 3, last_asked_age_s: 7200, status: 0 },
  { id: 3, tenant_id: 1, question: 'How do I return a gift?', kind: 3, hit_count: 2, last_asked_age_s: 86400, status: 1 },
  { id: 4, tenant_id: 2, question: 'A question of another tenant', kind: 1, hit_count: 1, last_asked_age_s: 60, status: 0 },
]

/** A document's sections: by paragraph, a lone heading joined to what follows, long ones cut at 2000 characters. */
export function splitDocument(text) {
  const paragraphs = String(text)
    .replace(/^\uFEFF/, '')
    .replace(/\r\n?/g, '\n')
    .split(/\n(?:[ \t]*\n)+/)
    .map((p) => p.replace(/^\n+|\s+$/g, ''))
    .filter((p) => p.trim() !== '')
  const merged = []
  let heading = ''
  for (const p of paragraphs) {
    if (/^#{1,6}\s+\S[^\n]*$/.test(p)) {
      heading = heading ? heading + '\n' + p : p
      continue
    }
    merged.push(heading ? heading + '\n' + p : p)
    heading = ''
  }
  if (heading) merged.push(heading)
  const out = []
  for (const p of merged) {
    const chars = Array.from(p)
    for (let i = 0; i < chars.length; i += CONTENT_MAX) out.push(chars.slice(i, i + CONTENT_MAX).join(''))
  }
  return out.map((content, index) => {
    const first = content.split('\n').find((l) => l.trim() !== '') ?? ''
    const title = Array.from(first.replace(/^#{1,6}\s+/, '').trim()).slice(0, TITLE_MAX).join('')
    return { index, title, content, chars: Array.from(content).length }
  })
}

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
    kbBadFile: ['仅支持 .txt 或 .md 文件', 'Only .txt and .md files can be imported.'],
    kbEmptyFile: ['文档没有可导入的内容', 'The document has no text to import.'],
    kbNothingToImport: ['请至少选择一段', 'Choose at least one section.'],
  },
  load(state, seed, now) {
    state.kbCategories = (seed.kbCategories ?? demoCategories()).map((c) => ({ tenant_id: 1, ...c }))
    state.kbEntries = (seed.kbEntries ?? demoEntries()).map((e) => ({
      tenant_id: 1,
      category_id: null,
      enabled: true,
      vectorized: false,
      ...e,
    }))
    state.kbPending = (seed.kbPending ?? demoPending()).map(({ last_asked_age_s, ...q }) => ({
      tenant_id: 1,
      kind: 1,
      hit_count: 1,
      status: 0,
      ...q,
      last_asked_at: q.last_asked_at ?? new Date(now - (last_asked_age_s ?? 0) * 1000).toISOString(),
    }))
  },
  routes({ route, state, fail, body, str, page, nextId }) {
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
    route('POST', '/api/agent/kb/entries', (ctx) => {
      const e = { id: nextId('kbEntries', state.kbEntries.reduce((m, x) => Math.max(m, x.id), 0) + 1), tenant_id: ctx.user.tenant_id, ...entryFields(ctx) }
      state.kbEntries.push(e)
      return pubEntry(e)
    })
    route('PUT', '/api/agent/kb/entries/:id', (ctx) => {
      const e = entry(ctx, ctx.params.id)
      Object.assign(e, entryFields(ctx))
      return pubEntry(e)
    })
    route('DELETE', '/api/agent/kb/entries/:id', (ctx) => {
      const e = entry(ctx, ctx.params.id)
      state.kbEntries.splice(state.kbEntries.indexOf(e), 1)
      return {}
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

    // ---- document import ----
    const newEntryId = () => nextId('kbEntries', state.kbEntries.reduce((m, x) => Math.max(m, x.id), 0) + 1)
    route('POST', '/api/agent/kb/import', (ctx) => {
      const part = filePart(ctx.req.headers['content-type'], ctx.bytes)
      if (!part || part.name !== 'file' || !/\.(txt|md)$/i.test(part.filename)) fail(400, 'kbBadFile')
      const chunks = splitDocument(part.data.toString('utf8'))
      if (chunks.length === 0) fail(400, 'kbEmptyFile')
      return { chunks }
    })
    route('POST', '/api/agent/kb/import/confirm', (ctx) => {
      const items = body(ctx).items
      if (!Array.isArray(items) || items.length === 0) fail(400, 'kbNothingToImport')
      const made = items.map((it) => {
        if (!it || typeof it !== 'object') fail(400, 'badRequest')
        const title = Array.from(str(it.title ?? '').trim()).slice(0, TITLE_MAX).join('')
        const content = str(it.content ?? '')
        if (!title) fail(400, 'kbTitleRequired')
        if (!content.trim()) fail(400, 'kbContentRequired')
        if (Array.from(content).length > CONTENT_MAX) fail(400, 'kbTooLong')
        const categoryId = it.category_id === null || it.category_id === undefined || it.category_id === 0 ? null : it.category_id
        if (categoryId !== null && !state.kbCategories.some((c) => c.id === categoryId && c.tenant_id === ctx.user.tenant_id)) fail(400, 'kbNoCategory')
        return { title, content, category_id: categoryId }
      })
      // All or nothing: every section was checked before the first entry is made.
      for (const m of made) state.kbEntries.push({ id: newEntryId(), tenant_id: ctx.user.tenant_id, ...m, enabled: true, vectorized: false })
      return { created: made.length }
    })

    // ---- unanswered questions ----
    const pendingOf = (ctx) => {
      const q = state.kbPending.find((x) => String(x.id) === ctx.params.id && x.tenant_id === ctx.user.tenant_id)
      if (!q) fail(404, 'notFound')
      return q
    }
    const pubPending = ({ id, question, kind, hit_count, last_asked_at, status }) => ({ id, question, kind, hit_count, last_asked_at, status })
    // `status` 0 open, 1 handled (any status but 0), -1 all; the most asked first.
    route('GET', '/api/agent/kb/pending', (ctx) => {
      const status = Number(ctx.query.status ?? 0)
      if (![0, 1, -1].includes(status)) fail(400, 'badRequest')
      const rows = state.kbPending
        .filter(ofTenant(ctx))
        .filter((q) => status === -1 || (status === 0 ? q.status === 0 : q.status !== 0))
        .sort((a, b) => b.hit_count - a.hit_count || String(b.last_asked_at).localeCompare(String(a.last_asked_at)) || a.id - b.id)
        .map(pubPending)
      return page(rows, { page: ctx.query.page }, PAGE)
    })
    // The question becomes an uncategorized entry's title, the answer its content.
    route('POST', '/api/agent/kb/pending/:id/to-entry', (ctx) => {
      const q = pendingOf(ctx)
      const content = str(body(ctx).content ?? '')
      if (!content.trim()) fail(400, 'kbContentRequired')
      if (Array.from(content).length > CONTENT_MAX) fail(400, 'kbTooLong')
      const title = Array.from(q.question).slice(0, TITLE_MAX).join('')
      state.kbEntries.push({ id: newEntryId(), tenant_id: q.tenant_id, category_id: null, title, content, enabled: true, vectorized: false })
      q.status = 1
      return {}
    })
    route('POST', '/api/agent/kb/pending/:id/resolve', (ctx) => {
      pendingOf(ctx).status = 1
      return {}
    })
  },
}
