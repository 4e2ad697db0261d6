// The AI that answers visitors first: `AiSettings` (the `ai_settings`
// member of the tenant settings, always saved whole), the AI members of
// `LimitSettings`, the platform's model pool (`PoolModel`) and the tenant's
// own blocked words (`SensitiveWord`). Functions reject unchanged on failure.
import { apiClient } from './http'
import { getTenantSettings, parseStored } from './admin'
import { count, enc, items, texts } from '@/kit/answer'

export interface AiSettings {
  persona?: string
  /** comma separated; a match hands over without calling the AI */
  handoff_keywords?: string
  /** 1 to 50 */
  handoff_rounds?: number | string
  /** 0 to 1 */
  similarity_threshold?: number | string
  translate_enabled?: boolean
  /** null: the chat model */
  translate_model_id?: number | null
  /** at most 50 */
  translate_glossary?: string[]
  enabled?: boolean
  summary_enabled?: boolean
  csat_enabled?: boolean
  mask_enabled?: boolean
  [other: string]: unknown
}

/** The members of `LimitSettings` the AI page edits, in the order shown (the two upload caps share a row). */
export const AI_LIMITS = [
  { key: 'msg_rate_per10s', label: 'ai.msgRate' },
  { key: 'visitor_daily_ai', label: 'ai.visitorDailyAi' },
  { key: 'ip_daily_visitors', label: 'ai.ipDailyVisitors' },
  { key: 'tenant_daily_ai', label: 'ai.tenantDailyAi' },
] as const
export const UPLOAD_LIMITS = ['upload_daily_count', 'upload_daily_mb'] as const

export interface PoolModel {
  id: number
  name: string
  /** the provider's model identifier */
  model: string
  /** credits per call */
  credit_price: number
}

export interface SensitiveWord {
  id: number
  word: string
  /** the same word in other languages */
  aliases?: string[] | null
  created_at?: string | null
}

/** Below this balance the AI stops replying and the page says so. */
export const LOW_BALANCE = 10
export const GLOSSARY_MAX = 50

/** Everything the page reads at the start. */
export interface AiDoc {
  ai: AiSettings
  limits: Record<string, unknown>
  /** the chat model in force; null: none chosen */
  chat_model_id: number | null
  credits_balance: number
  models: PoolModel[]
  [other: string]: unknown
}

export function aiDefaults(): AiDoc {
  return { ai: {}, limits: {}, chat_model_id: null, credits_balance: 0, models: [] }
}

/** The chosen model id from `chat_model_id`: absent, empty or 0 is none. */
export function chosenModel(v: unknown): number | null {
  const n = typeof v === 'string' && v.trim() !== '' ? Number(v) : v
  return typeof n === 'number' && Number.isFinite(n) && n !== 0 ? n : null
}

/** The settings and the model pool, read together (either failing fails the read; stored text that cannot be read too). */
export async function readAi(): Promise<AiDoc> {
  const [s, models] = await Promise.all([getTenantSettings(), listPoolModels()])
  const ai: AiSettings = parseStored(s.ai_settings, 'ai_settings')
  if (Array.isArray(ai.translate_glossary)) ai.translate_glossary = texts(ai.translate_glossary)
  return {
    ai,
    limits: parseStored(s.limit_settings, 'limit_settings'),
    chat_model_id: chosenModel(s.chat_model_id),
    credits_balance: count(s.credits_balance),
    models,
  }
}

export async function listPoolModels(): Promise<PoolModel[]> {
  return items<PoolModel>((await apiClient.get('/admin/models')).data, 'chat')
}

export async function saveAiModel(model_id: number | null): Promise<void> {
  await apiClient.put('/admin/ai-model', { model_id })
}

export async function saveAiSettings(settings: AiSettings): Promise<void> {
  await apiClient.put('/admin/ai-settings', settings)
}

/** Aliases typed as one text: split at ",", "，" and "、", each trimmed, empty pieces dropped. */
export function splitAliases(text: string): string[] {
  return text
    .split(/[,，、]/)
    .map((s) => s.trim())
    .filter((s) => s !== '')
}

/** The glossary text as the list to store: lines trimmed, blank lines dropped, the first 50 kept. */
export function glossaryLines(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((s) => s.trim())
    .filter((s) => s !== '')
    .slice(0, GLOSSARY_MAX)
}

export async function listSensitiveWords(): Promise<SensitiveWord[]> {
  return items<SensitiveWord>((await apiClient.get('/admin/sensitive-words')).data).map((w) =>
    Array.isArray(w.aliases) ? { ...w, aliases: texts(w.aliases) } : w,
  )
}

export async function addSensitiveWord(word: string, aliases: string[]): Promise<void> {
  await apiClient.post('/admin/sensitive-words', { word, aliases })
}

export async function updateSensitiveWord(id: number, word: string, aliases: string[]): Promise<void> {
  await apiClient.put(`/admin/sensitive-words/${enc(id)}`, { word, aliases })
}

export async function deleteSensitiveWord(id: number): Promise<void> {
  await apiClient.delete(`/admin/sensitive-words/${enc(id)}`)
}
