// The agent workspace under load, in Chromium against the fake server: a
// list of 400 conversations (only the rows near the view are in the DOM)
// scrolled to its end and walked with the keyboard, a thread of 1,000
// messages paged back to its start, a burst of 50 visitor messages that
// sounds one tone, and a burst of mixed frames that ends where the same
// frames sent one at a time end.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { tenantSession, until as untilIn, useRig } from './rig.mjs'
import { exposeWorkspace, fakeAudioScript } from './support.mjs'

const { api, open } = useRig()

/** The agent (user 2) on the workspace; `init` runs in the page before the console. */
async function openWorkspace({ init } = {}) {
  const opened = await open('#/app', { storage: tenantSession(api, { userId: 2 }), init: init ? [init] : [] })
  await opened.page.locator('.ws-page').waitFor()
  await exposeWorkspace(opened.page)
  return opened
}

/** The rig's `until`, waiting longer by default (the lists here are long). */
const until = (cond, what = 'condition', ms = 20_000) => untilIn(cond, what, ms)

/** Lets the page draw a few frames. */
const frames = (page, n = 3) =>
  page.evaluate(
    (n) =>
      new Promise((resolve) => {
        const step = (k) => (k === 0 ? resolve() : requestAnimationFrame(() => step(k - 1)))
        step(n)
      }),
    n,
  )

const attr = (page, sel, name) => page.evaluate(({ sel, name }) => document.querySelector(sel)?.getAttribute(name) ?? null, { sel, name })
const rendered = (page, sel) => page.$$eval(sel, (els) => els.length)

/** The row's top relative to the scroller's, and whether it lies wholly inside it. */
const placeOf = (page, scroller, row) =>
  page.evaluate(
    ({ scroller, row }) => {
      const s = document.querySelector(scroller)
      const r = document.querySelector(row)
      if (!s || !r) return null
      const a = s.getBoundingClientRect()
      const b = r.getBoundingClientRect()
      return { top: b.top - a.top, inside: b.top >= a.top - 1 && b.bottom <= a.bottom + 1 }
    },
    { scroller, row },
  )

describe('a long conversation list', () => {
  it('400 conversations: a few rows in the DOM, scrolled to the last one, which opens; Tab walks the rows in order', async () => {
    const conversations = Array.from({ length: 400 }, (_, i) => ({
      id: i + 1,
      status: 2,
      assignee_id: 2,
      visitor_name: `Visitor ${i + 1}`,
      last_message_preview: `hello ${i + 1}`,
    }))
    api.reset({ conversations, messages: [{ id: 1, conversation_id: 1, content: 'first of 1' }] })
    const { context, page, errors } = await openWorkspace()
    try {
      await until(async () => (await attr(page, '.rows', 'data-count')) === '400', '400 rows')
      const order = await page.evaluate(() => window.__ws.state.rows.map((r) => r.id))
      assert.equal(order.length, 400)
      await frames(page)
      const inDom = await rendered(page, '.rows .conv-row')
      assert.ok(inDom > 5 && inDom < 40, `${inDom} rows in the DOM`)
      // the rows look as before: the theme's height, the first one at the top
      assert.deepEqual(await placeOf(page, '.rows', `.conv-row[data-conv-id="${order[0]}"]`), { top: 0, inside: true })

      // to the end of the list
      await page.$eval('.rows', (el) => (el.scrollTop = el.scrollHeight))
      const last = `.conv-row[data-conv-id="${order[399]}"]`
      await page.locator(last).waitFor()
      await frames(page)
      const place = await placeOf(page, '.rows', last)
      assert.ok(place.inside, `the last row is in view (${JSON.stringify(place)})`)
      assert.equal(
        await page.$eval('.rows', (el) => Math.round(el.scrollHeight - el.scrollTop - el.clientHeight)),
        0,
        'nothing below the last row',
      )
      await page.locator(last).click()
      await until(async () => (await attr(page, '.ws-page', 'data-open-conv')) === String(order[399]), 'the last one open')
      await page.locator(`.thread[data-conv-id="${order[399]}"]`).waitFor()
      assert.equal(await page.locator(`${last}.active`).count(), 1)

      // back to the top; the keyboard walks the rows in the list's order, past the ones first rendered
      await page.$eval('.rows', (el) => (el.scrollTop = 0))
      await frames(page)
      await page.locator(`.conv-row[data-conv-id="${order[0]}"] .conv-open`).focus()
      const rowOfFocus = () => page.evaluate(() => document.activeElement?.closest('.conv-row')?.getAttribute('data-conv-id'))
      for (let i = 1; i <= 30; i++) {
        await page.keyboard.press('Tab')
        assert.equal(await rowOfFocus(), String(order[i]), `Tab ${i}`)
      }
      for (let i = 29; i >= 25; i--) {
        await page.keyboard.press('Shift+Tab')
        assert.equal(await rowOfFocus(), String(order[i]), `Shift+Tab to ${i}`)
      }
      await page.keyboard.press('Enter')
      await until(async () => (await attr(page, '.ws-page', 'data-open-conv')) === String(order[25]), 'opened by Enter')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('a long thread', () => {
  it('1,000 messages: opens at its end, pages back to the first message keeping the place each time', async () => {
    const messages = Array.from({ length: 1000 }, (_, i) => ({
      id: i + 1,
      conversation_id: 1,
      sender_kind: i % 4 === 0 ? 1 : 0,
      sender_id: 2,
      content: `Message ${i + 1}` + (i % 9 === 0 ? '\nwith a second line\nand a third' : ''),
      age_s: (1000 - i) * 20,
    }))
    api.reset({ conversations: [{ id: 1, status: 2, assignee_id: 2, visitor_name: 'Ann' }], messages })
    const { context, page, errors } = await openWorkspace()
    try {
      await page.locator('.conv-row[data-conv-id="1"]').click()
      await until(async () => (await attr(page, '.thread', 'data-count')) === '100', 'first page')
      // the end is in view: the newest message, nothing below it
      await page.locator('.msg-row[data-msg-id="1000"]').waitFor()
      await until(
        () => page.$eval('.thread', (el) => el.scrollHeight - el.scrollTop - el.clientHeight < 2),
        'scrolled to the end',
      )
      assert.ok((await placeOf(page, '.thread', '.msg-row[data-msg-id="1000"]')).inside)
      const inDom = await rendered(page, '.thread .msg-row')
      assert.ok(inDom < 60, `${inDom} messages in the DOM`)

      for (let count = 100; count < 1000; count += 100) {
        await page.$eval('.thread', (el) => (el.scrollTop = 0))
        await frames(page)
        const oldest = `.msg-row[data-msg-id="${1001 - count}"]`
        const before = await placeOf(page, '.thread', oldest)
        await page.locator('.load-more').click()
        await until(async () => (await attr(page, '.thread', 'data-count')) === String(count + 100), `${count + 100} messages`)
        await frames(page)
        const now = await placeOf(page, '.thread', oldest)
        assert.ok(now && Math.abs(now.top - before.top) <= 1, `message ${1001 - count} stayed in place (${before.top} → ${now?.top})`)
      }
      // the last page was full: one more ask finds nothing, and the link goes
      await page.locator('.load-more').click()
      await until(async () => (await page.locator('.load-more').count()) === 0, 'no more pages')
      const loads = api.requests.filter((r) => r.path === '/api/agent/conversations/1/messages').map((r) => r.query.before_id ?? '')
      assert.deepEqual(loads, ['', '901', '801', '701', '601', '501', '401', '301', '201', '101', '1'])
      // every message, in order, as the agent scrolls through
      await page.$eval('.thread', (el) => (el.scrollTop = 0))
      const seen = await page.evaluate(async () => {
        const el = document.querySelector('.thread')
        const wait = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))
        const ids = []
        await wait()
        for (;;) {
          for (const r of el.querySelectorAll('.msg-row')) {
            const id = Number(r.getAttribute('data-msg-id'))
            if (!ids.includes(id)) ids.push(id)
          }
          if (el.scrollTop + el.clientHeight >= el.scrollHeight - 1) return ids
          el.scrollTop += el.clientHeight - 40
          await wait()
        }
      })
      assert.deepEqual(seen, Array.from({ length: 1000 }, (_, i) => i + 1))
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

/** Tones counted by the oscillators they start, in an audio context whose clock the test holds (`window.__audioTime`, seconds). */
const heldAudio = fakeAudioScript({ heldClock: true })

describe('alert tones in a burst', () => {
  it('50 visitor messages in one burst sound one tone; the next message after it ended sounds again', async () => {
    const { context, page, errors } = await openWorkspace({ init: heldAudio })
    try {
      await page.locator('.conv-row[data-conv-id="1"]').click()
      await page.locator('.thread[data-conv-id="1"] .msg-row').first().waitFor()
      const start = Number(await attr(page, '.thread', 'data-count'))
      for (let i = 0; i < 50; i++) api.visitorMessage({ conversation_id: 1, content: `burst ${i + 1}` })
      await until(async () => (await attr(page, '.thread', 'data-count')) === String(start + 50), 'all 50 shown')
      const tones = () => page.evaluate(() => window.__tones)
      assert.equal(await tones(), 1)
      // the tone is over by the audio clock: the next message sounds
      await page.evaluate(() => (window.__audioTime = 0.2))
      api.visitorMessage({ conversation_id: 1, content: 'after the tone' })
      await until(async () => (await tones()) === 2, 'a second tone')
      assert.equal(await page.evaluate(() => window.__contexts), 1)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('a burst of mixed frames', () => {
  const seed = {
    conversations: [
      { id: 1, status: 2, assignee_id: 2, visitor_name: 'Ann', visitor_lang: 'fr' },
      { id: 2, status: 2, assignee_id: 2, visitor_name: 'Ben' },
      { id: 3, status: 2, assignee_id: 2, visitor_name: 'Cat' },
      { id: 4, status: 1, visitor_name: 'Dan' },
      { id: 5, status: 2, assignee_id: 2, visitor_name: 'Eve' },
    ],
    messages: [
      { id: 1, conversation_id: 1, content: 'bonjour', age_s: 900 },
      { id: 2, conversation_id: 1, sender_kind: 1, sender_id: 2, content: 'hello', age_s: 800 },
      { id: 3, conversation_id: 2, content: 'hi', age_s: 700 },
      { id: 4, conversation_id: 3, content: 'hey', age_s: 600 },
      { id: 5, conversation_id: 5, content: 'yo', age_s: 500 },
    ],
  }

  /**
   * The frames: each step changes the server and pushes one frame to the
   * page; one second apart on the server's clock. In the burst the first is
   * applied at once and the others wait for the next display frame, so a
   * frame handled outside the batch would overtake the ones before it (the
   * translation would find no message to land on).
   */
  const steps = [
    () => api.visitorMessage({ conversation_id: 2, content: 'a word first' }),
    () => api.visitorMessage({ conversation_id: 1, content: 'encore une question' }),
    () => api.push({ t: 'typing', d: { conversation_id: 1, from: 'visitor' } }),
    () => api.visitorMessage({ conversation_id: 3, content: 'still there?' }),
    () => api.visitorRead(1),
    () => api.translateMessage({ message_id: 7, lang: 'en', text: 'one more question' }),
    () => api.upsertConversation({ id: 6, status: 1, visitor_name: 'Fay' }),
    () => api.visitorMessage({ conversation_id: 2, content: 'any news?' }),
    () => api.visitorMessage({ conversation_id: 1, content: 'merci' }),
    () => api.upsertConversation({ id: 4, status: 2, assignee_id: 2 }),
    () => api.visitorMessage({ conversation_id: 5, content: 'bye' }),
  ]

  /** What the page holds: the thread with its marks, the lists, the counters, the badges. */
  const snapshot = (page) =>
    page.evaluate(() => {
      const s = window.__ws.state
      return {
        open: s.open?.id ?? null,
        typing: s.thread.typing,
        thread: s.thread.messages.map((m) => [m.id, m.content, !!m._read, JSON.stringify(m.translations ?? {})]),
        tab: s.rowsTab,
        rows: s.rows.map((r) => [r.id, r.last_message_preview, !!r.has_unread, r.status]),
        counts: { ...s.counts },
        tabCounts: [...document.querySelectorAll('.ws-tab')].map((t) => t.querySelector('.ws-count')?.textContent ?? ''),
        unreadBadge: document.querySelector('.cnt-unread')?.textContent ?? '',
        shownTail: [...document.querySelectorAll('.thread .msg-row')].slice(-3).map((e) => e.getAttribute('data-msg-id')),
        typingHint: !!document.querySelector('.typing-hint'),
      }
    })

  /** The page has answered everything: no request for a while and the same picture twice. */
  async function settled(page) {
    let last = null
    for (;;) {
      const n = api.requests.length
      await new Promise((r) => setTimeout(r, 400))
      await frames(page)
      const snap = await snapshot(page)
      if (n === api.requests.length && JSON.stringify(snap) === JSON.stringify(last)) return snap
      last = snap
    }
  }

  async function run(oneAtATime) {
    // the same seed on the same (fixed) clock: both runs start from the same server
    const t0 = Date.now()
    api.state.clock.set(t0)
    api.reset(seed)
    api.state.clock.set(t0)
    const { context, page, errors } = await openWorkspace({
      // counts the frames the page took off the socket
      init: () => {
        window.__frames = 0
        const Orig = window.WebSocket
        window.WebSocket = class extends Orig {
          constructor(...a) {
            super(...a)
            this.addEventListener('message', () => window.__frames++)
          }
        }
      },
    })
    try {
      await page.locator('.conv-row[data-conv-id="1"]').click()
      await page.locator('.thread[data-conv-id="1"] .msg-row').first().waitFor()
      await settled(page)
      const taken = () => page.evaluate(() => window.__frames)
      for (const step of steps) {
        const before = await taken()
        api.state.clock.advance(1000)
        step()
        if (oneAtATime) {
          // this frame is in and applied, and the page is quiet again, before the next one
          await until(async () => (await taken()) > before, 'the frame taken')
          await frames(page, 4)
        }
      }
      const end = await settled(page)
      assert.deepEqual(errors, [])
      return end
    } finally {
      await context.close()
    }
  }

  it('ends where the same frames sent one at a time end', async () => {
    const single = await run(true)
    const burst = await run(false)
    // the frames did reach the page: the sanity of the comparison
    assert.deepEqual(single.thread.map((m) => m[0]), [1, 2, 7, 10])
    assert.equal(single.typing, false)
    assert.deepEqual(single.thread[1].slice(2), [true, '{}']) // read by the visitor
    assert.deepEqual(single.thread[2].slice(3), ['{"en":"one more question"}'])
    assert.deepEqual(burst, single)
  })
})
