#!/usr/bin/env node
// The agent workspace under a burst of live messages.
//
// The fake server holds 1,000 conversations and 5,000 messages. In Chromium
// the agent opens the workspace (the "Mine" list), the queue and the "all"
// tab, opens a conversation, and then the server pushes 1,000 "msg.new"
// frames as fast as the socket takes them (a tenth of them into the open
// conversation). Prints:
//   - the time to render the lists: mine after its data arrived (the answer's
//     responseEnd to the frame that shows the rows) and after navigation start;
//     queue and all after the tab click,
//   - the longest main-thread task during the burst (Chromium tracing, "RunTask" on the
//     renderer's main thread) and the tasks over 50 ms (the Long Tasks API),
//   - the audio contexts the alert tones created during the burst,
//   - the REST requests the burst caused, by path (coalesced reloads: bounded by the
//     round trips, not by the number of frames).
// A second run repeats it with the alert tone unavailable, to tell the
// workspace's own cost from that of the tones; the table at the end puts
// both side by side with the goals: the list of 400 in at most 200 ms after
// its data, no task over 50 ms, audio contexts bounded by the tone throttle
// (one per 0.15 s of burst at most) rather than by the number of frames.
//
// Run (after `cd web && npm ci`):  node bench/workspace_burst.mjs
// The console is built once into web/tests/e2e/.dist (or OVRIX_E2E_DIST).
// The machine's load average is printed with the figures: on a shared
// machine, compare runs made at similar load.
import { startFakeServer } from '../web/tests/server/fake-server.mjs'
import { consoleDist, launchBrowser, mounted } from '../web/tests/e2e/support.mjs'

const CONVERSATIONS = 1000
const MESSAGES = 5000
const BURST = 1000
const QUIET_MS = 1500
/** the length of one alert tone: the throttle lets at most one start per tone */
const TONE_MS = 150
const LIST_GOAL_MS = 200
const TASK_GOAL_MS = 50

function longTaskProbe() {
  window.__longTasks = []
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__longTasks.push({ start: e.startTime, duration: e.duration })
    }).observe({ type: 'longtask', buffered: true })
  } catch {
    /* no Long Tasks API */
  }
}

/** Notes when the page took the first and the last "msg.new" frame off the socket. */
function frameProbe() {
  window.__msgFirst = null
  window.__msgLast = null
  const Orig = window.WebSocket
  window.WebSocket = class extends Orig {
    constructor(...args) {
      super(...args)
      this.addEventListener('message', (e) => {
        if (typeof e.data !== 'string' || !e.data.includes('"msg.new"')) return
        window.__msgFirst ??= performance.now()
        window.__msgLast = performance.now()
      })
    }
  }
}

/** Counts the audio contexts the page creates. */
function audioProbe() {
  window.__audioContexts = 0
  for (const name of ['AudioContext', 'webkitAudioContext']) {
    const Orig = window[name]
    if (typeof Orig !== 'function') continue
    window[name] = class extends Orig {
      constructor(...args) {
        super(...args)
        window.__audioContexts++
      }
    }
  }
}

/** Notes when the "my" list first shows `rows` rows (after the frame that paints them). */
function listProbe(rows) {
  window.__mineShown = null
  const shown = () => {
    const list = document.querySelector('.rows[data-tab="my"]')
    if (!list || !list.querySelector('.conv-row')) return false
    // the virtual list tells its length; a list that renders every row is counted
    const n = list.hasAttribute('data-count') ? Number(list.getAttribute('data-count')) : list.querySelectorAll('.conv-row').length
    return n === rows
  }
  const poll = () => {
    if (shown()) requestAnimationFrame(() => (window.__mineShown = performance.now()))
    else requestAnimationFrame(poll)
  }
  requestAnimationFrame(poll)
}

async function timeTab(page, tab, rows) {
  return page.evaluate(
    ({ tab, rows }) =>
      new Promise((resolve) => {
        const t0 = performance.now()
        document.querySelector(`.ws-tab[data-tab="${tab}"]`).click()
        const check = () => {
          const list = document.querySelector('.rows')
          const n = !list
            ? -1
            : list.hasAttribute('data-count')
              ? Number(list.getAttribute('data-count'))
              : list.querySelectorAll('.conv-row').length
          if (list?.getAttribute('data-tab') === tab && n === rows && (rows === 0 || list.querySelector('.conv-row'))) {
            // after the frame that shows them
            requestAnimationFrame(() => resolve(performance.now() - t0))
          } else requestAnimationFrame(check)
        }
        check()
      }),
    { tab, rows },
  )
}

/** The longest "RunTask" of the renderer's main thread in the trace (it covers the burst only). */
function longestTask(trace) {
  const events = JSON.parse(trace.toString('utf8')).traceEvents ?? []
  const mains = new Set(
    events.filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`),
  )
  let longest = 0
  let count = 0
  let over = 0
  for (const e of events) {
    if (e.name !== 'RunTask' || e.ph !== 'X' || !mains.has(`${e.pid}:${e.tid}`)) continue
    count++
    const ms = (e.dur ?? 0) / 1000
    longest = Math.max(longest, ms)
    if (ms > TASK_GOAL_MS) over++
  }
  return { longest, count, over }
}

/** One run; `silent`: the page has no AudioContext, so the agent alerts' tone (one per visitor message) costs nothing. */
async function run({ silent }) {
  let result = null
  const server = await startFakeServer({ port: 0, staticDir: consoleDist(), seed: { bulk: { conversations: CONVERSATIONS, messages: MESSAGES } } })
  const browser = await launchBrowser()
  try {
    const me = server.state.users.find((u) => u.id === 2)
    const mine = server.state.conversations.filter((c) => c.assignee_id === me.id && c.status !== 3)
    const queued = server.state.conversations.filter((c) => c.status === 1)
    const context = await browser.newContext({ locale: 'en-US', viewport: { width: 1400, height: 900 } })
    const token = server.mintToken({ userId: me.id })
    await context.addInitScript((t) => {
      if (sessionStorage.getItem('__seeded')) return
      sessionStorage.setItem('__seeded', '1')
      Object.entries({ token: t, role: '2', user_id: '2', user_name: 'Alex Agent', lang: 'en' }).forEach(([k, v]) =>
        localStorage.setItem(k, v),
      )
    }, token)
    await context.addInitScript(longTaskProbe)
    await context.addInitScript(listProbe, mine.length)
    await context.addInitScript(frameProbe)
    if (!silent) await context.addInitScript(audioProbe)
    if (silent) {
      await context.addInitScript(() => {
        delete window.AudioContext
        delete window.webkitAudioContext
      })
    }
    const page = await context.newPage()
    const errors = []
    page.on('pageerror', (e) => errors.push(e))

    await page.goto(server.url + '/#/app')
    await mounted(page)
    await page.waitForFunction(() => window.__mineShown !== null, null, { timeout: 60_000 })
    const { mineMs, mineAfterData } = await page.evaluate(() => {
      // the list's own load is the first of the "my" reads (the counters' comes after it)
      const read = performance.getEntriesByType('resource').find((e) => e.name.includes('/api/agent/conversations/my'))
      return { mineMs: window.__mineShown, mineAfterData: read ? window.__mineShown - read.responseEnd : NaN }
    })
    const queueMs = await timeTab(page, 'queue', queued.length)
    const allMs = await timeTab(page, 'all', 50)
    const backMs = await timeTab(page, 'my', mine.length)

    // Open the first conversation of the list and let everything settle.
    const open = mine.length ? Number(await page.locator('.rows .conv-row').first().getAttribute('data-conv-id')) : 0
    await page.locator('.rows .conv-row').first().click()
    await page.waitForFunction((id) => document.querySelector('.thread')?.getAttribute('data-conv-id') === String(id), open)
    await page.waitForTimeout(QUIET_MS)

    const targets = mine.map((c) => c.id)
    const firstSeq = server.requests.length ? server.requests[server.requests.length - 1].seq : 0
    await browser.startTracing(page, { categories: ['disabled-by-default-devtools.timeline', 'devtools.timeline'] })
    const burstStartPage = await page.evaluate(() => {
      window.__msgFirst = window.__msgLast = null
      return performance.now()
    })
    const audioBefore = await page.evaluate(() => window.__audioContexts ?? 0)
    let last = null
    for (let i = 0; i < BURST; i++) {
      const conversation_id = i % 10 === 9 ? open : targets[(i * 7) % targets.length]
      last = server.visitorMessage({ conversation_id, content: `Burst message ${i + 1}` })
    }
    // Frames are in; wait until the page has shown the last one and no request has been made for a while.
    await page.locator(`.thread .msg-row[data-msg-id="${last.id}"]`).waitFor({ timeout: 60_000 })
    let lastCount = -1
    let stableSince = Date.now()
    for (;;) {
      const n = server.requests.length
      if (n !== lastCount) {
        lastCount = n
        stableSince = Date.now()
      } else if (Date.now() - stableSince > QUIET_MS) break
      await new Promise((r) => setTimeout(r, 50))
    }
    const appended = await page.$eval('.thread', (el) =>
      el.hasAttribute('data-count') ? Number(el.getAttribute('data-count')) : el.querySelectorAll('.msg-row').length,
    )
    const burstEndPage = await page.evaluate(() => performance.now())
    // the tones belong to the frames: the last frame was shown when its row appeared
    const audioTotal = await page.evaluate(() => window.__audioContexts ?? 0)
    const audioContexts = audioTotal - audioBefore
    const frameSpan = await page.evaluate(() => window.__msgLast - window.__msgFirst)
    const trace = await browser.stopTracing()
    if (process.env.BENCH_TRACE) (await import('node:fs')).writeFileSync(process.env.BENCH_TRACE, trace)
    const { longest, count, over } = longestTask(trace)
    const longTasks = (await page.evaluate(() => window.__longTasks)).filter(
      (t) => t.start >= burstStartPage && t.start <= burstEndPage,
    )

    const caused = server.requests.filter((r) => r.seq > firstSeq && r.path.startsWith('/api/'))
    const byPath = {}
    for (const r of caused) byPath[`${r.method} ${r.path}`] = (byPath[`${r.method} ${r.path}`] ?? 0) + 1

    const f = (ms) => `${ms.toFixed(1)} ms`
    const longestLong = longTasks.length ? Math.max(...longTasks.map((t) => t.duration)) : 0
    console.log(silent ? '\n== with the alert tone unavailable (no AudioContext) ==' : '== tones on ==')
    console.log(`fake server: ${CONVERSATIONS} conversations, ${MESSAGES} messages; the agent holds ${mine.length}, ${queued.length} queued`)
    console.log(`render the lists: mine (${mine.length} rows) ${f(mineAfterData)} after its data arrived, ${f(mineMs)} after navigation start; ` +
      `queue tab (${queued.length} rows) ${f(queueMs)}; all tab (50 rows) ${f(allMs)}; back to mine ${f(backMs)}`)
    console.log(`burst: ${BURST} "msg.new" frames (${BURST / 10} into the open conversation; its thread now holds ${appended} messages)`)
    console.log(`longest main-thread task during the burst: ${f(longest)} (of ${count} tasks traced, ${over} over 50 ms); ` +
      `tasks over 50 ms (Long Tasks API): ${longTasks.length}` + (longTasks.length ? ` — longest ${f(longestLong)}` : ''))
    console.log(`the page took the frames off the socket over ${f(frameSpan)}`)
    if (!silent) {
      console.log(`audio contexts created during the burst: ${audioContexts} (one visitor message per frame: ${BURST}); ` +
        `in the whole page: ${audioTotal}`)
    }
    console.log(`REST requests caused by the burst: ${caused.length} (uncoalesced: ${BURST * 3} list and counter loads alone)`)
    for (const [k, n] of Object.entries(byPath).sort((a, b) => b[1] - a[1])) console.log(`  ${String(n).padStart(5)}  ${k}`)
    if (errors.length) console.log(`page errors: ${errors.map((e) => e.message).join('; ')}`)
    result = {
      mineAfterData,
      mineMs,
      longest,
      over50: Math.max(over, longTasks.length),
      audioContexts: silent ? null : audioContexts,
      frameSpan,
      requests: caused.length,
      errors: errors.length,
    }
    await context.close()
  } finally {
    await browser.close()
    await server.close()
  }
  return result
}

async function main() {
  const load = (await import('node:os')).loadavg()
  const on = await run({ silent: false })
  const off = await run({ silent: true })
  const loadAfter = (await import('node:os')).loadavg()
  const f = (ms) => `${ms.toFixed(1)} ms`
  // the throttle lets one tone start per tone length: over the burst's span at most this many contexts
  const audioBound = Math.ceil(on.frameSpan / TONE_MS) + 1
  const rows = [
    ['list of 400 rendered after its data', f(on.mineAfterData), f(off.mineAfterData), `≤ ${LIST_GOAL_MS} ms`,
      Math.max(on.mineAfterData, off.mineAfterData) <= LIST_GOAL_MS],
    ['longest main-thread task in the burst', f(on.longest), f(off.longest), `≤ ${TASK_GOAL_MS} ms`,
      Math.max(on.longest, off.longest) <= TASK_GOAL_MS],
    ['tasks over 50 ms in the burst', String(on.over50), String(off.over50), '0', on.over50 + off.over50 === 0],
    ['audio contexts created in the burst', String(on.audioContexts), '-',
      `≤ ${audioBound} (frames over ${f(on.frameSpan)})`, on.audioContexts <= audioBound],
    ['REST requests caused by the burst', String(on.requests), String(off.requests), '', null],
  ]
  const w = [38, 12, 18, 30]
  const line = (cells) => cells.map((c, i) => String(c).padEnd(w[i] ?? 0)).join('  ')
  console.log('\n== side by side ==')
  console.log(`load average before ${load.map((x) => x.toFixed(2)).join(' ')}, after ${loadAfter.map((x) => x.toFixed(2)).join(' ')} (8 cores)`)
  console.log(line(['', 'tones on', 'tone unavailable', 'goal', '']))
  for (const [name, a, b, goal, met] of rows) console.log(line([name, a, b, goal, met === null ? '' : met ? 'met' : 'NOT met']))
  const all = rows.every((r) => r[4] !== false)
  console.log(`goals: ${all ? 'met' : 'NOT met'}`)
  if (on.errors + off.errors) console.log('page errors occurred (see above)')
}

main().catch((e) => {
  console.error(e)
  process.exit(1)
})
