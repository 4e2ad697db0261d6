#!/usr/bin/env node
// The agent workspace under a burst of live messages.
//
// The fake server holds 1,000 conversations and 5,000 messages. In Chromium
// the agent opens the workspace (the "Mine" list), the queue and the "all"
// tab, opens a conversation, and then the server pushes 1,000 "msg.new"
// frames as fast as the socket takes them (a tenth of them into the open
// conversation). Prints:
//   - the time to render the lists (mine after navigation; queue and all after the tab click),
//   - the longest main-thread task during the burst (Chromium tracing, "RunTask" on the
//     renderer's main thread) and the tasks over 50 ms (the Long Tasks API),
//   - the REST requests the burst caused, by path (coalesced reloads: bounded by the
//     round trips, not by the number of frames).
// Goal: no task over 50 ms. A second run repeats it with the alert tone
// unavailable, to tell the workspace's own cost from that of the tone the
// agent alerts play for every visitor message.
//
// Run (after `cd web && npm ci`):  node bench/workspace_burst.mjs
// The console is built once into web/tests/e2e/.dist (or OVRIX_E2E_DIST).
import { startFakeServer } from '../web/tests/server/fake-server.mjs'
import { consoleDist, launchBrowser, mounted } from '../web/tests/e2e/support.mjs'

const CONVERSATIONS = 1000
const MESSAGES = 5000
const BURST = 1000
const QUIET_MS = 1500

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

async function timeTab(page, tab, rows) {
  return page.evaluate(
    ({ tab, rows }) =>
      new Promise((resolve) => {
        const t0 = performance.now()
        document.querySelector(`.ws-tab[data-tab="${tab}"]`).click()
        const check = () => {
          const list = document.querySelector('.rows')
          if (list?.getAttribute('data-tab') === tab && list.querySelectorAll('.conv-row').length === rows) {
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
  for (const e of events) {
    if (e.name !== 'RunTask' || e.ph !== 'X' || !mains.has(`${e.pid}:${e.tid}`)) continue
    count++
    longest = Math.max(longest, (e.dur ?? 0) / 1000)
  }
  return { longest, count }
}

/** One run; `silent`: the page has no AudioContext, so the agent alerts' tone (one per visitor message) costs nothing. */
async function run({ silent }) {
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
    await page.waitForFunction((n) => document.querySelectorAll('.rows[data-tab="my"] .conv-row').length === n, mine.length, {
      timeout: 60_000,
    })
    const mineMs = await page.evaluate(() => performance.now())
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
    const burstStartPage = await page.evaluate(() => performance.now())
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
    const appended = await page.$$eval('.thread .msg-row', (els) => els.length)
    const burstEndPage = await page.evaluate(() => performance.now())
    const trace = await browser.stopTracing()
    if (process.env.BENCH_TRACE) (await import('node:fs')).writeFileSync(process.env.BENCH_TRACE, trace)
    const { longest, count } = longestTask(trace)
    const longTasks = (await page.evaluate(() => window.__longTasks)).filter(
      (t) => t.start >= burstStartPage && t.start <= burstEndPage,
    )

    const caused = server.requests.filter((r) => r.seq > firstSeq && r.path.startsWith('/api/'))
    const byPath = {}
    for (const r of caused) byPath[`${r.method} ${r.path}`] = (byPath[`${r.method} ${r.path}`] ?? 0) + 1

    const f = (ms) => `${ms.toFixed(1)} ms`
    console.log(silent ? '\n== with the alert tone unavailable (no AudioContext) ==' : '== as shipped ==')
    console.log(`fake server: ${CONVERSATIONS} conversations, ${MESSAGES} messages; the agent holds ${mine.length}, ${queued.length} queued`)
    console.log(`render the lists: mine (${mine.length} rows) ${f(mineMs)} after navigation start; ` +
      `queue tab (${queued.length} rows) ${f(queueMs)}; all tab (50 rows) ${f(allMs)}; back to mine ${f(backMs)}`)
    console.log(`burst: ${BURST} "msg.new" frames (${BURST / 10} into the open conversation; its thread now shows ${appended} rows)`)
    console.log(`longest main-thread task during the burst: ${f(longest)} (of ${count} tasks traced); ` +
      `tasks over 50 ms (Long Tasks API): ${longTasks.length}` +
      (longTasks.length ? ` — longest ${f(Math.max(...longTasks.map((t) => t.duration)))}` : ''))
    console.log(`REST requests caused by the burst: ${caused.length} (uncoalesced: ${BURST * 3} list and counter loads alone)`)
    for (const [k, n] of Object.entries(byPath).sort((a, b) => b[1] - a[1])) console.log(`  ${String(n).padStart(5)}  ${k}`)
    console.log(`goal: no task over 50 ms — ${longest <= 50 && longTasks.length === 0 ? 'met' : 'NOT met'}`)
    if (errors.length) console.log(`page errors: ${errors.map((e) => e.message).join('; ')}`)
    await context.close()
  } finally {
    await browser.close()
    await server.close()
  }
}

async function main() {
  await run({ silent: false })
  await run({ silent: true })
}

main().catch((e) => {
  console.error(e)
  process.exit(1)
})
