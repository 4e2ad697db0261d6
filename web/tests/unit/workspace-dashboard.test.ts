// The workspace's dashboard chart stays off the way to the list: the chart
// library (a large chunk) is fetched and the chart drawn only once the list
// has been shown and the page is idle.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { VueWrapper } from '@vue/test-utils'
import type { WsClient } from '@/api/ws'
import WorkDashboard from '@/components/workspace/WorkDashboard.vue'
import type { Workspace } from '@/components/workspace/state'
import { installFakeHttp, type FakeHttp } from './fake-http'
import { fakeIdle, settle, type FakeIdle } from './fake-shell'
import { FakeWebSocket } from './fake-ws'
import { mountWorkspacePart } from './workspace-harness'

/** What the page did with the chart library (a stand-in for ECharts). */
const charts = vi.hoisted(() => ({ loaded: 0, inits: [] as HTMLElement[], options: [] as unknown[] }))
vi.mock('@/ui/charts', () => {
  charts.loaded++
  return {
    echarts: {
      init(el: HTMLElement) {
        charts.inits.push(el)
        return { setOption: (o: unknown) => charts.options.push(o), resize() {}, dispose() {} }
      },
    },
  }
})

let http: FakeHttp
let ws: Workspace
let client: WsClient
let wrapper: VueWrapper | undefined
/** the page's idle moments */
let idle: FakeIdle

beforeEach(async () => {
  localStorage.clear()
  localStorage.setItem('token', 'T')
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  idle = fakeIdle()
  const i18n = await import('@/i18n')
  await i18n.setLang('en')
  const { apiClient } = await import('@/api/http')
  http = installFakeHttp(apiClient)
    .on('GET', '/agent/conversations/my', { body: { items: [{ id: 1, status: 2 }] } })
    .on('GET', '/agent/conversations/queue', { body: { items: [] } })
    .on('GET', '/agent/my-stats', { body: { handled: 4, resolved: 3, csat_good: 1, csat_total: 2 } })
    .on('GET', '/agent/reports/mine', { body: { trend: [{ day: '2025-03-01', handled: 4, resolved: 3 }] } })
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  ws.unmount()
  client.disconnect()
  vi.useRealTimers()
  vi.unstubAllGlobals()
})

async function start(): Promise<void> {
  ;({ ws, client, wrapper } = await mountWorkspacePart(WorkDashboard, { attach: true }))
}

describe('the dashboard chart', () => {
  it('waits for the list and then for an idle moment before the chart library is fetched and drawn', async () => {
    const releaseList = http.hold('GET', '/agent/conversations/my')
    await start()
    await settle()
    // the figures are in, the cards show them; the list is still on its way
    expect(wrapper!.find('.c-handled .d-value').text()).toBe('4')
    expect(idle.waiting).toBe(0)
    expect(charts.loaded).toBe(0)
    releaseList({ body: { items: [{ id: 1, status: 2 }] } })
    await settle()
    expect(idle.waiting).toBe(1)
    expect(charts.loaded).toBe(0)
    await idle.run()
    expect(charts.loaded).toBe(1)
    expect(charts.inits).toEqual([wrapper!.find('.chart-box').element])
    expect(JSON.stringify(charts.options.at(-1))).toContain('"03-01"')
  })

  it('a dashboard that goes before its idle moment cancels it and draws nothing', async () => {
    await start()
    await settle()
    expect(idle.waiting).toBe(1)
    const drawn = charts.inits.length
    wrapper!.unmount()
    wrapper = undefined
    expect(idle.waiting).toBe(0)
    expect(charts.inits).toHaveLength(drawn)
  })

  it('where the page cannot tell when it is idle, a short timer after the list stands in', async () => {
    vi.stubGlobal('requestIdleCallback', undefined)
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const before = charts.options.length
    await start()
    await vi.advanceTimersByTimeAsync(0)
    expect(wrapper!.find('.c-handled .d-value').text()).toBe('4')
    await vi.advanceTimersByTimeAsync(299)
    expect(charts.options).toHaveLength(before)
    await vi.advanceTimersByTimeAsync(1)
    vi.useRealTimers()
    await settle()
    expect(charts.options).toHaveLength(before + 1)
  })
})
