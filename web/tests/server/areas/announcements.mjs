// Platform announcements (`state.platformAnnouncements`): written by the operators as
// drafts, published to every workspace and taken offline again; publishing is
// audited. A tenant administrator's dashboard lists the published ones that
// administrator has not marked read ("/admin/announcements/unread", in the
// order they were published) and marks them read; the operators' list counts
// the workspaces whose administrators have. Seed `announcements`: records as
// below; one given without `status` is a published one.
import { recordAudit } from './platform-audit.mjs'

const TITLE_MAX = 100
const CONTENT_MAX = 5000

/**
 * The basic HTML an announcement may carry: whole script-like elements go,
 * event handler attributes go, and javascript:/vbscript:/data: addresses in
 * href and src are dropped.
 */
export function sanitizeAnnouncement(html) {
  return String(html)
    .replace(/<(script|style|iframe|object|embed|template|noscript)\b[\s\S]*?<\/\1\s*>/gi, '')
    .replace(/<\/?(script|style|iframe|object|embed|template|noscript|meta|link|base|form|input|button|textarea|select)\b[^>]*>/gi, '')
    .replace(/\s+on[a-z]+\s*=\s*("[^"]*"|'[^']*'|[^\s>]+)/gi, '')
    .replace(/\s+(href|src|action|formaction|xlink:href)\s*=\s*("\s*(javascript|vbscript|data):[^"]*"|'\s*(javascript|vbscript|data):[^']*'|(javascript|vbscript|data):[^\s>]*)/gi, '')
}

function demoAnnouncements(now) {
  const at = (h) => new Date(now - h * 3600_000).toISOString()
  return [
    { title: 'Scheduled maintenance on Sunday, 02:00–04:00 (UTC+8)', content: '<p>The service will be read-only for about two hours.</p>', status: 1, published_at: at(30) },
    { title: 'New: live translation now covers ten languages', content: '<p>Turn it on under AI settings.</p>', status: 1, published_at: at(5) },
    { title: 'Holiday opening hours (draft)', content: '<p>To be confirmed.</p>', status: 0, published_at: '' },
  ]
}

export default {
  name: 'announcements',
  // before the other areas: the tenant dashboard's two routes are served from these records
  order: -1,
  texts: {
    annTitleRequired: ['标题与内容必填', 'Title and content are required.'],
    annTitleTooLong: ['标题最多 100 个字符', 'The title can have at most 100 characters.'],
    annContentTooLong: ['内容最多 5000 个字符', 'The content can have at most 5,000 characters.'],
    annPublishedLocked: ['已发布的公告不能编辑，请先下线', 'A published announcement cannot be edited. Unpublish it first.'],
  },
  load(state, seed, now) {
    const rows = seed.announcements ?? demoAnnouncements(now)
    const at = new Date(now).toISOString()
    state.platformAnnouncements = rows.map((a, i) => {
      const status = a.status ?? 1
      return {
        id: i + 1,
        title: '',
        content: '',
        created_at: at,
        ...a,
        status,
        published_at: a.published_at ?? (status === 1 ? at : ''),
        // user id → that user's tenant, for every administrator who marked it read
        reads: new Map(),
      }
    })
  },
  routes({ route, state, clock, fail, body, str, page, iso }) {
    const find = (id) => state.platformAnnouncements.find((a) => String(a.id) === String(id)) ?? fail(404, 'notFound')
    const row = (a) => ({
      id: a.id,
      title: a.title,
      content: a.content,
      status: a.status,
      published_at: a.published_at,
      read_count: new Set(a.reads.values()).size,
    })
    const fields = (ctx) => {
      const b = body(ctx)
      const title = str(b.title ?? '')
      const content = str(b.content ?? '')
      if (!title.trim() || !content.trim()) fail(400, 'annTitleRequired')
      if ([...title].length > TITLE_MAX) fail(400, 'annTitleTooLong')
      if ([...content].length > CONTENT_MAX) fail(400, 'annContentTooLong')
      return { title, content: sanitizeAnnouncement(content) }
    }
    // Newest first: drafts and published alike, by id.
    const newestFirst = () => [...state.platformAnnouncements].sort((a, b) => b.id - a.id)

    route('GET', '/api/platform/announcements', (ctx) => {
      const { items, total } = page(newestFirst(), ctx.query, 20)
      return { items: items.map(row), total }
    })

    route('POST', '/api/platform/announcements', (ctx) => {
      const f = fields(ctx)
      const id = state.platformAnnouncements.reduce((m, a) => Math.max(m, a.id), 0) + 1
      state.platformAnnouncements.push({ id, ...f, status: 0, published_at: '', created_at: iso(clock.now()), reads: new Map() })
      return { id }
    })

    route('PUT', '/api/platform/announcements/:id', (ctx) => {
      const a = find(ctx.params.id)
      if (a.status === 1) fail(400, 'annPublishedLocked')
      Object.assign(a, fields(ctx))
      return {}
    })

    route('POST', '/api/platform/announcements/:id/publish', (ctx) => {
      const a = find(ctx.params.id)
      if (a.status !== 1) {
        a.status = 1
        a.published_at = iso(clock.now())
        recordAudit(state, ctx, 'announcement_publish', a.title)
      }
      return {}
    })

    route('POST', '/api/platform/announcements/:id/unpublish', (ctx) => {
      find(ctx.params.id).status = 0
      return {}
    })

    route('DELETE', '/api/platform/announcements/:id', (ctx) => {
      const a = find(ctx.params.id)
      state.platformAnnouncements.splice(state.platformAnnouncements.indexOf(a), 1)
      return {}
    })

    // The tenant administrator's side: the published announcements not yet marked read, oldest first.
    route('GET', '/api/admin/announcements/unread', (ctx) => ({
      items: state.platformAnnouncements
        .filter((a) => a.status === 1 && !a.reads.has(ctx.user.id))
        .sort((a, b) => (a.published_at < b.published_at ? -1 : a.published_at > b.published_at ? 1 : a.id - b.id))
        .map((a) => ({ id: a.id, title: a.title })),
    }))

    route('POST', '/api/admin/announcements/:id/read', (ctx) => {
      const a = state.platformAnnouncements.find((x) => String(x.id) === ctx.params.id && x.status === 1) ?? fail(404, 'notFound')
      a.reads.set(ctx.user.id, ctx.user.tenant_id)
      return {}
    })
  },
}
