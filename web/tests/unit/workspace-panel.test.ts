// The workspace side panel against a fake REST server: the five reads of an
// opening (all or nothing, and never for the conversation left behind), the
// masked contacts and their reveal, the customer card's edits (stage, tags,
// follow-up, making a customer), labels, the name, the note and blocking.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { createMemoryHistory, createRouter } from 'vue-router'
import type { Conversation } from '@/api/workspace'
import { createWsClient, type WsClient } from '@/api/ws'
import SidePanel from '@/components/workspace/SidePanel.vue'
import { ACTIONS, createActions } from '@/components/workspace/actions'
import { SIDE_PANEL, createSidePanel, labelStyle, tagsToAdd, type SidePanel as Panel } from '@/components/workspace/panel'
import { WORKSPACE, createWorkspace, type Workspace } from '@/components/workspace/state'
import { setLang, translate } from '@/i18n'
import { dialog, toasts } from '@/ui/host'
import { installFakeHttp, type FakeHttp } from './fake-http'
import { settle } from './fake-shell'
import { FakeWebSocket } from './fake-ws'
import { answer } from './page-harness'

let http: FakeHttp
let ws: Workspace | undefined
let panel: Panel
let client: WsClient
let wrapper: VueWrapper | undefined

const customer = { id: 11, name: 'Ann', display_seq: 1011, stage_id: 2, owner_name: 'Bo', tags: [{ id: 1, name: 'VIP' }] }
const conv = (id: number, extra: Partial<Conversation> = {}): Conversation => ({
  id,
  status: 2,
  assignee_id: 7,
  visitor_id: 500 + id,
  visitor_name: `V${id}`,
  visitor_phone: '13912345678',
  visitor_email: 'ann.lee@example.com',
  customer: id === 1 ? customer : null,
  ...extra,
})
const visitor = (id: number) => ({ id, ip_region: `Region ${id}`, browser_key: 'chrome', device_kind: 1, first_seen_at: '2024-05-01T08:00:00Z', referrer: '', first_page_url: `https://x/${id}`, note: `note ${id}`, external_id: '', external_verified: false })
const errors = () => toasts.filter((t) => t.type === 'error').map((t) => t.text)
const posts = (path: string) => http.requests.filter((r) => r.method === 'POST' && r.url === path)
const puts = (path: string) => http.requests.filter((r) => r.method === 'PUT' && r.url === path)

function panelRoutes(id: number): void {
  const vid = 500 + id
  http
    .on('GET', `/agent/conversations/${id}`, { body: conv(id) })
    .on('GET', `/agent/conversations/${id}/messages`, { body: { items: [] } })
    .on('GET', `/agent/visitors/${vid}`, { body: visitor(vid) })
    .on('GET', `/agent/visitors/${vid}/conversations`, { body: { items: Array.from({ length: id + 1 }, (_, i) => ({ id: i })) } })
    .on('GET', `/agent/conversations/${id}/labels`, { body: { items: [{ id: id, name: `L${id}`, color: '#B91C1C' }] } })
    .on('GET', `/agent/visitors/${vid}/tickets`, { body: { items: [{ id: id, display_id: 20000 + id, title: `T${id}`, status: 1 }] } })
}

beforeEach(async () => {
  localStorage.clear()
  localStorage.setItem('token', 'T')
  localStorage.setItem('user_id', '7')
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  toasts.splice(0)
  await setLang('en')
  const { apiClient } = await import('@/api/http')
  http = installFakeHttp(apiClient)
    .on('GET', '/agent/conversations/my', { body: { items: [] } })
    .on('GET', '/agent/conversations/queue', { body: { items: [] } })
    .on('GET', '/agent/labels', { body: { items: [{ id: 1, name: 'L1', color: '#B91C1C' }, { id: 2, name: 'L2', color: '#1E40AF' }] } })
    .on('GET', '/agent/customer-tags', { body: { items: [{ id: 1, name: 'VIP' }, { id: 2, name: '@dup' }, { id: 3, name: 'News' }] } })
    .on('GET', '/agent/customer-stages', { body: { items: [{ id: 1, name: 'Lead' }, { id: 2, name: 'Customer' }] } })
  for (const id of [1, 2]) panelRoutes(id)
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

async function start(open?: number): Promise<void> {
  client = createWsClient()
  ws = createWorkspace({ ws: client })
  panel = createSidePanel(ws)
  ws.mount()
  FakeWebSocket.last.open()
  await settle()
  if (open) await ws.open(conv(open))
  http.requests.splice(0)
}

/** The panel drawn, as WorkspaceView provides it. */
function mountPanel(): VueWrapper {
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:p(.*)*', component: { render: () => null } }] })
  wrapper = mount(SidePanel, {
    global: {
      plugins: [router],
      provide: { [WORKSPACE as symbol]: ws, [SIDE_PANEL as symbol]: panel, [ACTIONS as symbol]: createActions(ws!) },
      mocks: { $t: translate },
    },
  })
  return wrapper
}

const shown = () => ({
  visitor: panel.data.visitor?.id ?? null,
  history: panel.data.historyCount,
  labels: panel.data.labels.map((l) => l.id),
  tickets: panel.data.tickets.map((t) => t.id),
  note: panel.data.note,
})

describe('loading the panel', () => {
  it('an opening fills the panel from the five reads', async () => {
    await start(1)
    expect(shown()).toEqual({ visitor: 501, history: 2, labels: [1], tickets: [1], note: 'note 501' })
    expect(panel.data.allLabels.map((l) => l.id)).toEqual([1, 2])
  })

  it.each(['/agent/visitors/502', '/agent/visitors/502/conversations', '/agent/labels', '/agent/conversations/2/labels', '/agent/visitors/502/tickets'])(
    'when %s fails, nothing of the panel shows — not even the previous visitor',
    async (path) => {
      await start(1)
      http.on('GET', path, { status: 500, body: {} })
      await ws!.open(conv(2))
      expect(shown()).toEqual({ visitor: null, history: 0, labels: [], tickets: [], note: '' })
    },
  )

  it('a slow panel read for A that arrives after B was opened never fills B’s panel', async () => {
    await start()
    const release = http.hold('GET', '/agent/visitors/501')
    const openingA = ws!.open(conv(1))
    await settle()
    await ws!.open(conv(2))
    release({ body: { ...visitor(501), note: 'late A' } })
    await openingA
    await settle()
    expect(shown()).toEqual({ visitor: 502, history: 3, labels: [2], tickets: [2], note: 'note 502' })
  })

  it('a slow read for A never fills B’s panel even when B’s reads fail', async () => {
    await start()
    const release = http.hold('GET', '/agent/visitors/501/tickets')
    const openingA = ws!.open(conv(1))
    await settle()
    http.on('GET', '/agent/visitors/502', { status: 500, body: {} })
    await ws!.open(conv(2))
    release({ body: { items: [{ id: 1, display_id: 20001, title: 'A', status: 0 }] } })
    await openingA
    await settle()
    expect(shown()).toEqual({ visitor: null, history: 0, labels: [], tickets: [], note: '' })
  })

  it('of overlapping reads the newest counts: an older one that fails after it loaded changes nothing', async () => {
    await start(1)
    const releaseOld = http.hold('GET', '/agent/visitors/501')
    const older = panel.reload()
    http.on('GET', '/agent/visitors/501', { body: { ...visitor(501), note: 'newer' } })
    await panel.reload()
    expect([shown().note, panel.data.loaded]).toEqual(['newer', true])
    releaseOld({ status: 500, body: { message: 'late failure' } })
    await older
    expect({ ...shown(), loaded: panel.data.loaded, error: panel.data.loadError, busy: panel.data.busy }).toEqual({
      visitor: 501,
      history: 2,
      labels: [1],
      tickets: [1],
      note: 'newer',
      loaded: true,
      error: '',
      busy: false,
    })
  })

  it('an older read that answers after a newer one failed does not fill the panel', async () => {
    await start(1)
    const releaseOld = http.hold('GET', '/agent/visitors/501/tickets')
    const older = panel.reload()
    http.on('GET', '/agent/visitors/501', { status: 500, body: { message: 'visitor store down' } })
    await panel.reload()
    releaseOld({ body: { items: [] } })
    await older
    expect([shown().visitor, panel.data.loaded, panel.data.loadError]).toEqual([null, false, 'visitor store down'])
  })

  it('the Reload of a failed read is inert while its read runs: a burst of presses sends one read', async () => {
    http.on('GET', '/agent/visitors/501', { status: 500, body: { message: 'visitor store down' } })
    await start()
    wrapper = mountPanel()
    await ws!.open(conv(1))
    await settle()
    const reload = () => wrapper!.find('.sp-load-error button')
    expect(reload().attributes('disabled')).toBeUndefined()
    http.on('GET', '/agent/visitors/501', { body: visitor(501) })
    const release = http.hold('GET', '/agent/visitors/501')
    const reads = () => http.count('GET', '/agent/visitors/501/tickets')
    const before = reads()
    await reload().trigger('click')
    expect(reload().attributes('disabled')).toBeDefined()
    await reload().trigger('click')
    await reload().trigger('click')
    expect(reads()).toBe(before + 1)
    release({ body: visitor(501) })
    await settle()
    expect(wrapper!.find('.sp-load-error').exists()).toBe(false)
    expect(wrapper!.find('.sp-save-note').attributes('disabled')).toBeUndefined()
  })

  it('a ticket status and a to-do count sent as text: the badge of the status, no to-do row for "0"', async () => {
    http.on('GET', '/agent/visitors/501/tickets', { body: { items: [{ id: 1, display_id: 20001, title: 'T1', status: '1' }] } })
    http.on('GET', '/agent/conversations/1', { body: conv(1, { customer: { ...customer, todo_count: '0' } }) })
    await start()
    wrapper = mountPanel()
    await ws!.open(1)
    await settle()
    expect(wrapper!.find('.sp-ticket .badge').text()).toBe('In progress')
    expect(wrapper!.find('.sp-todos').exists()).toBe(false)
    http.on('GET', '/agent/conversations/1', { body: conv(1, { customer: { ...customer, todo_count: '2' } }) })
    await panel.reloadCustomer()
    await settle()
    expect(wrapper!.find('.sp-todos').text()).toBe('2')
  })

  it('an opening clears what was revealed and the typed follow-up', async () => {
    await start(1)
    http.on('POST', '/agent/visitors/501/reveal', { body: { phone: '13912345678', email: 'ann.lee@example.com' } })
    await panel.reveal()
    panel.data.followText = 'half typed'
    await ws!.open(conv(2))
    expect([ws!.state.panel.revealedPhone, ws!.state.panel.revealedEmail, panel.data.followText]).toEqual(['', '', ''])
  })
})

describe('the visitor', () => {
  it('one reveal shows both the phone and the e-mail in full, and their eye links go', async () => {
    await start()
    wrapper = mountPanel()
    await ws!.open(conv(1))
    await settle()
    expect([wrapper.find('.sp-phone').text(), wrapper.find('.sp-email').text()]).toEqual(['139****5678', 'a***@example.com'])
    expect(wrapper.findAll('.sp-reveal')).toHaveLength(2)
    expect(wrapper.find('.sp-region').text()).toBe('Region 501 · Chrome / Desktop')
    http.on('POST', '/agent/visitors/501/reveal', { body: { phone: '13912345678', email: 'ann.lee@example.com' } })
    await wrapper.findAll('.sp-reveal')[1].trigger('click')
    await settle()
    expect([wrapper.find('.sp-phone').text(), wrapper.find('.sp-email').text()]).toEqual(['13912345678', 'ann.lee@example.com'])
    expect(wrapper.findAll('.sp-reveal')).toHaveLength(0)
    // the customer card of conversation 1; conversation 2 has none and offers only "make customer"
    expect(wrapper.find('.sp-cust-name').text()).toBe('Ann')
    expect(wrapper.findAll('.sp-tag-add option').map((o) => o.text())).toEqual(['+ Add tag', 'Possible duplicate', 'News'])
    await ws!.open(conv(2))
    await settle()
    expect(wrapper.find('.sp-customer').findAll('button, select, input').map((e) => e.classes()[1] ?? e.classes()[0])).toEqual(['sp-to-customer'])
  })

  it('a late reveal for A shows nothing in B', async () => {
    await start(1)
    const release = http.hold('POST', '/agent/visitors/501/reveal')
    const run = panel.reveal()
    await ws!.open(conv(2))
    release({ body: { phone: '13912345678', email: 'a@b.c' } })
    await run
    expect([ws!.state.panel.revealedPhone, ws!.state.panel.revealedEmail]).toEqual(['', ''])
  })

  it.each([
    ['cancelled', false, 'x', 0],
    ['empty', true, '', 0],
    ['a new name', true, 'Ann Lee', 1],
  ])('editing the name: %s', async (_, ok, typed, sent) => {
    await start(1)
    http.on('PUT', '/agent/visitors/501', { body: {} })
    const run = panel.editName()
    await answer(ok, typed)
    await run
    expect(puts('/agent/visitors/501').map((r) => r.data)).toEqual(sent ? [{ name: typed }] : [])
    expect(ws!.state.open?.visitor_name).toBe(sent ? typed : 'V1')
  })

  it('saving the note toasts only after it was stored', async () => {
    await start(1)
    panel.data.note = 'Prefers e-mail'
    http.on('PUT', '/agent/visitors/501', { status: 500, body: { message: 'nope' } })
    await panel.saveNote()
    http.on('PUT', '/agent/visitors/501', { body: {} })
    await panel.saveNote()
    expect(puts('/agent/visitors/501').map((r) => r.data)).toEqual([{ note: 'Prefers e-mail' }, { note: 'Prefers e-mail' }])
    expect(toasts.map((t) => [t.type, t.text])).toEqual([
      ['error', 'nope'],
      ['success', 'Note saved'],
    ])
  })

  it.each([
    ['a cancelled reason, confirmed', false, true, [{ reason: '' }]],
    ['a reason, confirmed', true, true, [{ reason: 'spam' }]],
    ['a reason, not confirmed', true, false, []],
  ])('blocking with %s', async (_, reasonOk, confirmed, sent) => {
    await start(1)
    http.on('POST', '/agent/visitors/501/block', { body: {} })
    const run = panel.block()
    await answer(reasonOk, 'spam')
    await answer(confirmed)
    await run
    expect(posts('/agent/visitors/501/block').map((r) => r.data)).toEqual(sent)
    expect(ws!.state.open?.id).toBe(1)
  })
})

describe('the customer card', () => {
  it('a stage change sends the stored record with only the stage changed, then reloads the card', async () => {
    await start(1)
    const stored = { id: 11, name: 'Ann', gender: 2, company: 'Lee Retail', title: 'Owner', stage_id: 2, owner_id: 4, note: 'keep me', custom: { industry: 'Retail' } }
    http
      .on('GET', '/agent/customers/11', { body: stored })
      .on('PUT', '/agent/customers/11', { body: {} })
      .on('GET', '/agent/conversations/1', { body: conv(1, { customer: { ...customer, stage_id: 1 } }) })
    ws!.state.panel.stageChoice = '1'
    await panel.changeStage('1')
    expect(puts('/agent/customers/11').map((r) => r.data)).toEqual([
      { name: 'Ann', gender: 2, company: 'Lee Retail', title: 'Owner', stage_id: 1, owner_id: 4, note: 'keep me', custom: { industry: 'Retail' } },
    ])
    expect(ws!.state.panel.stageChoice).toBe('1')
    await panel.changeStage('')
    expect((puts('/agent/customers/11')[1].data as { stage_id: unknown }).stage_id).toBeNull()
  })

  it('a failed stage change shows the error and the stored stage again', async () => {
    await start(1)
    http.on('GET', '/agent/customers/11', { status: 403, body: { message: 'not yours' } })
    ws!.state.panel.stageChoice = '1'
    await panel.changeStage('1')
    expect(errors()).toEqual(['not yours'])
    expect(ws!.state.panel.stageChoice).toBe('2')
    expect(puts('/agent/customers/11')).toEqual([])
  })

  it('the tag select offers only tags the customer does not carry; a tag is added and the card reloaded', async () => {
    expect(tagsToAdd([{ id: 1 }, { id: 2 }, { id: 3 }], [{ id: 2 }]).map((t) => t.id)).toEqual([1, 3])
    expect(tagsToAdd([{ id: 1 }], null).map((t) => t.id)).toEqual([1])
    await start(1)
    http.on('POST', '/agent/customers/11/tags', { body: {} })
    panel.data.tagChoice = '3'
    await panel.addTag('')
    expect(posts('/agent/customers/11/tags')).toEqual([])
    await panel.addTag('3')
    expect(posts('/agent/customers/11/tags').map((r) => r.data)).toEqual([{ tag_id: 3 }])
    expect(panel.data.tagChoice).toBe('')
    expect(http.count('GET', '/agent/conversations/1')).toBe(1)
  })

  it.each([
    ['blanks only', '   ', []],
    ['text', '  called back  ', [{ kind: 5, content: 'called back' }]],
  ])('a follow-up of %s', async (_, typed, sent) => {
    await start(1)
    http.on('POST', '/agent/customers/11/follows', { body: {} })
    panel.data.followText = typed
    await panel.addFollow()
    expect(posts('/agent/customers/11/follows').map((r) => r.data)).toEqual(sent)
    expect(panel.data.followText).toBe(sent.length ? '' : typed)
  })

  it('making a customer of the visitor shows the new card', async () => {
    await start(2)
    expect(ws!.state.panel.customer).toBeNull()
    http
      .on('POST', '/agent/visitors/502/to-customer', { body: { customer_id: 12 } })
      .on('GET', '/agent/conversations/2', { body: conv(2, { customer: { id: 12, name: '', display_seq: 1012 } }) })
    await panel.toCustomer()
    expect(ws!.state.panel.customer).toMatchObject({ id: 12 })
  })
})

describe('labels', () => {
  it('adding a label already set sends it again; a failed add keeps the picker open and says nothing', async () => {
    await start(1)
    ws!.state.panel.labelPicker = true
    http.on('POST', '/agent/conversations/1/labels', { status: 500, body: { message: 'x' } })
    await panel.addLabel({ id: 1, name: 'L1', color: '#B91C1C' })
    expect([ws!.state.panel.labelPicker, errors()]).toEqual([true, []])
    http
      .on('POST', '/agent/conversations/1/labels', { body: {} })
      .on('GET', '/agent/conversations/1/labels', { body: { items: [{ id: 1, name: 'L1', color: '#B91C1C' }, { id: 2, name: 'L2', color: '#1E40AF' }] } })
    await panel.addLabel({ id: 1, name: 'L1', color: '#B91C1C' })
    expect(posts('/agent/conversations/1/labels').map((r) => r.data)).toEqual([{ label_id: 1 }, { label_id: 1 }])
    expect(ws!.state.panel.labelPicker).toBe(false)
    expect(panel.data.labels.map((l) => l.id)).toEqual([1, 2])
  })

  it('removing a label takes it off; a failure leaves it', async () => {
    await start(1)
    http.on('DELETE', '/agent/conversations/1/labels/1', { status: 500, body: {} })
    await panel.removeLabel(panel.data.labels[0])
    expect(panel.data.labels.map((l) => l.id)).toEqual([1])
    http.on('DELETE', '/agent/conversations/1/labels/1', { body: {} })
    await panel.removeLabel(panel.data.labels[0])
    expect(panel.data.labels).toEqual([])
    expect(errors()).toEqual([])
  })

  it.each([
    ['#B91C1C', { color: '#B91C1C', background: '#B91C1C22' }],
    ['red', {}],
    [undefined, {}],
  ])('label colour %j', (color, style) => {
    expect(labelStyle(color)).toEqual(style)
  })
})
