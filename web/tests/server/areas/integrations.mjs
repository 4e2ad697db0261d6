// Open API keys and webhooks of the tenant (the data and system page).
//
// A key is given in plain text once, in the answer that creates it; the
// server keeps only its SHA-256 and a short hint. Webhooks carry the signing
// secret the administrator chose; their deliveries are made by the control
// call below (the fake sends nothing anywhere): a webhook whose address
// contains "fail" never gets a delivery through, every other one does.
//
// Seed members (each replaces its demo data): `apiKeys` ([{id, name, scope,
// enabled, hint, last_used_age_s, tenant_id}]), `webhooks` ([{id, url,
// secret, events, enabled, tenant_id}]), `webhookDeliveries` ([{id,
// webhook_id, event, status, attempts, last_error, age_s}]).
//
// Control call: POST /__control/webhook-event {tenant_id?, event} — one
// delivery of `event` for each enabled webhook of the tenant (default 1) that
// subscribed to it; answers {deliveries: [ids]}.
import { createHash, randomBytes } from 'node:crypto'
import { text } from '../data.mjs'

export const WEBHOOK_EVENTS = [
  'message.created',
  'conversation.updated',
  'customer.created',
  'customer.stage_changed',
  'deal.won',
  'customer.imported',
]

const maxId = (list) => list.reduce((m, x) => Math.max(m, Number(x.id) || 0), 0)
const sha256 = (s) => createHash('sha256').update(s).digest('hex')

function demoKeys() {
  return [{ id: 1, name: 'ERP integration', scope: 'read', enabled: true, hint: 'ak_3f9c…a1b2', last_used_age_s: 3600 }]
}

function demoWebhooks() {
  return [
    {
      id: 1,
      url: 'https://crm.example.com/hooks/ovrix',
      secret: 'demo-signing-secret',
      events: ['message.created', 'conversation.updated'],
      enabled: true,
    },
  ]
}

function demoDeliveries() {
  return [
    { id: 1, webhook_id: 1, event: 'message.created', status: 1, attempts: 1, last_error: '', age_s: 7200 },
    { id: 2, webhook_id: 1, event: 'conversation.updated', status: 0, attempts: 3, last_error: 'HTTP 502 from the receiver', age_s: 3600 },
  ]
}

/** Delivers (in the fake's sense) once more: through, unless the address says "fail". */
function attempt(delivery, hook) {
  delivery.attempts += 1
  if (/fail/i.test(hook.url)) {
    delivery.status = 0
    delivery.last_error = 'connect ECONNREFUSED'
  } else {
    delivery.status = 1
    delivery.last_error = ''
  }
}

export default {
  name: 'integrations',
  texts: {
    keyNameRequired: ['请填写 Key 名称', 'Enter a name for the key.'],
    keyNameTooLong: ['Key 名称不能超过 64 个字', 'The key name can have at most 64 characters.'],
    badScope: ['权限只能是 read 或 write', 'The scope must be "read" or "write".'],
    noKey: ['Key 不存在', 'No such key.'],
    whUrlRequired: ['URL 与密钥必填', 'The URL and secret are both required.'],
    whBadUrl: ['请填写以 http:// 或 https:// 开头的地址', 'Enter an address that starts with http:// or https://.'],
    whBadEvent: ['不支持的事件：{event}', 'This event is not supported: {event}'],
    noWebhook: ['Webhook 不存在', 'No such webhook.'],
    noDelivery: ['投递记录不存在', 'No such delivery.'],
    redelivered: ['已重新投递', 'The delivery was sent again.'],
    redeliverFailed: ['已重新投递，对方仍未接收', 'Sent again; the receiver still did not accept it.'],
  },

  load(state, seed, now) {
    const at = (ageS) => new Date(now - (ageS ?? 0) * 1000).toISOString()
    state.apiKeys = (seed.apiKeys ?? demoKeys()).map(({ last_used_age_s, ...k }) => ({
      tenant_id: 1,
      scope: 'read',
      enabled: true,
      key_hash: '',
      ...k,
      last_used_at: k.last_used_at ?? (last_used_age_s !== undefined ? at(last_used_age_s) : null),
    }))
    state.webhooks = (seed.webhooks ?? demoWebhooks()).map((w) => ({ tenant_id: 1, events: [], enabled: true, ...w, events: [...(w.events ?? [])] }))
    state.webhookDeliveries = (seed.webhookDeliveries ?? demoDeliveries()).map(({ age_s, ...d }) => ({
      status: 0,
      attempts: 0,
      last_error: '',
      ...d,
      created_at: d.created_at ?? at(age_s),
    }))
  },

  routes({ route, state, fail, body, nextId, iso, clock }) {
    const tenantOf = (ctx) => ctx.user.tenant_id
    const keyOf = (ctx) => state.apiKeys.find((k) => String(k.id) === ctx.params.id && k.tenant_id === tenantOf(ctx)) ?? fail(404, 'noKey')
    const hookOf = (ctx, id) => state.webhooks.find((w) => String(w.id) === String(id) && w.tenant_id === tenantOf(ctx)) ?? fail(404, 'noWebhook')
    const publicKey = ({ key_hash, tenant_id, ...k }) => k
    const publicHook = ({ tenant_id, ...w }) => ({ ...w, events: [...w.events] })
    const publicDelivery = ({ webhook_id, ...d }) => d

    route('GET', '/api/admin/api-keys', (ctx) => ({
      items: state.apiKeys.filter((k) => k.tenant_id === tenantOf(ctx)).map(publicKey),
    }))
    route('POST', '/api/admin/api-keys', (ctx) => {
      const b = body(ctx)
      const name = typeof b.name === 'string' ? b.name.trim() : ''
      if (!name) fail(400, 'keyNameRequired')
      if ([...name].length > 64) fail(400, 'keyNameTooLong')
      if (b.scope !== 'read' && b.scope !== 'write') fail(400, 'badScope')
      const plain = 'ak_' + randomBytes(24).toString('hex')
      const key = {
        id: nextId('apiKey', maxId(state.apiKeys) + 1),
        tenant_id: tenantOf(ctx),
        name,
        scope: b.scope,
        enabled: true,
        hint: plain.slice(0, 7) + '…' + plain.slice(-4),
        key_hash: sha256(plain),
        last_used_at: null,
      }
      state.apiKeys.push(key)
      return { id: key.id, api_key: plain }
    })
    route('POST', '/api/admin/api-keys/:id/revoke', (ctx) => {
      keyOf(ctx).enabled = false
      return {}
    })
    route('POST', '/api/admin/api-keys/:id/enable', (ctx) => {
      keyOf(ctx).enabled = true
      return {}
    })
    route('DELETE', '/api/admin/api-keys/:id', (ctx) => {
      const k = keyOf(ctx)
      state.apiKeys.splice(state.apiKeys.indexOf(k), 1)
      return {}
    })

    /** The webhook fields of a body, checked. */
    function hookInput(b) {
      const url = typeof b.url === 'string' ? b.url.trim() : ''
      const secret = typeof b.secret === 'string' ? b.secret.trim() : ''
      if (!url || !secret) fail(400, 'whUrlRequired')
      let parsed = null
      try {
        parsed = new URL(url)
      } catch {
        /* not an address */
      }
      if (!parsed || !/^https?:$/.test(parsed.protocol)) fail(400, 'whBadUrl')
      const events = Array.isArray(b.events) ? b.events : []
      for (const e of events) if (!WEBHOOK_EVENTS.includes(e)) fail(400, 'whBadEvent', { event: String(e) })
      return { url, secret, events: [...new Set(events)] }
    }

    route('GET', '/api/admin/webhooks', (ctx) => ({
      items: state.webhooks.filter((w) => w.tenant_id === tenantOf(ctx)).map(publicHook),
    }))
    route('POST', '/api/admin/webhooks', (ctx) => {
      const w = { id: nextId('webhook', maxId(state.webhooks) + 1), tenant_id: tenantOf(ctx), ...hookInput(body(ctx)), enabled: true }
      state.webhooks.push(w)
      return { id: w.id }
    })
    route('PUT', '/api/admin/webhooks/:id', (ctx) => {
      const w = hookOf(ctx, ctx.params.id)
      const b = body(ctx)
      const input = hookInput(b)
      Object.assign(w, input)
      if (typeof b.enabled === 'boolean') w.enabled = b.enabled
      return {}
    })
    route('DELETE', '/api/admin/webhooks/:id', (ctx) => {
      const w = hookOf(ctx, ctx.params.id)
      state.webhooks.splice(state.webhooks.indexOf(w), 1)
      state.webhookDeliveries = state.webhookDeliveries.filter((d) => d.webhook_id !== w.id)
      return {}
    })
    route('GET', '/api/admin/webhooks/:id/deliveries', (ctx) => {
      const w = hookOf(ctx, ctx.params.id)
      return {
        items: state.webhookDeliveries
          .filter((d) => d.webhook_id === w.id)
          .sort((a, b) => b.id - a.id)
          .map(publicDelivery),
      }
    })
    route('POST', '/api/admin/webhook-deliveries/:id/redeliver', (ctx) => {
      const d = state.webhookDeliveries.find((x) => String(x.id) === ctx.params.id) ?? fail(404, 'noDelivery')
      const w = state.webhooks.find((x) => x.id === d.webhook_id && x.tenant_id === tenantOf(ctx)) ?? fail(404, 'noDelivery')
      attempt(d, w)
      return { message: text(ctx.lang, d.status === 1 ? 'redelivered' : 'redeliverFailed') }
    })
  },

  control: {
    'POST /webhook-event': (b, { state, nextId, iso, clock }) => {
      const tenantId = Number(b.tenant_id ?? 1)
      const ids = []
      for (const w of state.webhooks) {
        if (w.tenant_id !== tenantId || !w.enabled || !w.events.includes(b.event)) continue
        const d = { id: nextId('webhookDelivery', maxId(state.webhookDeliveries) + 1), webhook_id: w.id, event: b.event, status: 0, attempts: 0, last_error: '', created_at: iso(clock.now()) }
        attempt(d, w)
        state.webhookDeliveries.push(d)
        ids.push(d.id)
      }
      return { deliveries: ids }
    },
  },
}
