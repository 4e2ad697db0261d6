// Channels (chat widgets) of the tenant administration, on the core's
// channels: the list within the plan's channel limit, creation and deletion,
// the whole-channel save (name, settings, knowledge-base scope, serving group),
// status, the widget key and its signing secret, and each channel's quick
// questions. The core's GET /api/agent/channels lists the same records.
//
// Seed: `channelLimit: {<tenant id>: n}` (0: no limit; demo: tenant 1 5,
// tenant 2 none); `channelSettings: {<channel id>: {...}}` replaces a channel's
// settings; `channelSettingsText: true` makes every answer carry `settings`
// as JSON text (as the real server may); `quickQuestions` replaces the demo
// questions ([{id, channel_id, question, answer, sort, enabled}], tenant 1).
import { createHash, randomBytes } from 'node:crypto'

const LANGS = ['', 'zh-CN', 'zh-TW', 'en', 'ar', 'es', 'ja', 'ko', 'ru', 'fr', 'de']

const demoSettings = {
  1: {
    default_lang: '',
    primary_color: '#1E40AF',
    title: 'Live support',
    welcome: 'Hi! How can we help?',
    welcome_offhours: 'We are away right now — leave a message and we will reply.',
    allowed_domains: ['www.example.com'],
    privacy_text: 'We keep your chat to answer your questions.',
    privacy_url: 'https://www.example.com/privacy',
    consent_mode: 'instant',
  },
  // no consent_mode: the page shows "instant"
  2: { title: 'WeChat helpdesk', welcome: '你好！' },
}

const demoQuestions = () => [
  { id: 1, channel_id: 1, question: 'Where is my order?', answer: 'Open "My orders" to follow it.', sort: 1, enabled: true },
  { id: 2, channel_id: 1, question: 'Can I return an item?', answer: 'Yes, within 30 days.', sort: 2, enabled: false },
]

// Keys derived from the id in demo data (stable across resets); random for new channels and resets.
const demoKey = (id) => 'wk_' + createHash('sha256').update('demo-widget-' + id).digest('hex').slice(0, 20)
const demoSecret = (id) => 'ws_' + createHash('sha256').update('demo-secret-' + id).digest('hex').slice(0, 32)
const newKey = () => 'wk_' + randomBytes(10).toString('hex')
const newSecret = () => 'ws_' + randomBytes(16).toString('hex')

const len = (s) => [...s].length
const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v)

export default {
  name: 'channels',
  texts: {
    channelName: ['渠道名称须为 2-20 个字', 'A channel name has 2–20 characters.'],
    channelNameTaken: ['渠道名称已存在', 'A channel with this name already exists.'],
    channelLimit: ['已达套餐渠道上限（{n} 个）', 'Your plan allows at most {n} channels.'],
    badSettings: ['渠道设置格式无效', 'The channel settings are not valid.'],
    badScope: ['知识库范围无效', 'The knowledge base scope is not valid.'],
    badGroup: ['接待组不存在', 'This group does not exist.'],
    badStatus: ['状态无效', 'The status is not valid.'],
    badLang: ['不支持的挂件语言', 'This widget language is not supported.'],
    questionRequired: ['请填写问题和回答', 'Enter a question and an answer.'],
  },

  load(state, seed) {
    state.channelLimit = new Map(state.tenants.map((t) => [t.id, seed.channelLimit?.[t.id] ?? (t.id === 1 ? 5 : 0)]))
    state.channelSettingsText = !!seed.channelSettingsText
    for (const c of state.channels) {
      Object.assign(c, {
        widget_key: demoKey(c.id),
        widget_secret: demoSecret(c.id),
        settings: structuredClone(seed.channelSettings?.[c.id] ?? demoSettings[c.id] ?? {}),
        kb_scope: null,
        group_id: null,
      })
    }
    state.quickQuestions = (seed.quickQuestions ?? demoQuestions()).map((q) => ({ tenant_id: 1, ...q }))
    state.seq.set('channels', state.channels.reduce((m, c) => Math.max(m, c.id), 0) + 1)
    state.seq.set('quickQuestions', state.quickQuestions.reduce((m, q) => Math.max(m, q.id), 0) + 1)
  },

  routes({ route, state, fail, body, str, nextId, clock, iso }) {
    const tid = (ctx) => ctx.user.tenant_id
    const channelOf = (ctx, id = ctx.params.id) =>
      state.channels.find((c) => c.id === Number(id) && c.tenant_id === tid(ctx)) ?? fail(404, 'notFound')
    const settingsOut = (s) => (state.channelSettingsText ? JSON.stringify(s) : structuredClone(s))
    const record = ({ id, name, status, widget_key, settings, kb_scope, group_id }) => ({
      id, name, status, widget_key, settings: settingsOut(settings), kb_scope, group_id,
    })
    const today = () => iso(clock.now()).slice(0, 10)
    const todayConvs = (c) =>
      state.conversations.filter((v) => v.tenant_id === c.tenant_id && v.channel_id === c.id && String(v.created_at ?? '').slice(0, 10) === today()).length
    const checkName = (ctx, name, exceptId) => {
      const n = len(name)
      if (n < 2 || n > 20) fail(400, 'channelName')
      if (state.channels.some((c) => c.tenant_id === tid(ctx) && c.id !== exceptId && c.name.toLowerCase() === name.toLowerCase())) {
        fail(400, 'channelNameTaken')
      }
    }

    route('GET', '/api/admin/channels', (ctx) => ({
      items: state.channels
        .filter((c) => c.tenant_id === tid(ctx))
        .map((c) => ({ id: c.id, name: c.name, status: c.status, widget_key: c.widget_key, today_convs: todayConvs(c) })),
      limit: state.channelLimit.get(tid(ctx)) ?? 0,
    }))

    route('POST', '/api/admin/channels', (ctx) => {
      const name = str(body(ctx).name).trim()
      checkName(ctx, name)
      const limit = state.channelLimit.get(tid(ctx)) ?? 0
      if (limit > 0 && state.channels.filter((c) => c.tenant_id === tid(ctx)).length >= limit) fail(403, 'channelLimit', { n: limit })
      const c = {
        id: nextId('channels'),
        tenant_id: tid(ctx),
        name,
        status: 0,
        widget_key: newKey(),
        widget_secret: newSecret(),
        settings: { consent_mode: 'instant' },
        kb_scope: null,
        group_id: null,
      }
      state.channels.push(c)
      return record(c)
    })

    route('DELETE', '/api/admin/channels/:id', (ctx) => {
      const c = channelOf(ctx)
      state.channels.splice(state.channels.indexOf(c), 1)
      state.quickQuestions = state.quickQuestions.filter((q) => q.channel_id !== c.id)
      return {}
    })

    route('GET', '/api/admin/channels/:id', (ctx) => record(channelOf(ctx)))

    // The whole channel: name, settings (an object), kb_scope (null or category ids), group_id (null or a group).
    route('PUT', '/api/admin/channels/:id', (ctx) => {
      const c = channelOf(ctx)
      const b = body(ctx)
      const name = str(b.name).trim()
      checkName(ctx, name, c.id)
      if (!isObj(b.settings)) fail(400, 'badSettings')
      if (b.settings.default_lang !== undefined && !LANGS.includes(b.settings.default_lang)) fail(400, 'badLang')
      if (b.settings.allowed_domains !== undefined && !(Array.isArray(b.settings.allowed_domains) && b.settings.allowed_domains.every((d) => typeof d === 'string'))) {
        fail(400, 'badSettings')
      }
      const scope = b.kb_scope ?? null
      const isCategory = (id) => (state.kbCategories ?? []).some((k) => k.id === id && k.tenant_id === tid(ctx))
      if (scope !== null && !(Array.isArray(scope) && scope.every(isCategory))) fail(400, 'badScope')
      const group = b.group_id ?? null
      if (group !== null && !(state.groups ?? []).some((g) => g.id === group && g.tenant_id === tid(ctx))) fail(400, 'badGroup')
      Object.assign(c, { name, settings: structuredClone(b.settings), kb_scope: scope && [...scope], group_id: group })
      return record(c)
    })

    route('PUT', '/api/admin/channels/:id/status', (ctx) => {
      const c = channelOf(ctx)
      const status = body(ctx).status
      if (status !== 0 && status !== 1) fail(400, 'badStatus')
      c.status = status
      return { status }
    })

    route('POST', '/api/admin/channels/:id/widget-key/reset', (ctx) => {
      const c = channelOf(ctx)
      c.widget_key = newKey()
      return { widget_key: c.widget_key }
    })

    route('GET', '/api/admin/channels/:id/widget-secret', (ctx) => ({ widget_secret: channelOf(ctx).widget_secret }))

    // ---- quick questions ----

    const questionOf = (ctx) =>
      state.quickQuestions.find((q) => q.id === Number(ctx.params.id) && q.tenant_id === tid(ctx)) ?? fail(404, 'notFound')
    const questionInput = (ctx) => {
      const b = body(ctx)
      const question = str(b.question ?? '').trim()
      const answer = str(b.answer ?? '').trim()
      if (!question || !answer) fail(400, 'questionRequired')
      const channel = channelOf(ctx, b.channel_id)
      return { channel_id: channel.id, question, answer, sort: Number.isFinite(Number(b.sort)) ? Number(b.sort) : 0, enabled: b.enabled !== false }
    }

    route('GET', '/api/admin/quick-questions', (ctx) => {
      const channelId = Number(ctx.query.channel_id)
      return {
        items: state.quickQuestions
          .filter((q) => q.tenant_id === tid(ctx) && q.channel_id === channelId)
          .sort((a, b) => a.sort - b.sort || a.id - b.id)
          .map(({ tenant_id: _t, ...q }) => q),
      }
    })

    route('POST', '/api/admin/quick-questions', (ctx) => {
      const q = { id: nextId('quickQuestions'), tenant_id: tid(ctx), ...questionInput(ctx) }
      state.quickQuestions.push(q)
      return { id: q.id }
    })

    route('PUT', '/api/admin/quick-questions/:id', (ctx) => {
      const q = questionOf(ctx)
      Object.assign(q, questionInput(ctx))
      return {}
    })

    route('DELETE', '/api/admin/quick-questions/:id', (ctx) => {
      const q = questionOf(ctx)
      state.quickQuestions.splice(state.quickQuestions.indexOf(q), 1)
      return {}
    })
  },
}
