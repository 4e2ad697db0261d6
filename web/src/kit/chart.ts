// Chart options the dashboards share (pure data for the chart library, so
// they can be checked without a canvas; the library itself is ui/charts.ts).

/** A chart without data: `text` centred in the box, small and faint. */
export function noDataOption(text: string): Record<string, unknown> {
  return { graphic: { type: 'text', left: 'center', top: 'middle', style: { text, fontSize: 13, fill: '#94A3B8' } } }
}
