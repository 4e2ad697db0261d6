// Answering in the workspace, in Chromium against the fake server: text and
// notes, a file dropped onto the chat pane, the blocked-word warning and
// "send anyway", a failed send and its resend, a knowledge-base quote, a
// translated visitor message, a slow AI suggestion for a conversation left
// behind, and the alert tone after a reconnect.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { answerTaken, tenantSession, until, useRig } from './rig.mjs'
import { control } from '../server/test-kit.mjs'
import { countAskedTones } from './support.mjs'

const { api, open, requestsTo } = useRig()

// Counts every alert tone the page asks for (see countAskedTones).
const COUNT_TONES = countAskedTones()

/** The agent (user 2) on the workspace. */
async function openWorkspace({ hash = '#/app', ready = '.ws-page', lang = 'en' } = {}) {
  const opened = await open(hash, { storage: { ...tenantSession(api, { userId: 2 }), lang }, init: [COUNT_TONES] })
  await opened.page.locator(ready).waitFor()
  return opened
}

const sends = (conv) => requestsTo('POST', `/api/agent/conversations/${conv}/messages`)
const openConv = async (page, id) => {
  await page.locator(`.conv-row[data-conv-id="${id}"]`).click()
  await page.locator(`.thread[data-conv-id="${id}"][data-loading="0"]`).waitFor()
}
const box = (page) => page.locator('.cmp-box')

describe('sending', () => {
  it('text with Enter (Shift+Enter is a line break), then a note', async () => {
    const { context, page, errors } = await openWorkspace()
    try {
      await openConv(page, 1)
      await box(page).click()
      await page.keyboard.type('First line')
      await page.keyboard.press('Shift+Enter')
      await page.keyboard.type('second line')
      assert.equal(await box(page).inputValue(), 'First line\nsecond line')
      await page.keyboard.press('Enter')
      await until(() => sends(1).length === 1, 'text sent')
      assert.deepEqual(sends(1)[0].body, { content: 'First line\nsecond line', private: false, force: false })
      const sent = api.state.messages.at(-1)
      await page.locator(`.msg-row[data-msg-id="${sent.id}"][data-variant="me"]`).waitFor()
      assert.equal(await page.locator(`.msg-row[data-msg-id="${sent.id}"] .m-text`).innerText(), 'First line\nsecond line')
      assert.equal(await box(page).inputValue(), '')

      await page.locator('[data-tool="note"]').click()
      assert.equal(await page.locator('[data-tool="note"]').innerText(), 'Back to reply')
      assert.equal(await page.locator('.composer').getAttribute('data-note'), '1')
      await box(page).fill('Only for us')
      await page.locator('.cmp-send').click()
      await until(() => sends(1).length === 2, 'note sent')
      assert.deepEqual(sends(1)[1].body, { content: 'Only for us', private: true, force: false })
      const note = api.state.messages.at(-1)
      await page.locator(`.msg-row[data-msg-id="${note.id}"][data-variant="note"]`).waitFor()
      // each message once, although the frame and the answer both bring it
      assert.equal(await page.locator(`.msg-row[data-msg-id="${note.id}"]`).count(), 1)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a file dropped onto the chat pane is uploaded and shown; the drop hint comes and goes', async () => {
    const { context, page, errors } = await openWorkspace()
    try {
      await openConv(page, 1)
      const drag = (type) =>
        page.evaluate((t) => {
          window.__dt ??= new DataTransfer()
          if (window.__dt.items.length === 0) window.__dt.items.add(new File(['Order list\n'], 'orders.txt', { type: 'text/plain' }))
          const ev = new DragEvent(t, { dataTransfer: window.__dt, bubbles: true, cancelable: true })
          document.querySelector('.thread').dispatchEvent(ev)
          return ev.defaultPrevented
        }, type)
      await drag('dragenter')
      await page.locator('.drop-hint').waitFor()
      assert.equal(await page.locator('.drop-hint').innerText(), 'Drop to send the file')
      assert.equal(await drag('dragover'), true)
      await drag('drop')
      assert.equal(await page.locator('.drop-hint').count(), 0)
      await until(() => sends(1).length === 1, 'file message')
      const stored = api.state.files.at(-1)
      assert.equal(stored.name, 'orders.txt')
      assert.equal(stored.body.toString(), 'Order list\n')
      assert.deepEqual(sends(1)[0].body, { content: 'orders.txt', content_type: 2, file_id: stored.id })
      const msg = api.state.messages.at(-1)
      await page.locator(`.msg-row[data-msg-id="${msg.id}"] a.m-file[href]`).waitFor()
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a blocked word: the warning keeps the text, Escape does not answer it, "send anyway" sends with force', async () => {
    const { context, page, errors } = await openWorkspace()
    try {
      await openConv(page, 1)
      await box(page).fill('This has a blockedword in it')
      await box(page).press('Enter')
      await page.locator('.blocked-dialog').waitFor()
      assert.match(await page.locator('.bw-text').innerText(), /blockedword/)
      assert.equal(await box(page).inputValue(), 'This has a blockedword in it')
      await page.keyboard.press('Escape')
      assert.equal(await page.locator('.blocked-dialog').count(), 1)
      await page.locator('.bw-confirm').click()
      await until(() => sends(1).length === 2, 'sent with force')
      assert.deepEqual(
        sends(1).map((r) => r.body.force),
        [false, true],
      )
      assert.equal(await page.locator('.blocked-dialog').count(), 0)
      await page.locator('.msg-row', { hasText: 'This has a blockedword in it' }).waitFor()
      assert.equal(await box(page).inputValue(), '')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a failed send leaves a red placeholder; its resend link sends the text again', async () => {
    api.setAnswer('POST', '/api/agent/conversations/1/messages', { status: 503, body: { message: 'down' }, times: 1 })
    const { context, page, errors } = await openWorkspace()
    try {
      await openConv(page, 1)
      await box(page).fill('Are you there?')
      await box(page).press('Enter')
      const placeholder = page.locator('.msg-row[data-msg-id^="f"]')
      await placeholder.waitFor()
      assert.equal(await placeholder.locator('.m-text').innerText(), 'Are you there?')
      assert.equal(await box(page).inputValue(), 'Are you there?')
      await box(page).fill('')
      await placeholder.locator('.resend').click()
      await until(() => sends(1).filter((r) => r.status === 200).length === 1, 'resent')
      assert.equal(sends(1).at(-1).body.content, 'Are you there?')
      await until(async () => (await placeholder.count()) === 0, 'placeholder gone')
      await page.locator('.msg-row[data-variant="me"]', { hasText: 'Are you there?' }).waitFor()
      assert.equal(await box(page).inputValue(), '')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('"/" opens the replies, ↓ and Enter insert the highlighted one', async () => {
    const { context, page, errors } = await openWorkspace()
    try {
      await openConv(page, 1)
      await box(page).click()
      await page.keyboard.type('/')
      await page.locator('.canned-panel .cp-row').first().waitFor()
      await until(() => page.evaluate(() => document.activeElement?.classList.contains('cp-filter')), 'filter focused')
      await page.keyboard.press('ArrowDown')
      assert.equal(await page.locator('.cp-row.hl').getAttribute('data-canned-id'), '2')
      await page.keyboard.press('Enter')
      assert.equal(await page.locator('.canned-panel').count(), 0)
      assert.equal(await box(page).inputValue(), 'Your refund has been approved and should reach your account within 3–5 working days.')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('from the knowledge base', () => {
  it('an entry quoted on the search page fills the composer of the next conversation opened, once', async () => {
    const { context, page, errors } = await openWorkspace({ hash: '#/app/kb', ready: '.kbs-page' })
    try {
      assert.equal(await page.locator('.kbs-empty').innerText(), 'Type a keyword to search the knowledge base')
      await page.locator('.kbs-input').fill('Refund')
      await page.locator('.kbs-input').press('Enter')
      await page.locator('.kbs-item[data-entry-id="2"]').waitFor()
      await page.locator('.kbs-item[data-entry-id="2"] .kbs-quote').click()
      await page.locator('.ws-page').waitFor()
      await openConv(page, 2)
      const quote = 'Refunds reach the original payment method within 3–5 working days after approval.'
      assert.equal(await box(page).inputValue(), quote)
      assert.equal(await page.evaluate(() => sessionStorage.getItem('kb_quote')), null)
      // taken once: the next visit starts empty
      await page.evaluate(() => (location.hash = '#/app/canned'))
      await page.locator('.cn-add').waitFor()
      await page.evaluate(() => (location.hash = '#/app'))
      await openConv(page, 1)
      assert.equal(await box(page).inputValue(), '')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('live translation', () => {
  it('a visitor message waits for its translation, then shows it with the original one click away', async () => {
    api.reset({ translateOn: { 2: true } })
    const { context, page, errors } = await openWorkspace()
    try {
      await openConv(page, 1)
      await page.locator('.tr-head').waitFor()
      assert.equal(await page.locator('.tr-chip').innerText(), 'en → zh-CN')
      const m = api.visitorMessage({ conversation_id: 1, content: 'Where is my parcel?' })
      const row = page.locator(`.msg-row[data-msg-id="${m.id}"]`)
      await row.waitFor()
      assert.equal(await row.locator('.m-text').innerText(), 'Translating…')
      assert.equal(await row.locator('.tr-pending').innerText(), 'Translating; the original has arrived')
      api.translateMessage({ message_id: m.id, lang: 'zh-CN', text: '我的包裹在哪里？' })
      await until(async () => (await row.locator('.m-text').innerText()) === '我的包裹在哪里？', 'translation shown')
      assert.equal(await row.locator('.lang-chip').innerText(), 'en → zh-CN')
      await row.locator('.tr-toggle').click()
      assert.equal(await row.locator('.tr-second').innerText(), 'Where is my parcel?')
      assert.equal(await row.locator('.tr-toggle').innerText(), 'Hide original')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('answers for a conversation left behind', () => {
  it('a slow AI suggestion for A that arrives after B was opened lands nowhere', async () => {
    const suggest = '/api/agent/conversations/1/suggest'
    api.setAnswer('POST', suggest, { hold: true, times: 1 })
    const { context, page, errors } = await openWorkspace()
    try {
      await openConv(page, 1)
      await page.locator('[data-tool="ai"]').click()
      await until(() => api.holding('POST', suggest) === 1, 'the suggestion asked for')
      await openConv(page, 2)
      await answerTaken(page, 'POST', suggest, () => api.release('POST', suggest))
      assert.equal(await box(page).inputValue(), '')
      await openConv(page, 1)
      assert.equal(await box(page).inputValue(), '')
      // in its own conversation the suggestion fills the box
      await page.locator('[data-tool="ai"]').click()
      await until(async () => (await box(page).inputValue()) !== '', 'suggestion in A')
      assert.equal(await box(page).inputValue(), api.state.suggestion)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('text in another script', () => {
  it('in the Arabic interface, Latin messages, names, previews and the brand keep their own direction', async () => {
    const { context, page, errors } = await openWorkspace({ lang: 'ar' })
    try {
      await openConv(page, 1)
      assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl')
      await until(async () => (await page.locator('.logo-main').innerText()) === 'Demo Support Co.', 'tenant brand')
      const direction = (sel) => page.locator(sel).first().evaluate((el) => [el.getAttribute('dir'), getComputedStyle(el).direction])
      for (const sel of ['.logo-main', '.conv-row[data-conv-id="1"] .name', '.conv-row[data-conv-id="1"] .preview', '.msg-row[data-variant="visitor"] .m-text', '.msg-row[data-variant="me"] .m-text']) {
        assert.deepEqual(await direction(sel), ['auto', 'ltr'], sel)
      }
      // the interface's own texts stay right to left
      assert.equal(await page.locator('.cmp-send').evaluate((el) => getComputedStyle(el).direction), 'rtl')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('alerts after a reconnect', () => {
  it('the replayed old messages make no tone; the one new message makes one', async () => {
    api.reset({
      conversations: [
        { id: 1, status: 2, assignee_id: 2, visitor_name: 'Ann' },
        { id: 2, status: 2, assignee_id: 2, visitor_name: 'Ben' },
        { id: 3, status: 1, visitor_name: 'Cat' },
      ],
      messages: [
        { id: 1, conversation_id: 1, content: 'old in A', age_s: 600 },
        { id: 2, conversation_id: 1, sender_kind: 1, sender_id: 2, content: 'reply', age_s: 590 },
        { id: 3, conversation_id: 2, content: 'old in B', age_s: 500 },
        { id: 4, conversation_id: 2, content: 'older news in B', age_s: 400 },
        { id: 5, conversation_id: 3, content: 'old in C', age_s: 300 },
      ],
    })
    // the sockets of the pages of earlier tests are gone first
    await until(() => api.sockets().length === 0, 'no earlier sockets')
    const { context, page, errors } = await openWorkspace()
    try {
      await openConv(page, 1)
      await until(() => api.sockets().length === 1, 'connected')
      const tones = () => page.evaluate(() => window.__tones)
      assert.equal(await tones(), 0)
      // the link goes down (no socket is taken meanwhile) while the message is written
      await control(api, 'POST', '/link-down', { down: true })
      await until(() => api.sockets().length === 0, 'dropped')
      const fresh = api.visitorMessage({ conversation_id: 2, content: 'written while away' })
      await control(api, 'POST', '/link-down', { down: false })
      await until(() => api.sockets().length === 1, 'reconnected')
      await until(() => api.frames.filter((f) => f.t === 'sync').length === 1, 'sync sent')
      assert.equal(api.frames.find((f) => f.t === 'sync').d.last_message_id, 2)
      await until(async () => (await page.locator('.conv-row[data-conv-id="2"] .preview').innerText()) === fresh.content, 'list refreshed')
      await until(async () => (await tones()) >= 1, 'the tone of the message written while away')
      // a frame after the catch-up (the agent's own reply from another
      // device, which sounds nothing) has been shown: the catch-up's tones
      // were all asked for before it
      api.push({ t: 'msg.new', d: { id: 100, conversation_id: 1, sender_kind: 1, sender_id: 2, content: 'after the catch-up' } })
      await page.locator('.msg-row[data-msg-id="100"]').waitFor()
      assert.equal(await tones(), 1)
      // a message live on the link: one more
      api.visitorMessage({ conversation_id: 3, content: 'live again' })
      await until(async () => (await tones()) === 2, 'live tone')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('kinds sent as text', () => {
  // who sent it and what it holds, as text → how the row is drawn and what it says; a visitor's live message sounds the tone
  const leave = { leave: true, contact: 'ann@example.com' }
  const table = [
    ["the agent's own (another device)", '1', '0', 'me', (t) => t],
    ['the AI', '2', '0', 'ai', (t) => t],
    ['a system notice', '3', '4', 'sys', (t) => t],
    ['the visitor', '0', '0', 'visitor', (t) => t],
    ['an offline message', '0', '3', 'visitor', (t) => `[Message] ${t} (contact: ann@example.com)`],
  ]
  const attrsOf = (content_type) => (content_type === '3' ? leave : {})
  const toning = table.filter(([, sender_kind]) => sender_kind === '0').length

  it('a listed thread and live frames draw every message by its kind; only the visitor’s live ones sound', async () => {
    api.reset({
      conversations: [{ id: 1, status: 2, assignee_id: 2, visitor_name: 'Ann' }],
      messages: table.map(([what, sender_kind, content_type], i) => ({
        id: i + 1,
        conversation_id: 1,
        sender_kind,
        sender_id: sender_kind === '1' ? 2 : 0,
        content_type,
        attrs: attrsOf(content_type),
        content: `listed: ${what}`,
        age_s: 600 - i,
      })),
    })
    await until(() => api.sockets().length === 0, 'no earlier sockets')
    const { context, page, errors } = await openWorkspace()
    try {
      await openConv(page, 1)
      await until(() => api.sockets().length === 1, 'connected')
      const row = (id) => page.locator(`.msg-row[data-msg-id="${id}"]`)
      const text = (id) => row(id).locator('.pill, .m-text').first().innerText()
      for (const [i, [what, , , drawn, says]] of table.entries()) {
        assert.equal(await row(i + 1).getAttribute('data-variant'), drawn, `listed: ${what}`)
        assert.equal(await text(i + 1), says(`listed: ${what}`), `listed: ${what}`)
      }

      const tones = () => page.evaluate(() => window.__tones)
      // frame by frame, the visitor's last: once theirs have sounded every earlier frame was alerted or not
      for (const [i, [what, sender_kind, content_type, drawn, says]] of table.entries()) {
        const id = 100 + i
        const d = { id, conversation_id: 1, sender_kind, content_type, attrs: attrsOf(content_type), content: `live: ${what}`, private: false, created_at: new Date().toISOString() }
        api.push({ t: 'msg.new', d }, { userId: 2 })
        await row(id).waitFor()
        assert.equal(await row(id).getAttribute('data-variant'), drawn, `live: ${what}`)
        assert.equal(await text(id), says(`live: ${what}`), `live: ${what}`)
      }
      await until(async () => (await tones()) >= toning, 'the visitor’s tones')
      assert.equal(await tones(), toning, 'no tone for the agent’s, the AI’s or a notice')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})
