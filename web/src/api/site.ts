// The public website's data: the settings members `site_basic`, `site_home`,
// `site_pricing` and `site_about` of the platform settings document (each tab
// reads the document and writes only its own member), the per-language
// content blocks (`SiteContent`) and the chat channels the website's own
// visitors may be routed to. The site itself is rendered by the server.
import { readPlatformSettings, savePlatformSettings } from './platform'
import { apiClient } from './http'
import { languages } from '@/i18n'
import { enc, isRecord as isObj, items } from '@/kit/answer'

// ---- settings members ----

export interface SiteBasic {
  site_enabled: boolean
  slogan: string
  sub_slogan: string
  /** a data URL of an SVG or PNG file; "" = none */
  logo: string
  hotline: string
  /** language code → that language's hotline line; a language without one uses `hotline` */
  hotline_i18n: Record<string, string>
  biz_email: string
  icp: string
  demo_enabled: boolean
  /** 0 = none */
  demo_channel_id: number
  [k: string]: unknown
}

export interface SiteAbout {
  body: string
  biz_email: string
  support_email: string
  reseller_note: string
  [k: string]: unknown
}

export interface SiteHome {
  title: string
  desc: string
  [k: string]: unknown
}

export interface SitePricing {
  pricing_enabled: boolean
  trial_note: string
  [k: string]: unknown
}

export interface SiteMembers {
  site_basic: SiteBasic
  site_about: SiteAbout
  site_home: SiteHome
  site_pricing: SitePricing
}

export type SiteMember = keyof SiteMembers

/** What each member starts from when nothing is stored. */
export function siteDefaults(): SiteMembers {
  return {
    site_basic: {
      site_enabled: true,
      slogan: '让 AI 先接待，让人工更高效',
      sub_slogan: '网站嵌入式智能客服系统 —— AI 基于知识库自动应答，无缝转人工，工单全程跟踪',
      logo: '',
      hotline: '',
      hotline_i18n: {},
      biz_email: '',
      icp: '',
      demo_enabled: true,
      demo_channel_id: 0,
    },
    site_about: {
      body:
        'ov-rix 是面向中小企业的智能客服系统：AI 基于知识库自动接待网站访客，复杂问题无缝转人工坐席，可跟踪工单全程闭环。\n\n' +
        '我们相信客服的价值在人，AI 的价值在把重复问题挡在人之前——让每一位坐席把时间花在真正需要人的对话上。',
      biz_email: '',
      support_email: '',
      reseller_note: '联系商务开通代理账号，专属推广链接拿佣金',
    },
    site_home: { title: '让 AI 先接待，让人工更高效', desc: 'AI 基于知识库自动应答，无缝转人工，工单全程跟踪' },
    site_pricing: { pricing_enabled: true, trial_note: '免费试用 14 天：2 个坐席，赠 500 积分，全功能可用' },
  }
}

/**
 * Reads the settings document and answers one member as stored (the page
 * merges it over the defaults; a member not stored is an empty one). A read
 * that is not the settings document fails (readPlatformSettings).
 */
export async function readSiteMember(member: SiteMember): Promise<Record<string, unknown>> {
  const stored = (await readPlatformSettings())[member]
  if (!isObj(stored)) return {}
  if (member === 'site_basic' && !isObj(stored.hotline_i18n)) {
    // the per-language lines are always an object on the page
    return { ...stored, hotline_i18n: {} }
  }
  return stored
}

/** Writes one member whole; the server replaces exactly that member. */
export async function saveSiteMember<K extends SiteMember>(member: K, value: SiteMembers[K]): Promise<void> {
  await savePlatformSettings({ [member]: value })
}

// ---- files ----

/** The logo's limit in bytes (100 KB). */
export const LOGO_MAX_BYTES = 100 * 1024
/** A feature block picture's limit in bytes (200 KB). */
export const IMAGE_MAX_BYTES = 200 * 1024

export const LOGO_ACCEPT = '.svg,.png,image/svg+xml,image/png'
export const IMAGE_ACCEPT = '.png,.jpg,.jpeg,.webp,image/png,image/jpeg,image/webp'

/** A file of `size` bytes may be stored under `limit`: the limit itself is allowed, one byte more is not. */
export const withinLimit = (size: number, limit: number): boolean => Number.isFinite(size) && size >= 0 && size <= limit

/** The file's contents as a data URL. */
export function readDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader()
    reader.onload = () => resolve(String(reader.result ?? ''))
    reader.onerror = () => reject(reader.error ?? new Error('the file could not be read'))
    reader.readAsDataURL(file)
  })
}

const IMAGE_URL = /^data:image\/(png|svg\+xml|jpeg|webp)[;,]/i

/** A stored picture is shown only when it is an image data URL (never an address that leads elsewhere). */
export const shownImage = (v: unknown): string => (typeof v === 'string' && IMAGE_URL.test(v) ? v : '')

// ---- content blocks ----

/** 1 home highlight, 2 feature block, 3 purchase question, 4 integration-docs section, 5 help-centre section */
export type ContentKind = 1 | 2 | 3 | 4 | 5

export interface SiteContent {
  id: number
  kind: ContentKind
  lang: string
  title: string
  content: string
  attrs?: Record<string, unknown> | null
  sort: number
  enabled: boolean
  updated_at?: string | null
}

/** The block editor's fields (`attrs` as the kind uses them). */
export interface BlockForm {
  id?: number
  title: string
  content: string
  sort: number | string
  enabled: boolean
  icon: string
  module: string
  image: string
  image_name: string
  /** attrs members the editor does not show, sent back unchanged */
  rest: Record<string, unknown>
}

/** The base language: the site falls back to its blocks when a language has none. */
export const BASE_LANG = 'zh-CN'

/** The hint under the language bar: the base language's, or the fallback note. */
export const langHintKey = (lang: string): string => (lang === BASE_LANG ? 'st.langBase' : 'st.langFallback')

/** The content languages, in menu order. */
export const contentLangs = languages.map((l) => l.code) as string[]

/** The order a new block is offered: one after the number of blocks in the list. */
export const nextSort = (list: readonly unknown[]): number => list.length + 1

/** Questions and feature blocks are always on; highlights and sections follow their check box. */
export const keepsEnabled = (kind: ContentKind): boolean => kind === 1 || kind === 4 || kind === 5

export function blankBlock(sort: number): BlockForm {
  return { title: '', content: '', sort, enabled: true, icon: '', module: '', image: '', image_name: '', rest: {} }
}

export function blockToForm(b: SiteContent): BlockForm {
  const a = isObj(b.attrs) ? { ...b.attrs } : {}
  const text = (k: string) => (typeof a[k] === 'string' ? (a[k] as string) : '')
  const form: BlockForm = {
    id: b.id,
    title: b.title ?? '',
    content: b.content ?? '',
    sort: b.sort ?? 0,
    enabled: b.enabled !== false,
    icon: text('icon'),
    module: text('module'),
    image: text('image'),
    image_name: text('image_name'),
    rest: {},
  }
  for (const k of ['icon', 'module', 'image', 'image_name']) delete a[k]
  form.rest = a
  return form
}

/** The body of a save: {kind, title, content, attrs, sort, enabled} (`lang` is added for a new block only). */
export function blockBody(kind: ContentKind, f: BlockForm): Omit<SiteContent, 'id' | 'lang' | 'updated_at'> {
  let attrs: Record<string, unknown> = {}
  if (kind === 1) attrs = { ...f.rest, icon: f.icon.trim() }
  else if (kind === 2) attrs = { ...f.rest, module: f.module.trim(), image: f.image, image_name: f.image_name }
  const sort = typeof f.sort === 'number' ? f.sort : String(f.sort).trim() === '' ? Number.NaN : Number(f.sort)
  return { kind, title: f.title, content: f.content, attrs, sort, enabled: keepsEnabled(kind) ? f.enabled : true }
}

/** A feature block's points as the table shows them: the non-empty lines joined by " / ". */
export const featurePoints = (content: unknown): string =>
  String(content ?? '')
    .split(/\r?\n/)
    .map((l) => l.trim())
    .filter((l) => l !== '')
    .join(' / ')

/** The site page a section kind is previewed on. */
export const previewPath = (kind: ContentKind): string => (kind === 5 ? '/site/help' : '/site/docs')

export async function listContents(kind: ContentKind, lang: string): Promise<SiteContent[]> {
  const { data } = await apiClient.get('/platform/site/contents', { params: { kind, lang } })
  return items<SiteContent>(data)
}

export async function createContent(body: ReturnType<typeof blockBody>, lang: string): Promise<void> {
  await apiClient.post('/platform/site/contents', { ...body, lang })
}

export async function updateContent(id: number, body: ReturnType<typeof blockBody>): Promise<void> {
  await apiClient.put(`/platform/site/contents/${enc(id)}`, body)
}

export async function deleteContent(id: number): Promise<void> {
  await apiClient.delete(`/platform/site/contents/${enc(id)}`)
}

// ---- channels ----

export interface SiteChannel {
  id: number
  name: string
  tenant_name: string
}

export async function listSiteChannels(): Promise<SiteChannel[]> {
  const { data } = await apiClient.get('/platform/site/channels')
  return items<SiteChannel>(data)
}
