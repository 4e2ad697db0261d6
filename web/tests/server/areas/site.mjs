// The public website's data: the settings members `site_basic`,
// `site_about`, `site_home` and `site_pricing` of the platform settings
// document (saved through PUT /api/platform/settings, which checks
// `site_basic` with `checkSiteBasic` below), the per-language content blocks
// (`state.siteContents`) and the chat channels the website's own visitors can
// be routed to. The fake renders no site.
//
// Seed member `siteContents` (list of {kind, lang, title, content, attrs,
// sort, enabled}); demo blocks otherwise.

const KINDS = [1, 2, 3, 4, 5]
const LANGS = ['zh-CN', 'zh-TW', 'en', 'ar', 'es', 'ja', 'ko', 'ru', 'fr', 'de']
export const LOGO_MAX_BYTES = 100 * 1024
export const IMAGE_MAX_BYTES = 200 * 1024

const DEMO_BASIC = {
  site_enabled: true,
  slogan: '让 AI 先接待，让人工更高效',
  sub_slogan: '网站嵌入式智能客服系统 —— AI 基于知识库自动应答，无缝转人工，工单全程跟踪',
  logo: '',
  hotline: '400-800-1234（工作日 9:00-18:00）',
  hotline_i18n: { en: '400-800-1234 (weekdays 9:00–18:00 CST)' },
  biz_email: 'biz@example.com',
  icp: '京ICP备00000000号',
  demo_enabled: true,
  demo_channel_id: 1,
}

const DEMO_CONTENTS = [
  { kind: 1, lang: 'zh-CN', title: 'AI 先接待', content: '基于知识库自动回答常见问题', attrs: { icon: 'ai' }, sort: 1 },
  { kind: 1, lang: 'zh-CN', title: '无缝转人工', content: '复杂问题一键转给坐席', attrs: { icon: 'team' }, sort: 2 },
  { kind: 1, lang: 'zh-CN', title: '工单闭环', content: '全程跟踪，不漏一单', attrs: { icon: 'ticket' }, sort: 3, enabled: false },
  { kind: 1, lang: 'en', title: 'AI answers first', content: 'Common questions answered from your knowledge base', attrs: { icon: 'ai' }, sort: 1 },
  { kind: 2, lang: 'zh-CN', title: '智能应答', content: '知识库检索\n\n多轮追问\n转人工规则', attrs: { module: 'AI 客服', image: '', image_name: '' }, sort: 1 },
  { kind: 2, lang: 'zh-CN', title: '工单系统', content: '自动建单\n状态跟踪', attrs: { module: '工单', image: '', image_name: '' }, sort: 2 },
  { kind: 3, lang: 'zh-CN', title: '可以开发票吗？', content: '可以，付款后在订单页申请。', attrs: {}, sort: 1 },
  { kind: 3, lang: 'en', title: 'Can I get an invoice?', content: 'Yes: request one on the orders page after paying.', attrs: {}, sort: 1 },
  { kind: 4, lang: 'zh-CN', title: '嵌入聊天窗口', content: '```html\n<script src="/widget/loader.js" data-wk="…"></script>\n```', attrs: {}, sort: 1 },
  { kind: 4, lang: 'zh-CN', title: 'Open API', content: '使用 API Key 调用 `/api/open/v1/`。', attrs: {}, sort: 2 },
  { kind: 5, lang: 'zh-CN', title: '快速开始', content: '1. 创建渠道\n2. 添加坐席', attrs: {}, sort: 1 },
]

const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v)

/** The bytes of a data URL's file, or -1 when it is none of `types`. */
export function dataUrlBytes(url, types) {
  const m = /^data:([a-z0-9.+/-]+)(;base64)?,(.*)$/is.exec(String(url))
  if (!m || !types.includes(m[1].toLowerCase())) return -1
  if (m[2]) return Buffer.from(m[3], 'base64').length
  try {
    return Buffer.byteLength(decodeURIComponent(m[3]))
  } catch {
    return -1
  }
}

/** Checks the `site_basic` member through `bad(field)` (the logo within 100 KB). */
export function checkSiteBasic(v, bad) {
  if (!isObj(v)) bad('site_basic')
  for (const f of ['site_enabled', 'demo_enabled']) if (typeof v[f] !== 'boolean') bad(`site_basic.${f}`)
  for (const f of ['slogan', 'sub_slogan', 'logo', 'hotline', 'biz_email', 'icp']) if (typeof v[f] !== 'string') bad(`site_basic.${f}`)
  if (v.logo) {
    const bytes = dataUrlBytes(v.logo, ['image/svg+xml', 'image/png'])
    if (bytes < 0 || bytes > LOGO_MAX_BYTES) bad('site_basic.logo')
  }
  if (!isObj(v.hotline_i18n) || Object.entries(v.hotline_i18n).some(([k, t]) => !LANGS.includes(k) || typeof t !== 'string')) {
    bad('site_basic.hotline_i18n')
  }
  if (!Number.isInteger(v.demo_channel_id) || v.demo_channel_id < 0) bad('site_basic.demo_channel_id')
}

export default {
  name: 'site',
  // after platform-settings, whose document it adds its demo member to
  order: 1,
  texts: {
    titleRequired: ['请填写标题', 'Enter a title.'],
    moduleRequired: ['模块名不能为空', 'Enter a module name.'],
    contentNotFound: ['内容不存在', 'Content block not found.'],
    imageTooBig: ['配图须为 200KB 以内的 PNG、JPEG 或 WebP 图片', 'The picture must be a PNG, JPEG or WebP image under 200 KB.'],
  },

  load(state, seed, now) {
    if (seed.platformSettings === undefined) state.platformSettings.site_basic = structuredClone(DEMO_BASIC)
    const at = new Date(now).toISOString()
    state.siteContents = (seed.siteContents ?? DEMO_CONTENTS).map((c, i) => ({
      id: i + 1, attrs: {}, content: '', sort: 0, enabled: true, ...structuredClone(c), updated_at: c.updated_at ?? at,
    }))
    state.seq.set('siteContents', state.siteContents.length + 1)
  },

  routes({ route, state, fail, body, clock, iso, nextId }) {
    const bad = (field) => fail(400, 'badField', { field })
    const blockOf = (ctx) => state.siteContents.find((c) => c.id === Number(ctx.params.id)) ?? fail(404, 'contentNotFound')

    /** The block's members from a save; `lang` only on create. */
    function readBlock(b, withLang) {
      const kind = b.kind
      if (!KINDS.includes(kind)) bad('kind')
      if (withLang && !LANGS.includes(b.lang)) bad('lang')
      if (typeof b.title !== 'string' || !b.title.trim()) fail(400, 'titleRequired')
      if (typeof b.content !== 'string') bad('content')
      if (!Number.isInteger(b.sort)) bad('sort')
      if (typeof b.enabled !== 'boolean') bad('enabled')
      const attrs = isObj(b.attrs) ? structuredClone(b.attrs) : bad('attrs')
      if (kind === 2) {
        if (typeof attrs.module !== 'string' || !attrs.module.trim()) fail(400, 'moduleRequired')
        if (attrs.image) {
          const bytes = dataUrlBytes(attrs.image, ['image/png', 'image/jpeg', 'image/webp'])
          if (bytes < 0 || bytes > IMAGE_MAX_BYTES) fail(400, 'imageTooBig')
        }
      }
      const out = { kind, title: b.title, content: b.content, attrs, sort: b.sort, enabled: b.enabled }
      if (withLang) out.lang = b.lang
      return out
    }

    route('GET', '/api/platform/site/contents', (ctx) => {
      const kind = Number(ctx.query.kind)
      const lang = String(ctx.query.lang ?? '')
      if (!KINDS.includes(kind)) bad('kind')
      if (!LANGS.includes(lang)) bad('lang')
      const rows = state.siteContents.filter((c) => c.kind === kind && c.lang === lang)
      return { items: rows.sort((a, b) => a.sort - b.sort || a.id - b.id) }
    })

    route('POST', '/api/platform/site/contents', (ctx) => {
      const id = nextId('siteContents')
      state.siteContents.push({ id, ...readBlock(body(ctx), true), updated_at: iso(clock.now()) })
      return { id }
    })

    route('PUT', '/api/platform/site/contents/:id', (ctx) => {
      const c = blockOf(ctx)
      const b = readBlock(body(ctx), false)
      if (b.kind !== c.kind) bad('kind')
      Object.assign(c, b, { updated_at: iso(clock.now()) })
      return {}
    })

    route('DELETE', '/api/platform/site/contents/:id', (ctx) => {
      const c = blockOf(ctx)
      state.siteContents.splice(state.siteContents.indexOf(c), 1)
      return {}
    })

    // Every enabled channel of every tenant, for the website's own visitors.
    route('GET', '/api/platform/site/channels', () => ({
      items: state.channels
        .filter((c) => (c.status ?? 0) === 0)
        .map((c) => ({ id: c.id, name: c.name, tenant_name: state.tenants.find((t) => t.id === c.tenant_id)?.name ?? '' })),
    }))
  },
}
