// The reseller portal's page rules: the home page's two charts (options for
// the chart library, built here so they can be checked without a canvas),
// the tenant list's expiry filter; the withdrawal history's badge key is the
// commerce area's (re-exported).
import { axisDay, figure, type PortalTenant, type TrendDay } from '@/api/portal'
import { withdrawalStatusKey } from '@/api/platform-commerce'
import { daysLeft } from '@/views/merchant/billing'

const AXIS_LABEL = { fontSize: 13 }

function noData(text: string): Record<string, unknown> {
  return { graphic: { type: 'text', left: 'center', top: 'middle', style: { text, fontSize: 13, fill: '#94A3B8' } } }
}

/** The commission bars: one per day, money on the value axis and in the tooltip. */
export function commissionChart(trend: readonly TrendDay[], money: (cents: number) => string, empty: string): Record<string, unknown> {
  if (trend.length === 0) return noData(empty)
  return {
    grid: { left: 62, right: 16, top: 20, bottom: 26 },
    tooltip: {
      trigger: 'axis',
      valueFormatter: (v: unknown) => money(Number(v) || 0),
    },
    xAxis: { type: 'category', data: trend.map((d) => axisDay(d.day)), axisLabel: AXIS_LABEL },
    yAxis: { type: 'value', axisLabel: { ...AXIS_LABEL, formatter: (v: number) => money(v) } },
    series: [
      {
        type: 'bar',
        barMaxWidth: 22,
        itemStyle: { color: '#2563EB', borderRadius: [4, 4, 0, 0] },
        data: trend.map((d) => figure(d.commission_cents)),
      },
    ],
  }
}

/** The new tenants: a smooth filled line, whole-number steps. */
export function tenantChart(trend: readonly TrendDay[], empty: string): Record<string, unknown> {
  if (trend.length === 0) return noData(empty)
  return {
    grid: { left: 36, right: 16, top: 20, bottom: 26 },
    tooltip: { trigger: 'axis' },
    xAxis: { type: 'category', data: trend.map((d) => axisDay(d.day)), axisLabel: AXIS_LABEL },
    yAxis: { type: 'value', minInterval: 1, axisLabel: AXIS_LABEL },
    series: [
      {
        type: 'line',
        smooth: true,
        itemStyle: { color: '#15803D' },
        lineStyle: { color: '#15803D' },
        areaStyle: { color: '#15803D', opacity: 0.12 },
        data: trend.map((d) => figure(d.new_tenants)),
      },
    ],
  }
}

/** The tenants left by the "expiring within 7 days" box: days left of 7 or fewer (none without expiry). */
export function expiringOnly<T extends Pick<PortalTenant, 'plan_expires_at'>>(rows: readonly T[], now: number): T[] {
  return rows.filter((t) => {
    const d = daysLeft(t.plan_expires_at, now)
    return d !== null && d <= 7
  })
}

export { daysLeft, withdrawalStatusKey }
