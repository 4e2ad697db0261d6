// Apache ECharts with only the parts the dashboards draw (bars, lines,
// doughnuts; grid, tooltip, legend, a centred "no data" text as a graphic) on
// the canvas renderer: register a part here only when a page draws it. Import
// this module only from a lazily loaded screen, so the chart library becomes
// its own chunk and stays out of the main bundle.
import * as echarts from 'echarts/core'
import { BarChart, LineChart, PieChart } from 'echarts/charts'
import { GraphicComponent, GridComponent, LegendComponent, TooltipComponent } from 'echarts/components'
import { CanvasRenderer } from 'echarts/renderers'

echarts.use([
  BarChart,
  LineChart,
  PieChart,
  GridComponent,
  TooltipComponent,
  LegendComponent,
  GraphicComponent,
  CanvasRenderer,
])

export { echarts }
export type { EChartsType } from 'echarts/core'
