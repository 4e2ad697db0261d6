// The workspace composer against a fake REST server and the real WebSocket
// client: the "/" panel (filter, keyboard selection, inserting), the draft
// table per conversation, sending (blanks, takeover, warning and force,
// failure and resend), uploads, the AI suggestion, and answers that come
// back after the agent opened another conversation.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { Conversation, Message } from '@/api/workspace'
import { createWsClient, type WsClient } from '@/api/ws'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import Composer from '@/components/workspace/Composer.vue'
import { COMPOSER, cannedSnippet, composerMode, createComposer, moveHighlight, slashStep, type Composer as ComposerWork } from '@/components/workspace/composer'
import { WORKSPACE, createWorkspace, type Workspace } from '@/components/workspace/state'
import { translate } from '@/i18n'
import { useEnterKey } from '@/composables/enterKey'
import { toasts } from '@/ui/host'
import { installFakeHttp, type FakeHttp } from './fake-http'
import { settle } from './fake-shell'
import { FakeWebSocket } from './fake-ws'

let http: FakeHttp
let ws: Workspace | undefined
let composer: ComposerWork
let client: WsClient

const row = (id: number, extra: Partial<Conversation> = {}): Conversation => ({ id, status: 2, assignee_id: 7, visitor_name: `V${id}`, ...extra })
const message = (id: number, conversation_id: number, extra: Partial<Message> = {}): Message => ({
  id,
  conversation_id,
  sender_kind: 0,
  content: `m${id}`,
  content_type: 0,
  created_at: new Date().toISOString(),
  ...extra,
})
const ids = () => ws!.state.thread.messages.map((m) => m.id)
const posts = (path: string) => http.requests.filter((r) => r.method === 'POST' && r.url === path)
const text = () => ws!.state.composer.text
const setText = (t: string) => {
  ws!.state.composer.text = t
  composer.onInput()
}

beforeEach(async () => {
  localStorage.clear()
  sessionStorage.clear()
  localStorage.setItem('token', 'T')
  localStorage.setItem('user_id', '7')
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  toasts.splice(0)
  const { apiClient } = await import('@/api/http')
  http = installFakeHttp(apiClient)
    .on('GET', '/agent/conversations/my', { body: { items: [row(1), row(2)] } })
    .on('GET', '/agent/conversations/queue', { body: { items: [] } })
    .on('GET', '/auth/me', { body: { work_lang: 'zh-CN' } })
  for (const id of [1, 2, 3]) {
    http.on('GET', `/agent/conversations/${id}`, { body: row(id) })
    http.on('GET', `/agent/conversations/${id}/messages`, { body: { items: [message(id * 10, id)] } })
    let next = id * 100
    http.on('POST', `/agent/conversations/${id}/messages`, (req) => ({
      body: message(++next, id, { sender_kind: 1, content: String((req.data as { content?: string }).content) }),
    }))
  }
})

afterEach(() => {
  ws?.unmount()
  ws = undefined
  client?.disconnect()
  vi.useRealTimers()
  vi.unstubAllGlobals()
})

async function start(open?: number): Promise<void> {
  client = createWsClient()
  ws = createWorkspace({ ws: client })
  composer = createComposer(ws)
  ws.mount()
  FakeWebSocket.last.open()
  await settle()
  if (open) await ws.open(row(open))
  http.requests.splice(0)
}

describe('the "/" panel', () => {
  // text, panel open before → step
  it.each([
    ['/', false, 'open'],
    ['/', true, 'open'],
    ['/ref', true, 'filter'],
    ['/ref', false, 'none'],
    ['ref', true, 'close'],
    ['', true, 'close'],
    ['a/b', false, 'none'],
    [' /', false, 'none'],
  ] as const)('%j with the panel %s → %s', (t, open, step) => {
    expect(slashStep(t, open)).toBe(step)
  })

  // index, delta, rows → new index
  it.each([
    [0, 1, 3, 1],
    [2, 1, 3, 2],
    [0, -1, 3, 0],
    [2, -1, 3, 1],
    [0, 1, 0, 0],
    [0, 1, 1, 0],
  ])('highlight %i moved by %i over %i rows → %i', (i, d, n, out) => {
    expect(moveHighlight(i, d, n)).toBe(out)
  })

  it.each([
    ['short', 'short'],
    ['x'.repeat(40), 'x'.repeat(40)],
    ['x'.repeat(41), 'x'.repeat(40) + '…'],
    ['😀'.repeat(41), '😀'.repeat(40) + '…'],
    [null, ''],
  ])('snippet of %j', (content, out) => {
    expect(cannedSnippet(content)).toBe(out)
  })

  it('typing "/" opens and loads, "/ref" filters, deleting the "/" closes; ↑↓ stop at the ends; Enter inserts the whole reply', async () => {
    const replies = [
      { id: 1, title: 'Greeting', content: 'Hello there!', owner_id: 7 },
      { id: 2, title: 'Refund', content: 'Your refund is on its way.', owner_id: 0 },
      { id: 3, title: 'Bye', content: 'Have a nice day.', owner_id: null },
    ]
    http.on('GET', '/agent/canned', (req) => {
      const kw = String(req.params?.kw ?? '')
      return { body: { items: replies.filter((r) => r.title.includes(kw) || r.content.includes(kw)) } }
    })
    await start(1)
    setText('/')
    await settle()
    expect(ws!.state.composer.cannedOpen).toBe(true)
    expect(composer.panel.rows.map((r) => r.id)).toEqual([1, 2, 3])
    expect(http.requests.at(-1)?.params).toEqual({ kw: '' })
    for (const [delta, at] of [
      [1, 1],
      [1, 2],
      [1, 2],
      [-1, 1],
      [-1, 0],
      [-1, 0],
    ]) {
      composer.moveHighlight(delta)
      expect(composer.panel.highlight).toBe(at)
    }
    composer.moveHighlight(1)
    setText('/Ref')
    await settle()
    expect(composer.panel.filter).toBe('Ref')
    expect(http.requests.at(-1)?.params).toEqual({ kw: 'Ref' })
    expect(composer.panel.rows.map((r) => r.id)).toEqual([2])
    expect(composer.panel.highlight).toBe(0)
    composer.insert()
    expect(text()).toBe('Your refund is on its way.')
    expect(ws!.state.composer.cannedOpen).toBe(false)
    // deleting the "/" closes an open panel
    setText('/')
    await settle()
    setText('')
    expect(ws!.state.composer.cannedOpen).toBe(false)
  })

  it('a failed load gives an empty panel without a message; a slower earlier answer never replaces a newer one', async () => {
    http.on('GET', '/agent/canned', { status: 500, body: { message: 'down' } })
    await start(1)
    composer.openPanel()
    await settle()
    expect(composer.panel.rows).toEqual([])
    expect(toasts).toHaveLength(0)
    const slow = http.hold('GET', '/agent/canned')
    http.on('GET', '/agent/canned', { body: { items: [{ id: 9, title: 'new', content: 'n' }] } })
    composer.panel.filter = 'a'
    const first = composer.loadReplies()
    composer.panel.filter = 'ab'
    await composer.loadReplies()
    slow({ body: { items: [{ id: 8, title: 'old', content: 'o' }] } })
    await first
    expect(composer.panel.rows.map((r) => r.id)).toEqual([9])
  })

  it('Enter with nothing highlighted inserts nothing', async () => {
    http.on('GET', '/agent/canned', { body: { items: [] } })
    await start(1)
    setText('/')
    await settle()
    composer.insert()
    expect(text()).toBe('/')
    expect(ws!.state.composer.cannedOpen).toBe(true)
  })
})

describe('Enter in the text box', () => {
  const key = (type: string, init: KeyboardEventInit & { keyCode?: number }) => {
    const e = new KeyboardEvent(type, { key: 'Enter', cancelable: true, ...init })
    if (init.keyCode !== undefined) Object.defineProperty(e, 'keyCode', { value: init.keyCode })
    return e
  }
  // the keydown, then the keyup → sent, line break prevented
  it.each([
    ['plain Enter', {}, {}, true, true],
    ['Shift+Enter', { shiftKey: true }, { shiftKey: true }, false, false],
    ['Ctrl+Enter', { ctrlKey: true }, {}, false, false],
    ['Alt+Enter', { altKey: true }, {}, false, false],
    ['the Enter of a composition', { isComposing: true }, {}, false, false],
    ['a key given to the input method (229)', { keyCode: 229 }, {}, false, false],
    ['composition ending between down and up', {}, { isComposing: true }, false, true],
  ] as const)('%s', (_n, down, up, sends, prevented) => {
    const submit = vi.fn()
    const h = useEnterKey(submit, { plainOnly: true, preventDefault: true })
    const kd = key('keydown', down)
    h.onKeydown(kd)
    h.onKeyup(key('keyup', up))
    expect(submit).toHaveBeenCalledTimes(sends ? 1 : 0)
    expect(kd.defaultPrevented).toBe(prevented)
  })
})

describe('the draft table', () => {
  // steps: [action, argument]; then the composer text and the drafts expected
  type Step = ['open', number] | ['type', string] | ['send'] | ['close']
  const table: [string, Step[], string, Record<number, string>][] = [
    ['A kept while B is open, back on return', [['open', 1], ['type', 'for A'], ['open', 2], ['open', 1]], 'for A', { 1: 'for A', 2: '' }],
    ['an empty text is stored too', [['open', 1], ['open', 2], ['type', 'b'], ['open', 1]], '', { 1: '', 2: 'b' }],
    ['a send removes the entry', [['open', 1], ['type', 'x'], ['open', 2], ['open', 1], ['send']], '', { 2: '' }],
    ['a closed conversation stores nothing', [['open', 1], ['type', 'lost'], ['close'], ['open', 2]], '', {}],
    ['the same row clicked again keeps the text', [['open', 1], ['type', 'same'], ['open', 1]], 'same', { 1: 'same' }],
  ]
  it.each(table)('%s', async (_n, steps, shown, drafts) => {
    await start()
    for (const s of steps) {
      if (s[0] === 'open') await ws!.open(row(s[1]))
      else if (s[0] === 'type') ws!.state.composer.text = s[1]
      else if (s[0] === 'send') await composer.send()
      else ws!.closeConversation()
    }
    expect(text()).toBe(shown)
    expect(Object.fromEntries(ws!.state.composer.drafts)).toEqual(drafts)
  })
})

describe('sending', () => {
  it.each(['', '   ', '\n\t'])('%j is not sent', async (t) => {
    await start(1)
    ws!.state.composer.text = t
    await composer.send()
    expect(posts('/agent/conversations/1/messages')).toHaveLength(0)
  })

  it('text and notes go as typed; the answer joins the thread once, the box empties and the list reloads', async () => {
    await start(1)
    ws!.state.composer.text = '  hello\n'
    await composer.send()
    composer.toggleNote()
    ws!.state.composer.text = 'for agents'
    await composer.send()
    expect(posts('/agent/conversations/1/messages').map((r) => r.data)).toEqual([
      { content: '  hello\n', private: false, force: false },
      { content: 'for agents', private: true, force: false },
    ])
    expect(ids()).toEqual([10, 101, 102])
    expect(text()).toBe('')
    await settle()
    expect(http.count('GET', '/agent/conversations/my')).toBe(2)
    // the frame of the same message changes nothing
    FakeWebSocket.last.frame('msg.new', message(101, 1, { sender_kind: 1 }))
    expect(ids()).toEqual([10, 101, 102])
  })

  it('a blocked-word warning keeps the text; "don\'t send" sends nothing, "send anyway" sends with force', async () => {
    http.on('POST', '/agent/conversations/1/messages', (req) =>
      (req.data as { force?: boolean }).force ? { body: message(500, 1, { sender_kind: 1 }) } : { body: { warning: 'contains: bad' } },
    )
    await start(1)
    ws!.state.composer.text = 'a bad word'
    await composer.send()
    expect(composer.ui.warning).toBe('contains: bad')
    expect(text()).toBe('a bad word')
    composer.cancelWarning()
    expect(composer.ui.warning).toBe('')
    expect(posts('/agent/conversations/1/messages')).toHaveLength(1)
    await composer.send()
    await composer.confirmWarning()
    expect(posts('/agent/conversations/1/messages').map((r) => (r.data as { force: boolean }).force)).toEqual([false, false, true])
    expect(text()).toBe('')
    expect(ids()).toEqual([10, 500])
  })

  it('a failed send leaves a placeholder and the text; resend removes it and sends again', async () => {
    http.on('POST', '/agent/conversations/1/messages', { network: true })
    await start(1)
    ws!.state.composer.text = 'try me'
    await composer.send()
    const ph = ws!.state.thread.messages.at(-1)!
    expect(ph).toMatchObject({ content: 'try me', sender_kind: 1, _failed: true, _me: true })
    expect(String(ph.id)).toMatch(/^f\d+$/)
    expect(text()).toBe('try me')
    http.on('POST', '/agent/conversations/1/messages', { body: message(600, 1, { sender_kind: 1, content: 'try me' }) })
    ws!.state.composer.text = 'something else'
    await composer.resend(ph)
    expect(ids()).toEqual([10, 600])
    expect(text()).toBe('')
  })

  it('into a conversation the AI handles: taken over first; when it does not end with an agent, nothing is sent', async () => {
    http.on('GET', '/agent/conversations/3', { body: row(3, { status: 0 }) })
    http.on('POST', '/agent/conversations/3/takeover', { body: { status: 1 } })
    await start(3)
    ws!.state.composer.text = 'hi'
    await composer.send()
    expect(posts('/agent/conversations/3/takeover')).toHaveLength(1)
    expect(posts('/agent/conversations/3/messages')).toHaveLength(0)
    expect(text()).toBe('hi')
    http.on('POST', '/agent/conversations/3/takeover', { body: { status: 2, assignee_id: 7 } })
    await ws!.open(row(3))
    await composer.send()
    expect(posts('/agent/conversations/3/takeover')).toHaveLength(2)
    expect(posts('/agent/conversations/3/messages')).toHaveLength(1)
    expect(ws!.state.open?.status).toBe(2)
  })

  it('a failed takeover sends nothing and shows its error', async () => {
    http.on('GET', '/agent/conversations/3', { body: row(3, { status: 0 }) })
    http.on('POST', '/agent/conversations/3/takeover', { status: 409, body: { message: 'taken' } })
    await start(3)
    ws!.state.composer.text = 'hi'
    await composer.send()
    expect(posts('/agent/conversations/3/messages')).toHaveLength(0)
    expect(toasts.map((t) => t.text)).toEqual(['taken'])
  })

  it('Enter twice while the same text is on its way sends it once', async () => {
    await start(1)
    const release = http.hold('POST', '/agent/conversations/1/messages')
    ws!.state.composer.text = 'once'
    const a = composer.send()
    const b = composer.send()
    release({ body: message(700, 1, { sender_kind: 1 }) })
    await Promise.all([a, b])
    expect(posts('/agent/conversations/1/messages')).toHaveLength(1)
  })
})

describe('answers that come back after another conversation was opened', () => {
  it('a send for A: B’s box and thread are untouched, A’s draft of that text goes, the message is not shown in B', async () => {
    await start(1)
    const release = http.hold('POST', '/agent/conversations/1/messages')
    ws!.state.composer.text = 'for A'
    const sending = composer.send()
    await settle()
    await ws!.open(row(2))
    ws!.state.composer.text = 'typing for B'
    release({ body: message(800, 1, { sender_kind: 1, content: 'for A' }) })
    await sending
    expect(text()).toBe('typing for B')
    expect(ids()).toEqual([20])
    expect(ws!.state.composer.drafts.has(1)).toBe(false)
    await ws!.open(row(1))
    expect(text()).toBe('')
  })

  it('a failed send or a warning for A after B opened leaves B alone; A keeps its text as a draft', async () => {
    await start(1)
    for (const answer of [{ network: true }, { body: { warning: 'bad' } }]) {
      const release = http.hold('POST', '/agent/conversations/1/messages')
      ws!.state.composer.text = 'for A'
      const sending = composer.send()
      await settle()
      await ws!.open(row(2))
      release(answer)
      await sending
      expect(ids()).toEqual([20])
      expect(composer.ui.warning).toBe('')
      expect(ws!.state.composer.drafts.get(1)).toBe('for A')
      await ws!.open(row(1))
    }
  })

  it('a suggestion for A that arrives after B was opened lands nowhere', async () => {
    await start(1)
    const release = http.hold('POST', '/agent/conversations/1/suggest')
    const asking = composer.suggest()
    await ws!.open(row(2))
    release({ body: { suggestion: 'AI text for A' } })
    await asking
    expect(text()).toBe('')
    expect(ws!.state.composer.drafts.get(1)).toBe('')
    await ws!.open(row(1))
    expect(text()).toBe('')
  })

  it('a suggestion replaces the text of its own conversation; a failure shows the error', async () => {
    http.on('POST', '/agent/conversations/1/suggest', { body: { suggestion: 'Try turning it off and on.' } })
    await start(1)
    ws!.state.composer.text = 'mine'
    await composer.suggest()
    expect(text()).toBe('Try turning it off and on.')
    http.on('POST', '/agent/conversations/1/suggest', { body: {} })
    await composer.suggest()
    expect(text()).toBe('')
    http.on('POST', '/agent/conversations/1/suggest', { status: 402, body: { message: 'no credits' } })
    await composer.suggest()
    expect(toasts.map((t) => t.text)).toEqual(['no credits'])
  })
})

describe('uploads', () => {
  const file = (name: string, type: string) => new File(['x'], name, { type })

  it('an image and a PDF become an image and a file message, in order; then the thread reloads', async () => {
    let n = 0
    http.on('POST', '/agent/upload', (req) => {
      const f = (req.data as FormData).get('file') as File
      return { body: { id: ++n, mime: f.type, orig_name: f.name } }
    })
    await start(1)
    await composer.upload([file('a.png', 'image/png'), file('b.pdf', 'application/pdf')])
    expect(posts('/agent/upload')).toHaveLength(2)
    expect(posts('/agent/conversations/1/messages').map((r) => r.data)).toEqual([
      { content: 'a.png', content_type: 1, file_id: 1 },
      { content: 'b.pdf', content_type: 2, file_id: 2 },
    ])
    expect(http.count('GET', '/agent/conversations/1/messages')).toBe(1)
    expect(posts('/agent/upload')[0].timeout).toBe(0)
  })

  it('when the first upload fails the second is not uploaded; the error shows', async () => {
    http.on('POST', '/agent/upload', { status: 413, body: { message: 'too large' } })
    await start(1)
    await composer.upload([file('a.png', 'image/png'), file('b.png', 'image/png')])
    expect(posts('/agent/upload')).toHaveLength(1)
    expect(posts('/agent/conversations/1/messages')).toHaveLength(0)
    expect(toasts.map((t) => t.text)).toEqual(['too large'])
  })

  it('dragging files over the pane counts enter and leave; a drop uploads and resets; other drags are ignored', async () => {
    http.on('POST', '/agent/upload', { body: { id: 1, mime: 'text/plain', orig_name: 'n.txt' } })
    await start(1)
    const drag = (type: string, files: File[] = [], types = ['Files']) => {
      const e = new Event(type, { cancelable: true }) as DragEvent
      Object.defineProperty(e, 'dataTransfer', { value: { types, files, dropEffect: 'none' } })
      return e
    }
    composer.dragEnter(drag('dragenter'))
    composer.dragEnter(drag('dragenter'))
    composer.dragLeave(drag('dragleave'))
    expect(composer.ui.dragDepth).toBe(1)
    composer.dragEnter(drag('dragenter', [], ['text/plain']))
    expect(composer.ui.dragDepth).toBe(1)
    const over = drag('dragover')
    composer.dragOver(over)
    expect(over.defaultPrevented).toBe(true)
    composer.drop(drag('drop', [file('n.txt', 'text/plain')]))
    expect(composer.ui.dragDepth).toBe(0)
    await settle()
    expect(posts('/agent/conversations/1/messages').map((r) => r.data)).toEqual([{ content: 'n.txt', content_type: 2, file_id: 1 }])
  })
})

describe('where the composer stands', () => {
  it.each([
    [null, 'none'],
    [{ status: 1 }, 'preview'],
    [{ status: 1, assignee_id: 0 }, 'preview'],
    [{ status: 1, assignee_id: 4 }, 'compose'],
    [{ status: 0 }, 'compose'],
    [{ status: 2, assignee_id: 4 }, 'compose'],
    [{ status: 3, assignee_id: 4 }, 'resolved'],
  ])('%j → %s', (conv, mode) => {
    expect(composerMode(conv)).toBe(mode)
  })
})

describe('the composer from the keyboard', () => {
  async function drawn() {
    await start(1)
    return mount(Composer, {
      global: { provide: { [WORKSPACE as symbol]: ws, [COMPOSER as symbol]: composer }, mocks: { $t: translate } },
      attachTo: document.body,
    })
  }

  it('"Image or file" is a button of the tool row that opens the chooser of a file input kept out of the Tab order', async () => {
    const w = await drawn()
    const button = w.find('[data-tool="upload"]').element as HTMLElement
    const input = w.find('.cmp-file').element as HTMLInputElement
    expect([button.tagName, (button as HTMLButtonElement).type]).toEqual(['BUTTON', 'button'])
    expect(button.contains(input)).toBe(false)
    expect(input.tabIndex).toBe(-1)
    const chooser = vi.spyOn(input, 'click').mockImplementation(() => {})
    button.click()
    expect(chooser).toHaveBeenCalledOnce()
    w.unmount()
  })

  it('the blocked-word dialog takes the focus on "don\'t send", keeps Tab inside, and hands the focus back to the text box', async () => {
    http.on('POST', '/agent/conversations/1/messages', { body: { warning: 'contains: bad' } })
    const w = await drawn()
    const box = w.find('.cmp-box').element as HTMLTextAreaElement
    box.focus()
    ws!.state.composer.text = 'a bad word'
    await composer.send()
    await nextTick()
    await nextTick()
    const cancel = document.querySelector<HTMLElement>('.bw-cancel')!
    expect(document.activeElement).toBe(cancel)
    const tab = () => document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Tab', bubbles: true, cancelable: true }))
    tab()
    expect(document.activeElement).toBe(document.querySelector('.bw-confirm'))
    tab()
    expect(document.activeElement).toBe(cancel)
    cancel.click()
    await nextTick()
    await nextTick()
    expect(document.activeElement).toBe(box)
    w.unmount()
  })
})
