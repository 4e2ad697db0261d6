// The agent workspace in Chromium against the fake server (which also serves
// the console): the pager, the keyword filter, opening with a failed detail
// read, loading older messages, duplicates from live frames and replays, the
// unsend window on a fixed clock, late answers for a conversation left
// behind, and the Escape order.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { answerTaken, askedRequests, tenantSession, until, useRig } from './rig.mjs'
import { exposeWorkspace } from './support.mjs'

const { api, open, requestsTo: apiRequests } = useRig()

/** The agent (user 2) on the workspace; `clockMs` fixes the page's clock first. */
async function openWorkspace({ hash = '#/app', clockMs } = {}) {
  const opened = await open(hash, { storage: tenantSession(api, { userId: 2 }), fixedTime: clockMs })
  await opened.page.locator('.ws-page').waitFor()
  return opened
}

/**
 * The ids of every row of a scrolling list, as the agent meets them by
 * scrolling it from top to bottom (only the rows in and near the view are
 * in the DOM); the scroll position is put back afterwards.
 */
const scrolledIds = (page, scroller, row, attr) =>
  page.evaluate(
    async ({ scroller, row, attr }) => {
      const el = document.querySelector(scroller)
      if (!el) return []
      const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))
      const ids = []
      const seen = new Set()
      const keep = el.scrollTop
      el.scrollTop = 0
      await frames()
      for (;;) {
        for (const r of el.querySelectorAll(row)) {
          const id = r.getAttribute(attr)
          if (!seen.has(id)) ids.push(id)
          seen.add(id)
        }
        if (el.scrollTop + el.clientHeight >= el.scrollHeight - 1) break
        el.scrollTop += Math.max(40, el.clientHeight - 40)
        await frames()
      }
      el.scrollTop = keep
      await frames()
      return ids
    },
    { scroller, row, attr },
  )
const rowIds = async (page) => (await scrolledIds(page, '.rows', '.conv-row', 'data-conv-id')).map(Number)
const msgIds = (page) => scrolledIds(page, '.thread', '.msg-row', 'data-msg-id')
/** The number of rows the list holds (rendered or not), -1 while its tab's list loads. */
const rowCount = (page) =>
  page.evaluate(() => {
    const el = document.querySelector('.rows')
    return !el || el.getAttribute('data-loading') === '1' ? -1 : Number(el.getAttribute('data-count'))
  })
/** The number of messages the thread holds (rendered or not), -1 without a thread. */
const msgCount = (page) => page.evaluate(() => Number(document.querySelector('.thread')?.getAttribute('data-count') ?? -1))
const openConv = (page) => page.locator('.ws-page').getAttribute('data-open-conv')

const conversations = (n, fields = () => ({})) =>
  Array.from({ length: n }, (_, i) => ({ id: i + 1, status: 2, assignee_id: 1, visitor_name: `Visitor ${i + 1}`, ...fields(i + 1) }))

describe('workspace lists', () => {
  for (const [n, next] of [
    [50, true],
    [49, false],
  ]) {
    it(`the all tab with ${n} rows ${next ? 'shows' : 'does not show'} the next-page link`, async () => {
      api.reset({ conversations: conversations(n) })
      const { context, page, errors } = await openWorkspace()
      try {
        await page.locator('.ws-tab[data-tab="all"]').click()
        await until(async () => (await rowCount(page)) === n, `${n} rows`)
        assert.deepEqual(await rowIds(page), Array.from({ length: n }, (_, i) => n - i))
        assert.equal(await page.locator('.pg-next').count(), next ? 1 : 0)
        assert.equal(await page.locator('.pg-prev').count(), 0)
        assert.equal(await page.locator('.pg-num').innerText(), '1')
        if (next) {
          await page.locator('.pg-next').click()
          await page.locator('.pg-prev').waitFor()
          assert.equal(await page.locator('.pg-num').innerText(), '2')
          await until(async () => (await rowCount(page)) === 0, 'page 2 empty')
          assert.equal(await page.locator('.rows .empty').innerText(), 'No conversations')
          assert.equal(await page.locator('.pg-next').count(), 0)
          assert.deepEqual(
            apiRequests('GET', '/api/agent/conversations/all').map((r) => r.query),
            [
              { status: '-1', page: '1' },
              { status: '-1', page: '2' },
            ],
          )
        }
        assert.deepEqual(errors, [])
      } finally {
        await context.close()
      }
    })
  }

  it('the keyword filters name and preview case-sensitively, on every page, and is never sent', async () => {
    // Without messages the rows come newest id first: ids 60–11 on page 1, 10–1 on page 2.
    const names = { 60: 'Ann Lee', 59: 'ann park', 57: 'Joanna', 5: 'Annie', 4: 'anna' }
    api.reset({
      conversations: conversations(60, (id) => ({
        visitor_name: names[id] ?? `Zed ${id}`,
        last_message_preview: id === 58 ? 'Ann told me to write' : id === 57 ? 'ANN' : 'hello',
      })),
    })
    const { context, page, errors } = await openWorkspace()
    try {
      await page.locator('.ws-tab[data-tab="all"]').click()
      await until(async () => (await rowCount(page)) === 50, 'page 1')
      await page.locator('.f-keyword').fill('Ann')
      assert.deepEqual(await rowIds(page), [60, 58])
      await page.locator('.pg-next').click()
      await until(async () => (await page.locator('.pg-num').innerText()) === '2', 'page 2')
      await until(async () => JSON.stringify(await rowIds(page)) === '[5]', 'page 2 filtered')
      await page.locator('.f-keyword').fill('ann')
      assert.deepEqual(await rowIds(page), [4])
      // Enter reloads the current page
      const before = apiRequests('GET', '/api/agent/conversations/all').length
      await page.locator('.f-keyword').press('Enter')
      await until(() => apiRequests('GET', '/api/agent/conversations/all').length === before + 1, 'reload')
      for (const r of apiRequests('GET', '/api/agent/conversations/all')) {
        assert.deepEqual(Object.keys(r.query).sort(), ['page', 'status'])
      }
      await page.locator('.f-keyword').fill('')
      await until(async () => (await rowCount(page)) === 10, 'all of page 2')
      assert.deepEqual(await rowIds(page), [10, 9, 8, 7, 6, 5, 4, 3, 2, 1])
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('opening a conversation', () => {
  it('a failed detail read still opens the conversation from its row', async () => {
    api.setAnswer('GET', '/api/agent/conversations/3', { status: 500, body: { message: 'down' } })
    const { context, page, errors } = await openWorkspace()
    try {
      await page.locator('.ws-tab[data-tab="queue"]').click()
      await page.locator('.conv-row[data-conv-id="3"]').click()
      await until(async () => (await openConv(page)) === '3', 'conversation 3 open')
      await page.locator('.thread[data-conv-id="3"] .msg-row').first().waitFor()
      assert.equal(await page.locator('.thread .msg-row .m-text').first().innerText(), 'I need a human, please.')
      // built from the row: the visitor's initial on the avatar
      assert.equal((await page.locator('.thread .m-avatar').first().innerText()).trim(), 'B')
      assert.equal(await page.locator('.conv-row.active').getAttribute('data-conv-id'), '3')
      await until(() => api.frames.some((f) => f.t === 'seen' && f.d?.conversation_id === 3), 'seen')
      assert.equal(await page.locator('.ui-toast').count(), 0)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('the conv query opens its conversation once; a claim from a queue row does not open it', async () => {
    const { context, page, errors } = await openWorkspace({ hash: '#/app?conv=4' })
    try {
      await until(async () => (await openConv(page)) === '4', 'conversation 4 open')
      await page.locator('.thread[data-conv-id="4"] .msg-row').first().waitFor()
      await until(() => api.frames.some((f) => f.t === 'seen' && f.d?.conversation_id === 4), 'seen 4')
      const details = () => apiRequests('GET', '/api/agent/conversations/4').length
      assert.equal(details(), 1)
      // the same query again (the router has taken it before the next address comes)
      const asked = await askedRequests(page)
      await page.evaluate(() => (location.hash = '#/app?conv=4&x=1'))
      await page.waitForFunction(
        () => document.querySelector('#app').__vue_app__.config.globalProperties.$router.currentRoute.value.query.x === '1',
      )
      // the alerts' navigation to another conversation opens it
      await page.evaluate(() => (location.hash = '#/app?conv=1'))
      await until(async () => (await openConv(page)) === '1', 'conversation 1 open')
      // the same query read nothing again: conversation 1's read is the first the page asked for about either
      const about = (await asked()).filter((r) => /^\/api\/agent\/conversations\/[14](\/|$)/.test(r.path))
      assert.deepEqual(about[0], { method: 'GET', path: '/api/agent/conversations/1' })
      assert.equal(details(), 1)
      // an alert about the conversation the address still names opens it too
      await page.locator('.conv-row[data-conv-id="2"]').click()
      await until(async () => (await openConv(page)) === '2', 'conversation 2 open')
      const push = (conv) =>
        page.evaluate((c) => {
          document.querySelector('#app').__vue_app__.config.globalProperties.$router.push({ path: '/app', query: { conv: c } })
        }, conv)
      await push('1')
      await until(async () => (await openConv(page)) === '1', 'conversation 1 open again')
      // claim the other queued conversation from its row
      await page.locator('.ws-tab[data-tab="queue"]').click()
      await until(async () => JSON.stringify(await rowIds(page)) === '[3,4]', 'queue rows')
      await page.locator('.conv-row[data-conv-id="3"] .claim').click()
      await until(async () => JSON.stringify(await rowIds(page)) === '[4]', 'claimed row gone')
      assert.equal(api.state.conversations.find((c) => c.id === 3).assignee_id, 2)
      assert.equal(await openConv(page), '1')
      assert.equal(await page.locator('.ws-tab[data-tab="queue"] .ws-count').innerText(), '1')
      assert.equal(await page.locator('.ws-tab[data-tab="my"] .ws-count').innerText(), '3')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a slow answer for A that arrives after B was opened is ignored (detail, then thread)', async () => {
    const { context, page, errors } = await openWorkspace()
    try {
      for (const path of ['/api/agent/conversations/1', '/api/agent/conversations/1/messages']) {
        api.setAnswer('GET', path, { hold: true, times: 1 })
        const since = api.requests.length ? api.requests[api.requests.length - 1].seq : 0
        await page.locator('.conv-row[data-conv-id="1"]').click()
        await until(() => api.holding('GET', path) === 1, "A's answer held")
        if (path.endsWith('/messages')) await until(async () => (await openConv(page)) === '1', 'A open')
        await page.locator('.conv-row[data-conv-id="2"]').click()
        await until(async () => (await openConv(page)) === '2', 'B open')
        await page.locator('.thread[data-conv-id="2"] .msg-row').first().waitFor()
        // A's answer lands now
        await answerTaken(page, 'GET', path, () => api.release('GET', path))
        assert.equal(await openConv(page), '2')
        assert.equal(await page.locator('.thread').getAttribute('data-conv-id'), '2')
        const shown = await msgIds(page)
        const ofB = api.state.messages.filter((m) => m.conversation_id === 2).map((m) => String(m.id))
        assert.deepEqual(shown, ofB)
        assert.equal(
          api.requests.filter((r) => r.seq > since && r.path === '/api/agent/conversations/1/messages').length,
          path.endsWith('/messages') ? 1 : 0,
        )
        assert.ok(!api.frames.some((f) => f.t === 'seen' && f.d?.conversation_id === 1))
      }
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('the message thread', () => {
  it('"load earlier" sends the oldest id as before_id and keeps the reading position', async () => {
    const messages = Array.from({ length: 150 }, (_, i) => ({
      id: i + 1,
      conversation_id: 1,
      sender_kind: i % 3 === 0 ? 1 : 0,
      sender_id: 2,
      content: `Message ${i + 1}` + (i % 7 === 0 ? '\nwith a second line' : ''),
      age_s: (150 - i) * 30,
    }))
    api.reset({ conversations: [{ id: 1, status: 2, assignee_id: 2, visitor_name: 'Ann' }], messages })
    const { context, page, errors } = await openWorkspace()
    try {
      await page.locator('.conv-row[data-conv-id="1"]').click()
      await until(async () => (await msgCount(page)) === 100, 'first page')
      // the first page ends at the bottom
      await until(
        () => page.$eval('.thread', (el) => el.scrollHeight - el.scrollTop - el.clientHeight < 2),
        'scrolled to the end',
      )
      const firstPage = await msgIds(page)
      assert.deepEqual(firstPage, Array.from({ length: 100 }, (_, i) => String(51 + i)))
      // to the top as the agent would: the rows there are rendered and laid
      // out (two frames) before their place is read
      await page.$eval('.thread', async (el) => {
        el.scrollTop = 0
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))
      })
      await until(() => page.$eval('.thread', (el) => !!el.querySelector('[data-msg-id="51"]')), 'the top rows rendered')
      const offset = () =>
        page.$eval(
          '.thread',
          (el) => el.querySelector('[data-msg-id="51"]').getBoundingClientRect().top - el.getBoundingClientRect().top,
        )
      const before = await offset()
      await page.locator('.load-more').click()
      await until(async () => (await msgCount(page)) === 150, 'older page')
      const older = apiRequests('GET', '/api/agent/conversations/1/messages')
      assert.deepEqual(
        older.map((r) => r.query),
        [{}, { before_id: '51' }],
      )
      assert.ok(Math.abs((await offset()) - before) <= 1, `message 51 stayed in place (${before} → ${await offset()})`)
      assert.ok((await page.$eval('.thread', (el) => el.scrollTop)) > 0)
      // 50 older messages: no more pages
      assert.equal(await page.locator('.load-more').count(), 0)
      assert.deepEqual((await msgIds(page)).slice(0, 3), ['1', '2', '3'])
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a message delivered twice live, replayed by sync.batch and reloaded shows once', async () => {
    const { context, page, errors } = await openWorkspace()
    try {
      await page.locator('.conv-row[data-conv-id="1"]').click()
      await page.locator('.thread[data-conv-id="1"][data-loading="0"] .msg-row').first().waitFor()
      // the reload the revoke brings is held until every frame has come
      const reload = '/api/agent/conversations/1/messages'
      api.setAnswer('GET', reload, { hold: true, times: 1 })
      const m = api.visitorMessage({ conversation_id: 1, content: 'Is it shipped?' })
      api.push({ t: 'msg.new', d: m })
      api.push({ t: 'sync.batch', d: { messages: [m] } })
      api.push({ t: 'msg.status', d: { status: 'revoked', conversation_id: 1, message_id: 1 } }) // a reload
      api.push({ t: 'msg.new', d: m })
      await until(() => api.holding('GET', reload) === 1, 'the reload held')
      const marker = api.visitorMessage({ conversation_id: 1, content: 'marker' })
      await page.locator(`.msg-row[data-msg-id="${marker.id}"]`).waitFor()
      // the reload lands after them all
      api.release('GET', reload)
      await page.locator('.thread[data-conv-id="1"][data-loading="0"]').waitFor()
      assert.equal(await page.locator(`.msg-row[data-msg-id="${m.id}"]`).count(), 1)
      assert.equal(await page.locator('.msg-row', { hasText: 'Is it shipped?' }).count(), 1)
      // every message the thread holds has an id of its own (msgIds meets each id once)
      assert.equal(await msgCount(page), (await msgIds(page)).length)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('unsend is offered at 119 s and not at 121 s (fixed clock), for any agent’s message', async () => {
    const T = Math.floor(Date.now() / 1000) * 1000
    const at = (s) => new Date(T - s * 1000).toISOString()
    api.reset({
      conversations: [{ id: 1, status: 2, assignee_id: 2, visitor_name: 'Ann' }],
      messages: [
        { id: 1, conversation_id: 1, sender_kind: 0, content: 'visitor asks', created_at: at(200) },
        { id: 2, conversation_id: 1, sender_kind: 1, sender_id: 2, content: 'own at 121 s', created_at: at(121) },
        { id: 3, conversation_id: 1, sender_kind: 1, sender_id: 1, content: 'other agent at 119 s', created_at: at(119) },
      ],
    })
    api.state.clock.set(T)
    const { context, page, errors } = await openWorkspace({ clockMs: T })
    try {
      await page.locator('.conv-row[data-conv-id="1"]').click()
      await page.locator('.msg-row[data-msg-id="3"]').waitFor()
      const offered = (id) => page.locator(`.msg-row[data-msg-id="${id}"] [data-action="revoke"]`).count()
      assert.equal(await offered(3), 1)
      assert.equal(await offered(2), 0)
      assert.equal(await offered(1), 0)
      await page.locator('.msg-row[data-msg-id="3"]').hover()
      assert.ok(await page.locator('.msg-row[data-msg-id="3"] [data-action="revoke"]').isVisible())
      // two seconds on, at the next tick of the page clock, it is gone
      await page.clock.setFixedTime(T + 2000)
      await until(async () => (await offered(3)) === 0, 'unsend gone at 121 s')
      // back at 119 s the server accepts it and the row becomes the pill
      await page.clock.setFixedTime(T)
      await until(async () => (await offered(3)) === 1, 'unsend back')
      await page.locator('.msg-row[data-msg-id="3"]').hover()
      await page.locator('.msg-row[data-msg-id="3"] [data-action="revoke"]').click()
      await until(
        async () => (await page.locator('.msg-row[data-msg-id="3"]').getAttribute('data-variant')) === 'revoked',
        'unsent',
      )
      assert.equal(await page.locator('.msg-row[data-msg-id="3"]').innerText(), 'You unsent a message')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('visitor text, file names and addresses stay text; only web and server addresses become links', async () => {
    api.reset({
      conversations: [{ id: 1, status: 2, assignee_id: 2, visitor_name: '<img src=x onerror=alert(1)>' }],
      messages: [
        { id: 1, conversation_id: 1, sender_kind: 0, content: '<b>bold</b> & <script>alert(1)</script>' },
        { id: 2, conversation_id: 1, sender_kind: 0, content_type: 2, content: 'javascript:alert(1)' },
        { id: 3, conversation_id: 1, sender_kind: 0, content_type: 1, content: 'data:image/svg+xml,<svg/>' },
        { id: 4, conversation_id: 1, sender_kind: 0, content_type: 2, content: 'report.pdf', attrs: '{"file_id":2}' },
        { id: 5, conversation_id: 1, sender_kind: 0, content_type: 3, content: '<i>call</i>', attrs: { leave: true, contact: '<u>x</u>' } },
      ],
    })
    const { context, page, errors } = await openWorkspace()
    try {
      await page.locator('.conv-row[data-conv-id="1"]').click()
      await page.locator('.msg-row[data-msg-id="5"]').waitFor()
      assert.equal(await page.locator('.thread b, .thread script, .thread i, .thread u, .conv-list img').count(), 0)
      assert.equal(await page.locator('.msg-row[data-msg-id="1"] .m-text').innerText(), '<b>bold</b> & <script>alert(1)</script>')
      assert.equal(await page.locator('.msg-row[data-msg-id="2"] a').getAttribute('href'), null)
      assert.equal(await page.locator('.msg-row[data-msg-id="3"] img').count(), 0)
      await until(async () => (await page.locator('.msg-row[data-msg-id="4"] a').getAttribute('href')) !== null, 'file link')
      assert.match(await page.locator('.msg-row[data-msg-id="4"] a').getAttribute('href'), /^\/files\/2\?sig=/)
      assert.equal(await page.locator('.msg-row[data-msg-id="4"] a').getAttribute('title'), 'report.pdf')
      assert.equal(
        await page.locator('.msg-row[data-msg-id="5"] .m-text').innerText(),
        '[Message] <i>call</i> (contact: <u>x</u>)',
      )
      assert.match(await page.locator('.leave-bar').innerText(), /<i>call<\/i>/)
      assert.equal(await page.locator('.conv-row .name').innerText(), '<img src=x onerror=alert(1)>')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('Escape', () => {
  it('closes only the topmost open layer, one per press', async () => {
    const { context, page, errors } = await openWorkspace()
    try {
      await exposeWorkspace(page)
      await page.evaluate(() => {
        window.__prevented = []
        window.addEventListener('keydown', (e) => e.key === 'Escape' && window.__prevented.push(e.defaultPrevented))
        const s = window.__ws.state
        s.dialogs.transfer = true
        s.dialogs.groupMembers = true
        s.composer.cannedOpen = true
      })
      const flags = () =>
        page.evaluate(() => {
          const s = window.__ws.state
          return [s.dialogs.transfer, s.dialogs.groupMembers, s.composer.cannedOpen]
        })
      await page.keyboard.press('Escape')
      assert.deepEqual(await flags(), [false, true, true])
      await page.keyboard.press('Escape')
      assert.deepEqual(await flags(), [false, false, true])
      await page.keyboard.press('Escape')
      assert.deepEqual(await flags(), [false, false, false])
      await page.keyboard.press('Escape')
      assert.deepEqual(await page.evaluate(() => window.__prevented), [true, true, true, false])
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})
