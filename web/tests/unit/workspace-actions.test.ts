// The workspace's conversation header and its actions against a fake REST
// server: which buttons each state shows, the dialogs' rules (transfer,
// group transfer, assign, group members, ticket), and answers that come
// back after the agent opened another conversation.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import type { Conversation, Message } from '@/api/workspace'
import { createWsClient, type WsClient } from '@/api/ws'
import ConvHeader from '@/components/workspace/ConvHeader.vue'
import ConvList from '@/components/workspace/ConvList.vue'
import {
  ACTIONS,
  agentChoiceLabel,
  availabilityOf,
  createActions,
  groupChoiceLabel,
  headerActions,
  primaryAction,
  ticketTitleFrom,
  type Actions,
} from '@/components/workspace/actions'
import { WORKSPACE, createWorkspace, type Workspace } from '@/components/workspace/state'
import { setLang, translate } from '@/i18n'
import { dialog, toasts } from '@/ui/host'
import { installFakeHttp, type FakeHttp } from './fake-http'
import { settle } from './fake-shell'
import { FakeWebSocket } from './fake-ws'
import { answer } from './page-harness'

let http: FakeHttp
let ws: Workspace | undefined
let actions: Actions
let client: WsClient
let wrapper: VueWrapper | undefined
let panelReloads = 0

const ME = 7
const row = (id: number, extra: Partial<Conversation> = {}): Conversation => ({ id, status: 2, assignee_id: ME, visitor_name: `V${id}`, ...extra })
const message = (id: number, conversation_id: number, extra: Partial<Message> = {}): Message => ({
  id,
  conversation_id,
  sender_kind: 0,
  content: `m${id}`,
  content_type: 0,
  created_at: new Date().toISOString(),
  ...extra,
})
const posts = (path: string) => http.requests.filter((r) => r.method === 'POST' && r.url === path)
const gets = (path: string) => http.requests.filter((r) => r.method === 'GET' && r.url === path)
const errors = () => toasts.filter((t) => t.type === 'error').map((t) => t.text)
const successes = () => toasts.filter((t) => t.type === 'success').map((t) => t.text)

beforeEach(async () => {
  localStorage.clear()
  sessionStorage.clear()
  localStorage.setItem('token', 'T')
  localStorage.setItem('user_id', String(ME))
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  toasts.splice(0)
  panelReloads = 0
  await setLang('en')
  const { apiClient } = await import('@/api/http')
  http = installFakeHttp(apiClient)
    .on('GET', '/agent/conversations/my', { body: { items: [row(1), row(2)] } })
    .on('GET', '/agent/conversations/queue', { body: { items: [] } })
    .on('GET', '/auth/me', { body: { work_lang: 'en' } })
    .on('GET', '/agent/agents', {
      body: {
        items: [
          { id: 1, name: 'Ada', role: 1 },
          { id: ME, name: 'Me', role: 2 },
          { id: 9, name: 'Bo', role: 2 },
        ],
      },
    })
  for (const id of [1, 2, 3]) {
    http.on('GET', `/agent/conversations/${id}`, { body: row(id, { display_id: 1000 + id }) })
    http.on('GET', `/agent/conversations/${id}/messages`, { body: { items: [message(id * 10, id)] } })
  }
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  ws?.unmount()
  ws = undefined
  client?.disconnect()
  dialog.value?.answer(false)
  vi.unstubAllGlobals()
})

async function start(open?: Conversation, o: { admin?: boolean } = {}): Promise<void> {
  if (o.admin) localStorage.setItem('role', '1')
  client = createWsClient()
  ws = createWorkspace({ ws: client })
  actions = createActions(ws, { reloadPanel: () => void panelReloads++ })
  ws.mount()
  FakeWebSocket.last.open()
  await settle()
  if (open) {
    http.on('GET', `/agent/conversations/${open.id}`, { body: open })
    await ws.open(open)
  }
  http.requests.splice(0)
}

describe('the buttons of each state', () => {
  const plain = { isAdmin: false, isLeader: false }
  const admin = { isAdmin: true, isLeader: false }
  const leader = { isAdmin: false, isLeader: true }
  it.each([
    ['with the AI', { status: 0 }, plain, ['transfer', 'resolve', 'takeover'], 'takeover'],
    ['queued without an assignee, plain agent (preview)', { status: 1 }, plain, ['claim'], 'claim'],
    ['queued, assignee 0 (preview)', { status: 1, assignee_id: 0 }, plain, ['claim'], 'claim'],
    ['queued without an assignee, administrator', { status: 1, assignee_id: null }, admin, ['claim', 'assign'], 'claim'],
    ['queued without an assignee, leader', { status: 1, assignee_id: '' }, leader, ['claim', 'assign'], 'claim'],
    ['queued with an assignee', { status: 1, assignee_id: 9 }, plain, ['transfer', 'requeue', 'ticket', 'resolve'], 'resolve'],
    ['queued with an assignee, administrator', { status: 1, assignee_id: 9 }, admin, ['transfer', 'requeue', 'ticket', 'resolve'], 'resolve'],
    ['own', { status: 2, assignee_id: ME }, plain, ['transfer', 'requeue', 'ticket', 'resolve'], 'resolve'],
    ["someone else's", { status: 2, assignee_id: 9 }, plain, ['transfer', 'requeue', 'ticket', 'resolve'], 'resolve'],
    ['resolved', { status: 3, assignee_id: ME }, admin, ['reopen'], 'reopen'],
    ['resolved, no assignee', { status: 3 }, leader, ['reopen'], 'reopen'],
  ] as const)('%s', (_, conv, who, buttons, primary) => {
    const list = headerActions(conv, who)
    expect(list).toEqual(buttons)
    expect(primaryAction(list)).toBe(primary)
  })

  it('no conversation, no buttons', () => {
    expect(headerActions(null, { isAdmin: true, isLeader: true })).toEqual([])
  })

  // what the header draws: buttons in order, the primary one, the preview bar, "retranslate all"
  it.each([
    ['preview mode, plain agent', row(4, { status: 1, assignee_id: null }), false, false, ['claim'], true, false],
    ['preview mode, administrator', row(4, { status: 1, assignee_id: null }), true, true, ['claim', 'assign'], true, false],
    ['own, translating', row(4, { visitor_lang: 'ja' }), false, true, ['transfer', 'requeue', 'ticket', 'resolve'], false, true],
    ['with the AI', row(4, { status: 0, assignee_id: null }), false, false, ['transfer', 'resolve', 'takeover'], false, false],
  ])('the header, %s', async (_, conv, isAdmin, translating, buttons, previewBar, retranslate) => {
    await start(undefined, { admin: isAdmin })
    ws!.state.translation.translateOn = translating
    http.on('GET', '/agent/conversations/4', { body: conv })
    http.on('GET', '/agent/conversations/4/messages', { body: { items: [] } })
    await ws!.open(conv)
    wrapper = mount(ConvHeader, {
      global: { provide: { [WORKSPACE as symbol]: ws, [ACTIONS as symbol]: actions }, mocks: { $t: translate } },
    })
    await settle()
    expect(wrapper.findAll('.hd-actions button').map((b) => b.attributes('data-action'))).toEqual(buttons)
    expect(wrapper.find('.hd-actions .primary').attributes('data-action')).toBe(buttons.includes('claim') ? 'claim' : buttons.at(-1))
    expect(wrapper.find('.preview-mode').exists()).toBe(previewBar)
    expect(wrapper.find('.tr-all').exists()).toBe(retranslate)
  })

  it('the header shows the page the visitor is viewing when nothing is translated', async () => {
    await start(row(1, { visitor_page: 'https://shop.example/cart' }))
    wrapper = mount(ConvHeader, {
      global: { provide: { [WORKSPACE as symbol]: ws, [ACTIONS as symbol]: actions }, mocks: { $t: translate } },
    })
    expect(wrapper.find('.hd-page').text()).toBe('Viewing: https://shop.example/cart')
  })
})

describe('labels of the dialogs', () => {
  it.each([
    [{ name: 'Ada', role: 1 }, 'Ada (admin)'],
    [{ name: 'Bo', role: 2 }, 'Bo'],
    [{ name: 'Cy' }, 'Cy'],
  ])('agent %j → %j', (a, text) => {
    expect(agentChoiceLabel(a)).toBe(text)
  })

  it('a group reads its online members in full-width parentheses', () => {
    expect(groupChoiceLabel({ id: 1, name: 'Sales', online_count: 0, member_count: 5 })).toBe('Sales (0 of 5 online)')
  })

  it.each([
    [0, '#22c55e', 'top.online'],
    [1, '#f59e0b', 'top.busy'],
    [2, '#94a3b8', 'top.offline'],
    [7, '#94a3b8', 'top.offline'],
    [undefined, '#94a3b8', 'top.offline'],
  ])('availability %j → %s %s', (code, color, key) => {
    expect(availabilityOf(code)).toEqual({ color, key })
  })

  it.each([
    ['no visitor message', [{ sender_kind: 1, _sys: false, content: 'hello' }], ''],
    ['the newest visitor message', [{ sender_kind: 0, _sys: false, content: 'first' }, { sender_kind: 1, _sys: false, content: 'x' }, { sender_kind: 0, _sys: false, content: 'second' }], 'second'],
    ['cut at 50 characters', [{ sender_kind: 0, _sys: false, content: '字'.repeat(60) }], '字'.repeat(50)],
    ['a system notice is no visitor message', [{ sender_kind: 0, _sys: false, content: 'real' }, { sender_kind: 0, _sys: true, content: 'notice' }], 'real'],
  ])('ticket title: %s', (_, messages, title) => {
    expect(ticketTitleFrom(messages)).toBe(title)
  })
})

describe('actions', () => {
  it('resolve closes the conversation and refreshes the list and counters; a failure changes nothing', async () => {
    await start(row(1))
    http.on('POST', '/agent/conversations/1/resolve', { status: 409, body: { message: 'already resolved' } })
    await actions.resolve()
    expect(errors()).toEqual(['already resolved'])
    expect(ws!.state.open?.id).toBe(1)
    http.on('POST', '/agent/conversations/1/resolve', { body: {} })
    await actions.resolve()
    await settle()
    expect(ws!.state.open).toBeNull()
    expect(gets('/agent/conversations/my').length).toBeGreaterThanOrEqual(2)
    expect(gets('/agent/conversations/queue').length).toBeGreaterThanOrEqual(1)
  })

  it('reopen makes the answer the open conversation and reloads the thread', async () => {
    await start(row(1, { status: 3 }))
    http.on('POST', '/agent/conversations/1/reopen', { body: row(1, { status: 2, visitor_name: 'Reopened' }) })
    await actions.reopen()
    await settle()
    expect(ws!.state.open).toMatchObject({ id: 1, status: 2, visitor_name: 'Reopened' })
    expect(gets('/agent/conversations/1/messages')).toHaveLength(1)
  })

  it.each([
    ['a reason', 'He asked for billing', true, 'He asked for billing'],
    ['cancelled', 'ignored', false, ''],
  ])('requeue with %s sends the note %j and closes the conversation', async (_, typed, ok, note) => {
    await start(row(1))
    http.on('POST', '/agent/conversations/1/requeue', { body: {} })
    const run = actions.requeue()
    await answer(ok, typed)
    await run
    expect(posts('/agent/conversations/1/requeue').map((r) => r.data)).toEqual([{ note }])
    expect(ws!.state.open).toBeNull()
  })

  it('transfer: the select leaves out the user; with no agent chosen nothing is sent and the dialog stays', async () => {
    await start(row(1))
    actions.openTransfer()
    expect(ws!.state.dialogs.transfer).toBe(true)
    expect(actions.transferAgents().map((a) => a.id)).toEqual([1, 9])
    await actions.confirmTransfer()
    expect(http.requests.filter((r) => r.method === 'POST')).toEqual([])
    expect(ws!.state.dialogs.transfer).toBe(true)

    http.on('POST', '/agent/conversations/1/transfer', { body: {} })
    actions.state.agentId = '9'
    actions.state.note = 'VIP'
    await actions.confirmTransfer()
    await settle()
    expect(posts('/agent/conversations/1/transfer').map((r) => r.data)).toEqual([{ to: 9, note: 'VIP' }])
    expect([ws!.state.dialogs.transfer, ws!.state.open]).toEqual([false, null])
    // the counters are not refreshed after a transfer to an agent
    expect(gets('/agent/conversations/queue')).toEqual([])
  })

  it.each([
    [true, ['Moved. Nobody in that group is online, so the conversation waits in their queue.']],
    [false, []],
  ])('group transfer with no_agent_online %s', async (nobody, toastsShown) => {
    await start(row(1))
    http
      .on('GET', '/agent/groups', { body: { items: [{ id: 3, name: 'Sales', online_count: 0, member_count: 5 }] } })
      .on('POST', '/agent/conversations/1/transfer-group', { body: { no_agent_online: nobody } })
    actions.openTransfer()
    actions.showGroupTab()
    await settle()
    expect(actions.state.groups.map((g) => g.id)).toEqual([3])
    actions.state.groupId = '3'
    expect(actions.chosenGroup()?.online_count).toBe(0)
    await actions.moveToGroup()
    await settle()
    expect(posts('/agent/conversations/1/transfer-group').map((r) => r.data)).toEqual([{ group_id: 3 }])
    expect(successes()).toEqual(toastsShown)
    expect([ws!.state.dialogs.transfer, actions.state.transferTab, ws!.state.open]).toEqual([false, 'agent', null])
  })

  it('statuses, counts and availabilities sent as text are read as numbers: reopen, take-over, groups, members', async () => {
    const text = (v: number) => String(v) as unknown as number
    await start(row(1, { status: 3 }))
    http.on('POST', '/agent/conversations/1/reopen', { body: row(1, { status: text(2) }) })
    await actions.reopen()
    expect(ws!.state.open?.status).toBe(2)
    ws!.state.open = { ...ws!.state.open!, status: 0 }
    http.on('POST', '/agent/conversations/1/takeover', { body: { status: '2', assignee_id: String(ME) } })
    await actions.takeover()
    expect(ws!.state.open?.status).toBe(2)
    http.on('GET', '/agent/groups', { body: { items: [{ id: 3, name: 'Sales', online_count: '0', member_count: '5' }] } })
    actions.showGroupTab()
    await settle()
    expect(actions.state.groups).toMatchObject([{ online_count: 0, member_count: 5 }])
    http.on('GET', '/agent/group/members', { body: { items: [{ id: 9, name: 'Bo', availability: '1' }] } })
    await actions.openGroupMembers()
    expect(actions.state.members.map((m) => availabilityOf(m.availability).key)).toEqual(['top.busy'])
  })

  it('a failed group load leaves the groups shown', async () => {
    await start(row(1))
    http.on('GET', '/agent/groups', { body: { items: [{ id: 3, name: 'Sales', online_count: 1, member_count: 2 }] } })
    actions.showGroupTab()
    await settle()
    http.on('GET', '/agent/groups', { status: 500, body: {} })
    actions.showGroupTab()
    await settle()
    expect(actions.state.groups.map((g) => g.name)).toEqual(['Sales'])
  })

  it.each([
    ['an administrator', true, '/agent/conversations/4/assign', [1, ME, 9], 0],
    ['a leader', false, '/agent/conversations/4/leader-assign', [ME, 9], 1],
  ])('assign by %s lists the right agents and uses its call; the conversation stays open', async (_, isAdmin, path, candidates, memberReads) => {
    const preview = row(4, { status: 1, assignee_id: null })
    http
      .on('GET', '/agent/group/members', { body: { items: [{ id: ME, name: 'Me' }, { id: 9, name: 'Bo' }] } })
      .on('GET', '/agent/conversations/4/messages', { body: { items: [] } })
      .on('POST', path, { body: {} })
    await start(preview, { admin: isAdmin })
    await actions.openAssign()
    expect(gets('/agent/group/members')).toHaveLength(memberReads)
    expect(actions.state.candidates.map((c) => c.id)).toEqual(candidates)
    expect(ws!.state.dialogs.assign).toBe(true)
    actions.state.agentId = '9'
    await actions.confirmAssign()
    await settle()
    expect(posts(path).map((r) => r.data)).toEqual([{ to: 9 }])
    expect(ws!.state.dialogs.assign).toBe(false)
    expect(ws!.state.open).toMatchObject({ id: 4, status: 1 })
  })

  it.each([
    [true, 1],
    [false, 0],
  ])('the "My group" link for a leader %s', async (leader, links) => {
    http.on('GET', '/auth/me', { body: { work_lang: 'en', is_leader: leader } })
    await start()
    wrapper = mount(ConvList, { global: { provide: { [WORKSPACE as symbol]: ws }, mocks: { $t: translate } } })
    await settle()
    expect(wrapper.findAll('.ws-my-group')).toHaveLength(links)
    if (!leader) return
    await wrapper.find('.ws-my-group').trigger('click')
    expect(wrapper.emitted('myGroup')).toHaveLength(1)
  })

  it('the group view lists the members of the leader’s group', async () => {
    http.on('GET', '/agent/group/members', { body: { items: [{ id: 9, name: 'Bo', display_name: 'Bobby', is_leader: true, availability: 1 }] } })
    await start()
    await actions.openGroupMembers()
    expect([ws!.state.dialogs.groupMembers, actions.state.members.map((m) => m.display_name)]).toEqual([true, ['Bobby']])
  })

  it('a leader whose members cannot be read gets an error and no dialog; so does the group view', async () => {
    http.on('GET', '/agent/group/members', { status: 500, body: { message: 'down' } })
    await start(row(4, { status: 1, assignee_id: null }))
    await actions.openAssign()
    await actions.openGroupMembers()
    expect(errors()).toEqual(['down', 'down'])
    expect([ws!.state.dialogs.assign, ws!.state.dialogs.groupMembers]).toEqual([false, false])
  })

  it('the ticket dialog: title from the newest visitor message, kept priority; an empty title sends nothing', async () => {
    await start(row(1))
    ws!.appendMessage(message(11, 1, { content: 'My parcel is broken' }))
    ws!.appendMessage(message(12, 1, { sender_kind: 1, content: 'Sorry!' }))
    actions.state.ticket.priority = 3
    actions.openTicket()
    expect(actions.state.ticket).toMatchObject({ title: 'My parcel is broken', description: '', priority: 3, withFiles: true })
    actions.state.ticket.title = '   '
    await actions.createTicket()
    expect(errors()).toEqual(['Enter a title'])
    expect(posts('/agent/tickets')).toEqual([])

    http.on('POST', '/agent/tickets', { body: { id: 1 } })
    actions.state.ticket.title = ' Broken parcel '
    actions.state.ticket.withFiles = false
    await actions.createTicket()
    await settle()
    expect(posts('/agent/tickets').map((r) => r.data)).toEqual([
      { title: ' Broken parcel ', description: '', priority: 3, conversation_id: 1, with_files: false },
    ])
    expect(ws!.state.dialogs.ticket).toBe(false)
    expect(gets('/agent/conversations/1/messages')).toHaveLength(1)
    expect(panelReloads).toBe(1)
  })

  it('a conversation without visitor messages opens the ticket dialog with an empty title', async () => {
    http.on('GET', '/agent/conversations/2/messages', { body: { items: [message(20, 2, { sender_kind: 2 })] } })
    await start(row(2))
    actions.openTicket()
    expect(actions.state.ticket.title).toBe('')
  })
})

describe('an answer for a conversation the agent has left', () => {
  // the action, how it is started, what it posts
  const cases: [string, string, (a: Actions) => Promise<void>][] = [
    ['resolve', '/agent/conversations/1/resolve', (a) => a.resolve()],
    ['requeue', '/agent/conversations/1/requeue', async (a) => {
      const run = a.requeue()
      await answer(false)
      await run
    }],
    ['transfer', '/agent/conversations/1/transfer', async (a) => {
      a.openTransfer()
      a.state.agentId = '9'
      await a.confirmTransfer()
    }],
    ['group transfer', '/agent/conversations/1/transfer-group', async (a) => {
      a.openTransfer()
      a.state.groups = [{ id: 3, name: 'Sales', online_count: 1, member_count: 1 }]
      a.state.groupId = '3'
      await a.moveToGroup()
    }],
    ['reopen', '/agent/conversations/1/reopen', (a) => a.reopen()],
    ['ticket', '/agent/tickets', async (a) => {
      a.openTicket()
      a.state.ticket.title = 'T'
      await a.createTicket()
    }],
  ]

  it.each(cases)('%s: never closes, reloads or changes the conversation now open', async (name, path, run) => {
    await start(row(1, { status: name === 'reopen' ? 3 : 2 }))
    const release = http.hold('POST', path)
    const running = run(actions)
    await settle()
    await ws!.open(row(2))
    const thread = ws!.state.thread.messages.map((m) => m.id)
    http.requests.splice(0)
    release({ body: name === 'reopen' ? row(1, { status: 2, visitor_name: 'late' }) : {} })
    await running
    await settle()
    expect(ws!.state.open).toMatchObject({ id: 2, visitor_name: 'V2' })
    expect(ws!.state.thread.messages.map((m) => m.id)).toEqual(thread)
    expect(gets('/agent/conversations/2/messages')).toEqual([])
    expect(panelReloads).toBe(0)
  })

  it('the dialogs of the conversation left close when another one opens; their inputs stay', async () => {
    await start(row(1))
    actions.openTransfer()
    actions.state.note = 'kept'
    await ws!.open(row(2))
    expect(ws!.state.dialogs.transfer).toBe(false)
    actions.openTransfer()
    expect([ws!.state.dialogs.transfer, actions.state.note, actions.state.target?.id]).toEqual([true, 'kept', 2])
  })

  it('a second click while an action is on its way sends nothing more', async () => {
    await start(row(1))
    const release = http.hold('POST', '/agent/conversations/1/resolve')
    const first = actions.resolve()
    await settle()
    expect(actions.busy('resolve')).toBe(true)
    await actions.resolve()
    release({ body: {} })
    await first
    expect(posts('/agent/conversations/1/resolve')).toHaveLength(1)
  })
})
