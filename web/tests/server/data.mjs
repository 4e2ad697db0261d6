// The records of the fake server: demo accounts, the demo conversations, the
// seed format, the bulk generator for benchmarks, and the server's texts.

// Every demo account signs in with this password (test equipment only).
export const DEMO_PASSWORD = 'demo1234'
// The authenticator code and the one-time recovery code of the two-factor
// account, and the code every SMS "sends". Fixed so tests can type them.
export const DEMO_TOTP_CODE = '123456'
export const DEMO_RECOVERY_CODE = 'R3C0VERY'
export const DEMO_SMS_CODE = '654321'

export const TENANTS = [
  { id: 1, name: 'Demo Support Co.', currency: 'CNY' },
  { id: 2, name: 'Other Tenant Ltd.', currency: 'USD' },
]

// role 1 is a tenant administrator; 2 (any other value) an agent.
export const USERS = [
  { id: 1, tenant_id: 1, role: 1, name: 'Ada Admin', email: 'admin@demo.test', username: 'admin', phone: '13800000001' },
  { id: 2, tenant_id: 1, role: 2, name: 'Alex Agent', email: 'agent@demo.test', username: 'agent', phone: '13800000002' },
  { id: 3, tenant_id: 1, role: 2, name: 'Nora New', email: 'new@demo.test', username: 'new', phone: '13800000003', must_change_password: true },
  { id: 4, tenant_id: 1, role: 2, name: 'Tara Totp', email: 'totp@demo.test', username: 'totp', phone: '', totp: true },
  { id: 5, tenant_id: 2, role: 2, name: 'Olga Other', email: 'other@other.test', username: 'other', phone: '13800000005' },
]

export const CHANNELS = [
  { id: 1, tenant_id: 1, name: 'Website', status: 0 },
  { id: 2, tenant_id: 1, name: 'WeChat', status: 0 },
  { id: 3, tenant_id: 1, name: 'Old landing page', status: 1 },
  { id: 4, tenant_id: 2, name: 'Website', status: 0 },
]

// A 1×1 transparent PNG for the demo image message.
const PIXEL_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==',
  'base64',
)

export const DEFAULT_FILES = [
  { id: 1, tenant_id: 1, name: 'photo.png', mime: 'image/png', body: PIXEL_PNG },
  { id: 2, tenant_id: 1, name: 'invoice.txt', mime: 'text/plain; charset=utf-8', body: Buffer.from('Invoice #42\n') },
]

// The demo data: two conversations of the agent (one unread), two queued,
// one with the AI, one resolved, one held by the admin, one of another tenant.
export function demoSeed() {
  return {
    conversations: [
      { id: 1, status: 2, assignee_id: 2, visitor_name: 'Ann Lee', visitor_online: true, visitor_lang: 'en', visitor_page: 'https://shop.example.com/orders/1001', has_unread: true },
      { id: 2, status: 2, assignee_id: 2, visitor_seq: 17, channel_id: 2, visitor_lang: 'zh-CN' },
      { id: 3, status: 1, visitor_name: 'Ben Ortiz', queued_age_s: 200, visitor_online: true },
      { id: 4, status: 1, visitor_seq: 18, queued_age_s: 30 },
      { id: 5, status: 0, visitor_name: 'Chen Yu', visitor_online: true, visitor_lang: 'zh-CN' },
      { id: 6, status: 3, assignee_id: 2, visitor_name: 'Dana Fox' },
      { id: 7, status: 2, assignee_id: 1, visitor_name: 'Eli Stone', channel_id: 2 },
      { id: 8, tenant_id: 2, status: 2, assignee_id: 5, visitor_name: 'Other Visitor', channel_id: 4 },
    ],
    messages: [
      { conversation_id: 1, sender_kind: 0, content: "Hello, my order hasn't arrived yet.", age_s: 900 },
      { conversation_id: 1, sender_kind: 1, sender_id: 2, content: 'Let me check that for you.', age_s: 840, status: 'read' },
      { conversation_id: 1, sender_kind: 1, sender_id: 2, private: true, content: 'Courier says Friday.', age_s: 800 },
      { conversation_id: 1, sender_kind: 0, content_type: 1, content: 'photo.png', attrs: { file_id: 1 }, age_s: 700 },
      { conversation_id: 1, sender_kind: 0, content_type: 2, content: 'invoice.txt', attrs: { file_id: 2 }, age_s: 650 },
      { conversation_id: 1, sender_kind: 0, content: 'Any news?', age_s: 60 },
      { conversation_id: 2, sender_kind: 0, content: '你好，请问可以开发票吗？', age_s: 3600 },
      { conversation_id: 2, sender_kind: 1, sender_id: 2, content: '可以的，请提供抬头。', age_s: 3500 },
      { conversation_id: 3, sender_kind: 0, content: 'I need a human, please.', age_s: 200 },
      { conversation_id: 4, sender_kind: 0, content_type: 3, content: 'Please call me back.', attrs: { leave: true, contact: 'ben@example.com' }, age_s: 30 },
      { conversation_id: 5, sender_kind: 0, content: '营业时间是几点？', age_s: 120 },
      { conversation_id: 5, sender_kind: 2, content: '我们的营业时间是 9:00–18:00。', age_s: 118 },
      { conversation_id: 6, sender_kind: 0, content: 'Thanks, all sorted.', age_s: 86400 },
      { conversation_id: 6, sender_kind: 3, content_type: 4, content: 'Conversation resolved', content_key: 'sys.resolved', age_s: 86300 },
      { conversation_id: 7, sender_kind: 0, content: 'Can I speak to a manager?', age_s: 1200 },
      { conversation_id: 8, sender_kind: 0, content: 'A message of another tenant.', age_s: 500 },
    ],
  }
}

// N conversations and M messages for benchmarks: 40 % with the agent (id 2),
// 20 % queued, 20 % with the admin, 10 % with the AI, 10 % resolved; the
// messages are spread over the conversations in turn, alternately from the
// visitor and the agent, one minute apart and ending now.
export function bulkSeed({ conversations = 1000, messages = 5000, firstId = 1 } = {}) {
  const kinds = [
    { status: 2, assignee_id: 2 }, { status: 2, assignee_id: 2 }, { status: 1 }, { status: 2, assignee_id: 1 },
    { status: 2, assignee_id: 2 }, { status: 0 }, { status: 2, assignee_id: 2 }, { status: 1 },
    { status: 2, assignee_id: 1 }, { status: 3, assignee_id: 2 },
  ]
  const convs = []
  for (let i = 0; i < conversations; i++) {
    const id = firstId + i
    const k = kinds[i % kinds.length]
    convs.push({ id, ...k, visitor_name: i % 3 === 0 ? '' : `Visitor ${id}`, visitor_seq: id, channel_id: 1 + (i % 2), queued_age_s: k.status === 1 ? (i % 400) : undefined })
  }
  const msgs = []
  for (let j = 0; j < messages && conversations > 0; j++) {
    const conv = convs[j % conversations]
    const agent = j % 2 === 1
    msgs.push({
      conversation_id: conv.id,
      sender_kind: agent ? 1 : 0,
      sender_id: agent ? 2 : 0,
      content: agent ? `Reply ${j + 1}` : `Question ${j + 1} from visitor ${conv.id}`,
      age_s: (messages - j) * 60,
    })
  }
  return { conversations: convs, messages: msgs }
}

const iso = (ms) => new Date(ms).toISOString()

function timeField(value, now, ageSeconds) {
  if (ageSeconds !== undefined && ageSeconds !== null) return iso(now - Number(ageSeconds) * 1000)
  if (value === undefined) return undefined
  if (value === null || value === '') return value
  return typeof value === 'number' ? iso(value) : String(value)
}

export function makeConversation(input, now, channels) {
  const id = Number(input.id)
  const tenantId = input.tenant_id ?? 1
  const channelId = input.channel_id ?? channels.find((c) => c.tenant_id === tenantId)?.id ?? 0
  const status = input.status ?? 2
  const { age_s: _a, queued_age_s: _q, ...rest } = input
  return {
    id,
    tenant_id: tenantId,
    display_id: 100000 + id,
    status,
    assignee_id: 0,
    visitor_id: 5000 + id,
    visitor_name: '',
    visitor_seq: id,
    visitor_online: false,
    visitor_lang: 'en',
    visitor_page: '',
    visitor_phone: '',
    visitor_email: '',
    channel_id: channelId,
    channel_name: channels.find((c) => c.id === channelId)?.name ?? '',
    last_message_preview: '',
    has_unread: false,
    has_leave_message: false,
    summary: '',
    customer: null,
    ...rest,
    queued_at: timeField(input.queued_at, now, input.queued_age_s) ?? (status === 1 ? iso(now) : null),
    last_activity_at: timeField(input.last_activity_at, now) ?? null,
    created_at: timeField(input.created_at, now, input.age_s) ?? iso(now),
  }
}

export function makeMessage(input, id, now, users) {
  const { age_s: _a, ...rest } = input
  const sender = users.find((u) => u.id === input.sender_id)
  return {
    id,
    conversation_id: Number(input.conversation_id),
    sender_kind: 0,
    sender_id: 0,
    sender_name: input.sender_kind === 1 && sender ? sender.name : '',
    content: '',
    content_type: 0,
    private: false,
    status: 'sent',
    translations: {},
    orig_lang: '',
    attrs: {},
    content_key: '',
    content_args: null,
    ...rest,
    revoked_at: timeField(input.revoked_at, now) ?? null,
    blocked_at: timeField(input.blocked_at, now) ?? null,
    created_at: timeField(input.created_at, now, input.age_s) ?? iso(now),
  }
}

// The server's texts, in Chinese for a "zh…" X-UI-Lang and in English for
// every other language (the fake knows no more languages).
const TEXTS = {
  badCredentials: ['账号或密码错误', 'Wrong account or password.'],
  locked: ['登录失败次数过多，请 15 分钟后再试', 'Too many failed sign-ins. Try again in 15 minutes.'],
  needLogin: ['登录已失效，请重新登录', 'Your session has expired. Please sign in again.'],
  adminOnly: ['仅管理员可操作', 'Only administrators can do this.'],
  mustChange: ['请先修改初始密码', 'Change your initial password first.'],
  notFound: ['资源不存在', 'Not found.'],
  badRequest: ['请求参数有误', 'The request is not valid.'],
  badJson: ['请求内容不是有效的 JSON', 'The request body is not valid JSON.'],
  tooLarge: ['请求内容过大', 'The request is too large.'],
  badTotp: ['验证码错误或已过期', 'The code is wrong or has expired.'],
  noPending: ['登录已过期，请重新登录', 'The sign-in has expired. Please sign in again.'],
  badPhone: ['请输入正确的手机号', 'Enter a valid phone number.'],
  smsTooSoon: ['验证码发送过于频繁，请稍后再试', 'Please wait a minute before asking for another code.'],
  badSmsCode: ['验证码错误或已过期', 'The verification code is wrong or has expired.'],
  wrongPassword: ['密码错误', 'Wrong password.'],
  weakPassword: ['新密码至少 8 位，须包含字母和数字', 'The new password needs at least 8 characters with letters and numbers.'],
  samePassword: ['新密码不能与当前密码相同', "The new password can't be the same as the current one."],
  badAvailability: ['状态取值无效', 'The availability must be 0, 1 or 2.'],
  alreadyClaimed: ['该会话已被认领', 'This conversation has already been claimed.'],
  notWithAi: ['该会话不在 AI 接待中', 'The AI is not handling this conversation.'],
  resolved: ['会话已解决，不能再发送消息', 'This conversation is resolved; no more messages can be sent.'],
  emptyMessage: ['消息内容不能为空', 'The message is empty.'],
  tooLong: ['消息过长', 'The message is too long.'],
  revokeWindow: ['超过 120 秒的消息不能撤回', 'Messages older than 120 seconds cannot be unsent.'],
  revokeNotAgent: ['只能撤回坐席发送的消息', "Only agents' messages can be unsent."],
  alreadyRevoked: ['该消息已撤回', 'This message has already been unsent.'],
  blockNotVisitor: ['只能屏蔽访客的消息', "Only visitors' messages can be hidden."],
  alreadyBlocked: ['该消息已屏蔽', 'This message is already hidden.'],
  blockedWords: ['消息包含敏感词：{words}', 'The message contains blocked words: {words}'],
  noFile: ['请选择要上传的文件', 'Choose a file to upload.'],
  notTranslatable: ['该消息无需翻译', 'This message is not translated.'],
}

/** Adds an area's texts ({key: [Chinese, English]}); a key already known keeps its text. */
export function addTexts(texts = {}) {
  for (const [k, v] of Object.entries(texts)) if (!(k in TEXTS)) TEXTS[k] = v
}

export function text(lang, key, args = {}) {
  const pair = TEXTS[key] ?? [key, key]
  const raw = /^zh/i.test(lang ?? '') ? pair[0] : pair[1]
  return raw.replace(/\{(\w+)\}/g, (_, k) => String(args[k] ?? ''))
}
