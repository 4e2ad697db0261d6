// The AI model pool (`state.poolModels`, `state.poolBackupId`): chat models
// the workspaces pick by price (one default, one fallback) and embedding
// models (one active at a time). API keys are kept but never answered. The
// connection test stands in for the provider: a key containing "bad" is
// refused, a base address whose host starts with "unreachable" does not
// answer. Changes are audited.
import { recordAudit } from './platform-audit.mjs'

function demoModels() {
  return [
    { kind: 1, name: 'GPT Mini', base_url: 'https://api.example-ai.com/v1', api_key: 'sk-demo-0001', model: 'gpt-mini', credit_price: 1, enabled: true, is_default: true },
    { kind: 1, name: 'Qwen Plus', base_url: 'https://dashscope.example.com/v1', api_key: 'sk-demo-0002', model: 'qwen3-plus', credit_price: 3, enabled: true, is_default: false },
    { kind: 1, name: 'Legacy Turbo', base_url: 'https://api.example-ai.com/v1', api_key: 'sk-demo-0003', model: 'legacy-turbo', credit_price: 2, enabled: false, is_default: false },
    { kind: 2, name: 'Text Embedding', base_url: 'https://api.example-ai.com/v1', api_key: 'sk-demo-0004', model: 'text-embedding-small', credit_price: 1, enabled: true, is_default: false },
  ]
}

/** What the fake provider answers to a minimal request. */
function probe(base, key, model) {
  let host = ''
  try {
    const u = new URL(base)
    if (u.protocol !== 'https:' && u.protocol !== 'http:') return { ok: false, error: 'unsupported scheme' }
    host = u.hostname
  } catch {
    return { ok: false, error: 'invalid base_url' }
  }
  if (host.startsWith('unreachable')) return { ok: false, error: 'connect timeout' }
  if (!key || key.includes('bad')) return { ok: false, error: 'HTTP 401: invalid api key' }
  if (!model) return { ok: false, error: 'HTTP 404: model not found' }
  return { ok: true, error: '' }
}

export default {
  name: 'model-pool',
  texts: {
    mdBadKind: ['模型类型无效', 'The kind of model is not valid.'],
    mdNameRequired: ['请填写显示名', 'Enter a display name.'],
    mdUrlRequired: ['请填写接口地址', 'Enter the endpoint (base_url).'],
    mdKeyRequired: ['请填写 API Key', 'Enter the API key.'],
    mdModelRequired: ['请填写模型名', 'Enter the model name.'],
    mdBadPrice: ['积分单价须为不小于 1 的整数', 'The price must be a whole number of at least 1 credit.'],
    mdBackupNotChat: ['只有对话模型可设为备用', 'Only a chat model can be the fallback.'],
  },
  load(state, seed) {
    const rows = seed.poolModels ?? demoModels()
    state.poolModels = rows.map((m, i) => ({ id: i + 1, credit_price: 1, enabled: true, is_default: false, api_key: '', ...m }))
    state.poolBackupId = seed.poolBackupId ?? 0
  },
  routes({ route, state, fail, body }) {
    const find = (id) => state.poolModels.find((m) => String(m.id) === String(id)) ?? fail(404, 'notFound')
    const row = ({ api_key: _k, ...m }) => m
    const text = (v) => (typeof v === 'string' ? v.trim() : '')

    route('GET', '/api/platform/models', () => ({ items: state.poolModels.map(row), backup_model_id: state.poolBackupId }))

    // {id} alone tests the stored model; {id, kind, base_url, api_key, model}
    // tests the fields given (an edit before its save), an empty key meaning
    // the stored one; without an id, the fields as they are.
    route('POST', '/api/platform/models/test', (ctx) => {
      const b = body(ctx)
      const stored = b.id !== undefined ? find(b.id) : null
      if (stored && b.base_url === undefined && b.model === undefined && b.api_key === undefined) {
        return probe(stored.base_url, stored.api_key, stored.model)
      }
      return probe(text(b.base_url), text(b.api_key) || stored?.api_key || '', text(b.model))
    })

    // The whole form; on an edit an empty api_key keeps the stored one.
    const fromForm = (b, existing) => {
      const kind = existing?.kind ?? Number(b.kind)
      if (kind !== 1 && kind !== 2) fail(400, 'mdBadKind')
      const m = {
        kind,
        name: text(b.name),
        base_url: text(b.base_url),
        api_key: text(b.api_key) || existing?.api_key || '',
        model: text(b.model),
        credit_price: kind === 1 ? Number(b.credit_price) : 1,
        enabled: b.enabled === true,
        is_default: kind === 1 && b.is_default === true,
      }
      if (!m.name) fail(400, 'mdNameRequired')
      if (!m.base_url) fail(400, 'mdUrlRequired')
      if (!m.api_key) fail(400, 'mdKeyRequired')
      if (!m.model) fail(400, 'mdModelRequired')
      if (!Number.isSafeInteger(m.credit_price) || m.credit_price < 1) fail(400, 'mdBadPrice')
      return m
    }
    // One default chat model, one active embedding model.
    const keepSingle = (m) => {
      for (const o of state.poolModels) {
        if (o === m) continue
        if (m.is_default && o.kind === 1) o.is_default = false
        if (m.kind === 2 && m.enabled && o.kind === 2) o.enabled = false
      }
    }

    route('POST', '/api/platform/models', (ctx) => {
      const m = { id: state.poolModels.reduce((n, x) => Math.max(n, x.id), 0) + 1, ...fromForm(body(ctx)) }
      state.poolModels.push(m)
      keepSingle(m)
      recordAudit(state, ctx, 'model_pool_change', m.name)
      return { id: m.id }
    })

    route('PUT', '/api/platform/models/:id', (ctx) => {
      const m = find(ctx.params.id)
      Object.assign(m, fromForm(body(ctx), m))
      keepSingle(m)
      recordAudit(state, ctx, 'model_pool_change', m.name)
      return {}
    })

    route('POST', '/api/platform/models/:id/backup', (ctx) => {
      const id = Number(ctx.params.id)
      if (id === 0) {
        state.poolBackupId = 0
        recordAudit(state, ctx, 'set_backup', '-')
        return {}
      }
      const m = find(ctx.params.id)
      if (m.kind !== 1) fail(400, 'mdBackupNotChat')
      state.poolBackupId = m.id
      recordAudit(state, ctx, 'set_backup', m.name)
      return {}
    })

    route('DELETE', '/api/platform/models/:id', (ctx) => {
      const m = find(ctx.params.id)
      state.poolModels.splice(state.poolModels.indexOf(m), 1)
      if (state.poolBackupId === m.id) state.poolBackupId = 0
      recordAudit(state, ctx, 'model_pool_change', m.name)
      return {}
    })
  },
}
