// The tenant's AI: the platform's model pool as the tenant sees it, the chat
// model in force (`chat_model_id`) and the AI settings (`ai_settings`), both
// members of the tenant settings the tenant-settings area keeps, and the
// tenant's own blocked words.
//
// Seed: `poolModels` replaces the pool ([{id, name, model, credit_price}]);
// `tenantSettings: {<tenant id>: {ai_settings, chat_model_id, credits_balance}}`
// (tenant-settings area); `sensitiveWords` replaces the demo words
// ([{id, tenant_id (default 1), word, aliases, age_s | created_at}]).

const demoModels = () => [
  { id: 1, name: 'DeepSeek V3', model: 'deepseek-chat', credit_price: 1 },
  { id: 2, name: 'Qwen Max', model: 'qwen-max', credit_price: 3 },
  { id: 3, name: 'GPT-4o mini', model: 'gpt-4o-mini', credit_price: 2 },
]

const demoWords = () => [
  { id: 1, word: '刷单', aliases: ['fake orders', 'bestellbetrug'], age_s: 3 * 86400 },
  { id: 2, word: 'casino', aliases: [], age_s: 86400 },
  { id: 3, tenant_id: 2, word: 'other-tenant-word', aliases: [], age_s: 600 },
]

const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v)
const len = (s) => [...s].length

export default {
  name: 'ai',
  texts: {
    badModel: ['模型不存在或未上架', 'This model does not exist or is not published.'],
    badAiSettings: ['AI 设置项 {key} 的取值无效', 'The AI setting {key} is not valid.'],
    wordRequired: ['敏感词须为 1-60 个字', 'A blocked word has 1–60 characters.'],
    wordTaken: ['该敏感词已存在', 'This word is already on the list.'],
    badAliases: ['同义词格式无效', 'The synonyms are not valid.'],
  },

  load(state, seed, now) {
    state.poolModels = (seed.poolModels ?? demoModels()).map((m) => ({ ...m }))
    state.sensitiveWords = (seed.sensitiveWords ?? demoWords()).map(({ age_s, ...w }) => ({
      tenant_id: 1,
      aliases: [],
      ...w,
      created_at: w.created_at ?? new Date(now - (age_s ?? 0) * 1000).toISOString(),
    }))
    state.seq.set('sensitiveWords', state.sensitiveWords.reduce((m, w) => Math.max(m, w.id), 0) + 1)
  },

  routes({ route, state, fail, body, str, nextId, clock, iso }) {
    const tid = (ctx) => ctx.user.tenant_id
    const settingsOf = (ctx) => state.tenantSettings.get(tid(ctx)) ?? fail(404, 'notFound')

    route('GET', '/api/admin/models', () => ({ chat: state.poolModels.map((m) => ({ ...m })) }))

    route('PUT', '/api/admin/ai-model', (ctx) => {
      const id = body(ctx).model_id ?? null
      if (id !== null && !state.poolModels.some((m) => m.id === id)) fail(400, 'badModel')
      settingsOf(ctx).chat_model_id = id
      return {}
    })

    // The whole AiSettings: the members this server knows are checked, the others kept as sent.
    route('PUT', '/api/admin/ai-settings', (ctx) => {
      const b = ctx.body
      if (!isObj(b)) fail(400, 'badRequest')
      const bad = (key) => fail(400, 'badAiSettings', { key })
      const has = (k) => b[k] !== undefined && b[k] !== null
      if (has('handoff_rounds') && !(Number.isInteger(b.handoff_rounds) && b.handoff_rounds >= 1 && b.handoff_rounds <= 50)) bad('handoff_rounds')
      if (has('similarity_threshold') && !(typeof b.similarity_threshold === 'number' && b.similarity_threshold >= 0 && b.similarity_threshold <= 1)) {
        bad('similarity_threshold')
      }
      for (const k of ['persona', 'handoff_keywords']) if (has(k) && typeof b[k] !== 'string') bad(k)
      for (const k of ['enabled', 'summary_enabled', 'csat_enabled', 'mask_enabled', 'translate_enabled']) if (has(k) && typeof b[k] !== 'boolean') bad(k)
      if (has('translate_model_id') && !state.poolModels.some((m) => m.id === b.translate_model_id)) bad('translate_model_id')
      if (has('translate_glossary') && !(Array.isArray(b.translate_glossary) && b.translate_glossary.length <= 50 && b.translate_glossary.every((t) => typeof t === 'string'))) {
        bad('translate_glossary')
      }
      settingsOf(ctx).ai_settings = structuredClone(b)
      return {}
    })

    // ---- the tenant's blocked words ----

    const wordOf = (ctx) => state.sensitiveWords.find((w) => w.id === Number(ctx.params.id) && w.tenant_id === tid(ctx)) ?? fail(404, 'notFound')
    const input = (ctx, exceptId) => {
      const b = body(ctx)
      const word = str(b.word ?? '').trim()
      if (!word || len(word) > 60) fail(400, 'wordRequired')
      const aliases = b.aliases ?? []
      if (!Array.isArray(aliases) || !aliases.every((a) => typeof a === 'string')) fail(400, 'badAliases')
      if (state.sensitiveWords.some((w) => w.tenant_id === tid(ctx) && w.id !== exceptId && w.word.toLowerCase() === word.toLowerCase())) fail(400, 'wordTaken')
      return { word, aliases: aliases.map((a) => a.trim()).filter(Boolean) }
    }

    route('GET', '/api/admin/sensitive-words', (ctx) => ({
      items: state.sensitiveWords
        .filter((w) => w.tenant_id === tid(ctx))
        .sort((a, b) => b.id - a.id)
        .map(({ tenant_id: _t, ...w }) => ({ ...w, aliases: [...w.aliases] })),
    }))

    route('POST', '/api/admin/sensitive-words', (ctx) => {
      const w = { id: nextId('sensitiveWords'), tenant_id: tid(ctx), ...input(ctx), created_at: iso(clock.now()) }
      state.sensitiveWords.push(w)
      return { id: w.id }
    })

    route('PUT', '/api/admin/sensitive-words/:id', (ctx) => {
      const w = wordOf(ctx)
      Object.assign(w, input(ctx, w.id))
      return {}
    })

    route('DELETE', '/api/admin/sensitive-words/:id', (ctx) => {
      const w = wordOf(ctx)
      state.sensitiveWords.splice(state.sensitiveWords.indexOf(w), 1)
      return {}
    })
  },
}
