// Sign-up of a new tenant (browser only): the registration mode and trial the
// server announces, image captchas, the sign-up itself, and the page's rules
// (what the form shows under each mode, the default region and currency).
import { readRecord } from '@/kit/answer'
import { apiClient } from './http'

/** "open", "invite" or "closed" as the server says; another text counts as neither closed nor invite. */
export type RegisterMode = string

export interface Trial {
  days: number
  max_agents: number
  gift_credits: number
}

export interface Captcha {
  id: string
  /** SVG markup; shown only as an image, never inserted into the page */
  svg: string
}

export interface RegisterInput {
  name: string
  email: string
  password: string
  agree_terms: boolean
  ref: string
  invite_code: string
  captcha_id: string
  captcha_code: string
  region: string
  currency: string
}

export interface RegisterAnswer {
  token?: string
  user_name?: string
}

/** The regions of the select: code, the name shown (in its own language) and the default currency. */
export const REGIONS: readonly { code: string; name: string; currency: string }[] = [
  { code: 'CN', name: '中国大陆', currency: 'CNY' },
  { code: 'HK', name: '中国香港', currency: 'HKD' },
  { code: 'TW', name: '中国台湾', currency: 'TWD' },
  { code: 'US', name: 'United States', currency: 'USD' },
  { code: 'GB', name: 'United Kingdom', currency: 'GBP' },
  { code: 'DE', name: 'Deutschland', currency: 'EUR' },
  { code: 'FR', name: 'France', currency: 'EUR' },
  { code: 'ES', name: 'España', currency: 'EUR' },
  { code: 'JP', name: '日本', currency: 'JPY' },
  { code: 'KR', name: '대한민국', currency: 'KRW' },
  { code: 'RU', name: 'Россия', currency: 'RUB' },
  { code: 'AE', name: 'الإمارات', currency: 'AED' },
  { code: 'SA', name: 'السعودية', currency: 'USD' },
  { code: 'SG', name: 'Singapore', currency: 'SGD' },
]

export const CURRENCIES: readonly string[] = ['CNY', 'USD', 'EUR', 'GBP', 'JPY', 'KRW', 'RUB', 'AED', 'SGD', 'HKD', 'TWD']

const LANG_REGION: Readonly<Record<string, string>> = {
  'zh-CN': 'CN',
  'zh-TW': 'TW',
  ja: 'JP',
  ko: 'KR',
  ru: 'RU',
  ar: 'AE',
  de: 'DE',
  fr: 'FR',
  es: 'ES',
  en: 'US',
}

/** The region a language suggests ("zh-CN" when no language is given); US for any other code. */
export function defaultRegion(lang: string): string {
  return LANG_REGION[lang || 'zh-CN'] ?? 'US'
}

/** The region's currency, or USD. */
export function regionCurrency(region: string): string {
  return REGIONS.find((r) => r.code === region)?.currency ?? 'USD'
}

/** What the page shows, by mode, referral code and trial. */
export interface RegisterLayout {
  referralBox: boolean
  trialBanner: boolean
  /** the "closed" note instead of the form */
  closedNote: boolean
  form: boolean
  inviteField: boolean
}

export function registerLayout(mode: RegisterMode, ref: string, trial: Trial | null): RegisterLayout {
  const closedNote = mode === 'closed' && !ref
  return {
    referralBox: !!ref,
    trialBanner: !!trial && mode !== 'closed',
    closedNote,
    form: !closedNote,
    inviteField: !closedNote && mode === 'invite',
  }
}

function numberOr0(v: unknown): number {
  const n = Number(v)
  return Number.isFinite(n) ? n : 0
}

/** The mode ("open" when absent) and the trial terms (null when absent). */
export async function readRegisterMode(): Promise<{ mode: RegisterMode; trial: Trial | null }> {
  const { data } = await apiClient.get('/public/register-mode')
  const d = readRecord<{ mode?: unknown; trial?: unknown }>(data, [], 'sign-up mode')
  const mode = typeof d.mode === 'string' && d.mode !== '' ? d.mode : 'open'
  const t = d.trial && typeof d.trial === 'object' ? (d.trial as Record<string, unknown>) : null
  const trial = t ? { days: numberOr0(t.days), max_agents: numberOr0(t.max_agents), gift_credits: numberOr0(t.gift_credits) } : null
  return { mode, trial }
}

export async function readCaptcha(): Promise<Captcha> {
  const { data } = await apiClient.get('/public/captcha')
  const d = readRecord<{ id?: unknown; svg?: unknown }>(data, [], 'captcha')
  return { id: typeof d.id === 'string' ? d.id : String(d.id ?? ''), svg: typeof d.svg === 'string' ? d.svg : '' }
}

/**
 * The captcha as an image address: the SVG goes into an <img> as a data URL,
 * where nothing in it can run a script, load anything or restyle the page.
 */
export function captchaImage(svg: string): string {
  return svg ? 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg) : ''
}

export async function registerTenant(input: RegisterInput): Promise<RegisterAnswer> {
  const { data } = await apiClient.post('/auth/register', input)
  return (data ?? {}) as RegisterAnswer
}
