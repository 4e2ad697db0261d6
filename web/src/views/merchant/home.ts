// The dashboard's three charts as chart options (pure: the page hands them to
// the chart library): the 7-day trend, the channels compared and the hand-off
// reasons as a doughnut.
import { translate } from '@/i18n'
import type { ChannelFigures, HandoffReason, TrendDay } from '@/api/reports'
import { noDataOption } from '@/kit/chart'
import { fmtNumber } from '@/ui/format'
import { count, handoffLabel } from './reports'

type Option = Record<string, unknown>

const BLUE = '#2563EB'
const GREEN = '#15803D'
const SLICES = ['#2563EB', '#B45309', '#15803D', '#7C3AED']
const TEXT = { fontSize: 13 }
// Value axes write large counts short (1.2M, 120万), so their labels fit and
// never run into each other.
const COUNT_AXIS = { ...TEXT, hideOverlap: true, formatter: (v: number) => fmtNumber(v, { notation: 'compact', maximumFractionDigits: 1 }) }

export function trendOption(trend: TrendDay[]): Option {
  const chats = translate('home.chats')
  const ai = translate('home.aiResolved')
  return {
    tooltip: { trigger: 'axis' },
    legend: { data: [chats, ai], top: 0, right: 0, textStyle: TEXT },
    grid: { left: 36, right: 16, top: 30, bottom: 26 },
    xAxis: { type: 'category', data: trend.map((d) => String(d.day ?? '').slice(5, 10)), axisLabel: TEXT },
    yAxis: { type: 'value', minInterval: 1, axisLabel: COUNT_AXIS },
    series: [
      {
        name: chats,
        type: 'bar',
        barMaxWidth: 26,
        itemStyle: { color: BLUE, borderRadius: [4, 4, 0, 0] },
        data: trend.map((d) => count(d.conversations)),
      },
      {
        name: ai,
        type: 'line',
        smooth: true,
        itemStyle: { color: GREEN },
        lineStyle: { color: GREEN },
        data: trend.map((d) => count(d.ai_resolved)),
      },
    ],
  }
}

export function channelOption(rows: Pick<ChannelFigures, 'name' | 'conversations' | 'ai_resolved'>[]): Option {
  const chats = translate('home.chats')
  const ai = translate('home.aiResolved')
  const bar = (name: string, color: string, data: number[]) => ({
    name,
    type: 'bar',
    barMaxWidth: 18,
    itemStyle: { color, borderRadius: [0, 4, 4, 0] },
    data,
  })
  return {
    tooltip: { trigger: 'axis' },
    legend: { data: [chats, ai], top: 0, right: 0, textStyle: TEXT },
    grid: { left: 90, right: 16, top: 30, bottom: 26 },
    xAxis: { type: 'value', minInterval: 1, axisLabel: COUNT_AXIS },
    // a long channel name is cut with an ellipsis (the tooltip names it whole)
    yAxis: { type: 'category', data: rows.map((r) => String(r.name ?? '')), axisLabel: { ...TEXT, width: 82, overflow: 'truncate' } },
    series: [bar(chats, BLUE, rows.map((r) => count(r.conversations))), bar(ai, GREEN, rows.map((r) => count(r.ai_resolved)))],
  }
}

export function handoffOption(rows: HandoffReason[]): Option {
  if (rows.length === 0) return noDataOption(translate('home.noTrend'))
  return {
    color: SLICES,
    tooltip: { trigger: 'item' },
    // the legend under the ring, its lines wrapping in a narrow card (a long reason cut, named whole on hover)
    legend: { bottom: 0, left: 'center', itemGap: 12, textStyle: { ...TEXT, width: 150, overflow: 'truncate' }, tooltip: { show: true } },
    series: [
      {
        type: 'pie',
        // (up to four legend lines below it in the narrowest card)
        radius: ['30%', '46%'],
        center: ['50%', '31%'],
        label: { show: false },
        labelLine: { show: false },
        data: rows.map((r) => ({ name: handoffLabel(r.handoff_type), value: count(r.cnt) })),
      },
    ],
  }
}
