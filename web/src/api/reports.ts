// The tenant's figures: today's overview of the dashboard (`TenantOverview`),
// the service report over a range (`TenantReport`), the group and customer
// reports, the channel list of the channel filter and the platform's unread
// announcements. Every function returns the answer's useful part and rejects
// unchanged on failure (the page decides what a failure shows).
import { apiClient } from './http'
import { enc, items, numbered, readRecord, records } from '@/kit/answer'

const list = records

/** The answer of GET /admin/overview (the members the dashboard reads). */
export interface TenantOverview {
  conversations?: number
  ai_resolved?: number
  handoffs?: number
  queued?: number
  csat_pct?: number
  csat_count?: number
  credits_balance?: number
  plan_expires_at?: string | null
  pending_questions?: number
  overdue_tickets?: number
  non_admin_agents?: number
  [other: string]: unknown
}

export interface TrendDay {
  day: string
  conversations: number
  ai_resolved: number
}

export interface ChannelFigures {
  id: number
  name: string
  status: number
  conversations: number
  ai_resolved: number
  csat_good: number
  csat_total: number
}

/** `handoff_type`: 1 visitor request, 2 no answer, 3 keyword match, 4 repeated follow-ups; cnt may come as text. */
export interface HandoffReason {
  handoff_type: number
  cnt: number | string
}

export interface AgentFigures {
  id: number
  name: string
  handled: number
  resolved: number
  csat_good: number
  csat_total: number
}

export interface UsageByKind {
  kind: number
  calls: number
  tokens: number
}

export interface TokenUsage {
  day: string
  model: string
  kind: number
  calls: number
  tokens: number
}

export interface SceneCredits {
  scene: string
  credits: number
}

/** The answer of GET /admin/reports; every member is a list (empty when absent). */
export interface TenantReport {
  trend: TrendDay[]
  channel_compare: ChannelFigures[]
  handoff_reasons: HandoffReason[]
  agents: AgentFigures[]
  usage_by_kind: UsageByKind[]
  token_usage: TokenUsage[]
  credits_by_scene: SceneCredits[]
}

export interface GroupFigures {
  id: number
  name: string
  conversations: number
  avg_first_reply_sec: number
  avg_resolve_sec: number
  csat_good: number
  csat_total: number
}

export interface NameCount {
  name: string
  count: number
}

export interface CustomerAgentStats {
  user_id: number
  name: string
  follows: number
  owned: number
  won: number
  /** a fraction from 0 to 1 */
  rate: number
}

export interface FunnelStage {
  name: string
  count: number
  amount_cents: number
}

/** The answer of GET /agent/reports/customers (an empty object until read). */
export interface CustomerReport {
  total?: number
  stage_dist?: NameCount[]
  daily_new?: { day: string; count: number }[]
  channel_dist?: NameCount[]
  agent_stats?: CustomerAgentStats[]
  funnel?: FunnelStage[]
}

export interface ChannelChoice {
  id: number
  name: string
  status: number
}

export interface Announcement {
  id: number
  title: string
}

/** The dashboard's figures (a missing one counts as the page says: 0, no bar, no agents yet); an answer that is no object (text, an HTML page) fails the read. */
export async function getOverview(): Promise<TenantOverview> {
  return readRecord<TenantOverview>((await apiClient.get('/admin/overview')).data, [], 'overview')
}

/** The service report of the last `days` days, of one channel when `channel` is not 0 (absent lists are empty); no object: a failed read. */
export async function getTenantReport(days: number, channel = 0): Promise<TenantReport> {
  const params: Record<string, number> = { days }
  if (channel) params.channel = channel
  const d = readRecord((await apiClient.get('/admin/reports', { params })).data, [], 'report')
  return {
    trend: list(d.trend),
    channel_compare: list(d.channel_compare),
    handoff_reasons: list(d.handoff_reasons),
    agents: list(d.agents),
    usage_by_kind: list(d.usage_by_kind),
    token_usage: list(d.token_usage),
    credits_by_scene: list(d.credits_by_scene),
  }
}

export async function getGroupReport(days: number): Promise<GroupFigures[]> {
  return items<GroupFigures>((await apiClient.get('/agent/reports/groups', { params: { days } })).data)
}

/** The customer report (`total` 0 and lists empty when absent); no object: a failed read. */
export async function getCustomerReport(days: number): Promise<CustomerReport> {
  const d = readRecord<CustomerReport>((await apiClient.get('/agent/reports/customers', { params: { days } })).data, [], 'customer report')
  return {
    ...d,
    stage_dist: list(d.stage_dist),
    daily_new: list(d.daily_new),
    channel_dist: list(d.channel_dist),
    agent_stats: list(d.agent_stats),
    funnel: list(d.funnel),
  }
}

export async function listChannelChoices(): Promise<ChannelChoice[]> {
  return items<ChannelChoice>((await apiClient.get('/agent/channels')).data).map(numbered('status'))
}

export async function listUnreadAnnouncements(): Promise<Announcement[]> {
  return items<Announcement>((await apiClient.get('/admin/announcements/unread')).data)
}

export async function markAnnouncementRead(id: number): Promise<void> {
  await apiClient.post(`/admin/announcements/${enc(id)}/read`)
}
