// The team settings page against a fake REST server, and its small rules.
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { apiClient } from '@/api/http'
import { setLang, translate } from '@/i18n'
import { dialog, dialogValue, toasts } from '@/ui/host'
import TeamView from '@/views/merchant/TeamView.vue'
import { labelTagStyle, memberToggle, membersToSave } from '@/views/merchant/team'
import { installFakeHttp, type FakeHttp } from './fake-http'
import { settle } from './fake-shell'

let http: FakeHttp
let wrapper: VueWrapper | undefined

const GROUPS = [
  { id: 1, name: 'Pre-sales', member_count: 1, leader_names: 'Alex', channel_count: 1 },
  { id: 2, name: 'After-sales', member_count: 0, leader_names: '', channel_count: 0 },
]
const AGENTS = [
  { id: 1, name: 'Ada', group_id: null },
  { id: 2, name: 'Alex', group_id: 1 },
  { id: 3, name: 'Nora', group_id: 2 },
]

async function open() {
  http = installFakeHttp(apiClient)
    .on('GET', '/admin/labels', { body: { items: [{ id: 1, name: 'VIP', color: '#B91C1C' }] } })
    .on('GET', '/admin/public-canned', { body: { items: [] } })
    .on('GET', '/agent/ticket-categories', { body: { items: [{ id: 1, name: 'Billing' }] } })
    .on('GET', '/admin/blacklist', { body: { items: [{ id: 901, display_seq: 31, name: '', blocked_reason: null }] } })
    .on('GET', '/admin/groups', { body: { items: GROUPS } })
  wrapper = mount(TeamView, { global: { mocks: { $t: translate } }, attachTo: document.body })
  await settle()
}

const $ = <T extends Element = HTMLElement>(sel: string) => document.querySelector<T>(sel)!
const type = (sel: string, value: string) => {
  const el = $<HTMLInputElement>(sel)
  el.value = value
  el.dispatchEvent(new Event('input'))
}
const tab = async (id: string) => {
  $(`.tm-tab[data-tab="${id}"]`).click()
  await settle()
}
const act = async (id: number, name: string) => {
  $(`.tm-row[data-id="${id}"] [data-act="${name}"]`).click()
  await settle()
}
const sent = (method: string, path: string) => http.requests.filter((r) => r.method === method && r.url === path).map((r) => r.data)
const answerPrompt = async (value: string) => {
  dialogValue.value = value
  dialog.value!.answer(true)
  await settle()
}

beforeAll(() => setLang('en'))
beforeEach(() => toasts.splice(0))
afterEach(() => {
  dialog.value?.answer(false)
  wrapper?.unmount()
  wrapper = undefined
  document.body.innerHTML = ''
})

describe('rules', () => {
  const m = (members: number[], leaders: number[]) => ({ members: new Set(members), leaders: new Set(leaders) })
  it.each([
    ['check a member', m([], []), 5, 'member', true, [[5], []]],
    ['uncheck a leading member: the lead goes too', m([5, 6], [5]), 5, 'member', false, [[6], []]],
    ['lead a member', m([5], []), 5, 'leader', true, [[5], [5]]],
    ['lead a non-member: refused', m([], []), 5, 'leader', true, [[], []]],
    ['unlead', m([5], [5]), 5, 'leader', false, [[5], []]],
  ] as const)('%s', (_what, start, id, kind, on, [members, leaders]) => {
    const next = memberToggle(start, id, kind, on)
    expect([[...next.members], [...next.leaders]]).toEqual([members, leaders])
  })

  it('save sends only the members and leaders among the agents shown, in their order', () => {
    expect(membersToSave(AGENTS, new Set([3, 1, 99]), new Set([3, 99, 2]))).toEqual({ member_ids: [1, 3], leader_ids: [3] })
  })

  it.each([
    ['#1E40AF', { color: '#1E40AF', background: '#1E40AF22' }],
    ['red', {}],
    ['#123;background:url(x)', {}],
    [null, {}],
  ])('label colour %j → %j', (color, style) => {
    expect(labelTagStyle(color)).toEqual(style)
  })
})

describe('labels and categories', () => {
  it('a blank name sends nothing; a name is trimmed, sent with the colour and cleared', async () => {
    await open()
    expect($('.tm-row[data-id="1"] .tag').getAttribute('style')).toContain('background')
    type('.tm-name', '   ')
    $('.tm-add').click()
    await settle()
    expect(sent('POST', '/admin/labels')).toEqual([])
    http.on('POST', '/admin/labels', { body: {} })
    type('.tm-name', '  Urgent ')
    $('.tm-add').click()
    await settle()
    expect(sent('POST', '/admin/labels')).toEqual([{ name: 'Urgent', color: '#1E40AF' }])
    expect($<HTMLInputElement>('.tm-name').value).toBe('')
    expect(http.count('GET', '/admin/labels')).toBe(2)
  })

  it('a refused add keeps the name typed and the list as it was', async () => {
    await open()
    http.on('POST', '/admin/labels', { status: 400, body: { message: 'This name is already in use.' } })
    type('.tm-name', 'VIP')
    $('.tm-add').click()
    await settle()
    expect(toasts.map((t) => t.text)).toEqual(['This name is already in use.'])
    expect($<HTMLInputElement>('.tm-name').value).toBe('VIP')
    expect(http.count('GET', '/admin/labels')).toBe(1)
  })

  it('renaming a label to its own name still sends it, with its colour', async () => {
    await open()
    http.on('PUT', '/admin/labels/1', { body: {} })
    await act(1, 'rename')
    await answerPrompt('VIP')
    expect(sent('PUT', '/admin/labels/1')).toEqual([{ name: 'VIP', color: '#B91C1C' }])
  })

  it('switching tabs clears the shared name; categories add without a colour; delete asks in the danger style', async () => {
    await open()
    type('.tm-name', 'half typed')
    await tab('cats')
    expect($<HTMLInputElement>('.tm-name').value).toBe('')
    http.on('POST', '/agent/ticket-categories', { body: {} })
    type('.tm-name', 'Shipping')
    $('.tm-add').click()
    await settle()
    expect(sent('POST', '/agent/ticket-categories')).toEqual([{ name: 'Shipping' }])
    await act(1, 'delete')
    expect(dialog.value!.request.danger).toBe(true)
    expect(dialog.value!.request.message).toBe('Delete the category "Billing"? Tickets are kept but lose their category.')
  })
})

describe('shared replies and blocklist', () => {
  it('a blank title is refused in the page and keeps the dialog; a full reply is posted as typed', async () => {
    await open()
    await tab('canned')
    $('.tm-add').click()
    await flushPromises()
    type('#tm-reply-title', '   ')
    type('#tm-reply-content', 'Hello')
    $('.tm-reply-save').click()
    await settle()
    expect(toasts.map((t) => [t.type, t.text])).toEqual([['error', 'Title and content are required']])
    expect(document.querySelector('[data-modal="reply-form"]')).not.toBeNull()
    expect(sent('POST', '/admin/public-canned')).toEqual([])
    http.on('POST', '/admin/public-canned', { body: {} })
    type('#tm-reply-title', ' Hi ')
    $('.tm-reply-save').click()
    await settle()
    expect(sent('POST', '/admin/public-canned')).toEqual([{ title: ' Hi ', content: 'Hello' }])
    expect(document.querySelector('[data-modal="reply-form"]')).toBeNull()
  })

  it('the blocklist shows "-" for missing texts and unblocks at once', async () => {
    await open()
    await tab('blacklist')
    expect([...$('.tm-row[data-id="901"]').querySelectorAll('td')].slice(0, 5).map((td) => td.textContent)).toEqual(['#31', '-', '-', '-', '-'])
    http.on('POST', '/agent/visitors/901/unblock', { body: {} })
    http.on('GET', '/admin/blacklist', { body: { items: [] } })
    await act(901, 'unblock')
    expect(http.count('POST', '/agent/visitors/901/unblock')).toBe(1)
    expect($('.empty-row').textContent!.trim()).toBe('The blocklist is empty')
  })
})

describe('groups', () => {
  it('create posts the name as typed; renaming to the same name sends nothing', async () => {
    await open()
    await tab('groups')
    http.on('POST', '/admin/groups', { body: {} })
    type('.tm-group-name', ' X ')
    const box = $('.tm-group-name')
    box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }))
    box.dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter' }))
    await settle()
    expect(sent('POST', '/admin/groups')).toEqual([{ name: ' X ' }])
    expect($<HTMLInputElement>('.tm-group-name').value).toBe('')
    await act(1, 'rename')
    await answerPrompt('Pre-sales')
    expect(http.count('PUT', '/admin/groups/1')).toBe(0)
  })

  it('members: other groups locked, leads only on members, save sends what was checked', async () => {
    await open()
    await tab('groups')
    http.on('GET', '/admin/groups/1/members', { body: { agents: AGENTS, members: [{ id: 2, is_leader: true }] } })
    http.on('PUT', '/admin/groups/1/members', { body: {} })
    await act(1, 'members')
    const row = (id: number) => $(`.gm-row[data-id="${id}"]`)
    const box = (id: number, cls: string) => row(id).querySelector<HTMLInputElement>(cls)!
    expect(row(3).textContent).toContain('(already in another group)')
    expect(box(3, '.gm-join').disabled).toBe(true)
    expect(box(1, '.gm-lead').disabled).toBe(true)
    expect([box(2, '.gm-join').checked, box(2, '.gm-lead').checked]).toEqual([true, true])
    box(2, '.gm-join').click()
    await flushPromises()
    expect([box(2, '.gm-join').checked, box(2, '.gm-lead').checked, box(2, '.gm-lead').disabled]).toEqual([false, false, true])
    box(1, '.gm-join').click()
    await flushPromises()
    box(1, '.gm-lead').click()
    await flushPromises()
    $('.gm-save').click()
    await settle()
    expect(sent('PUT', '/admin/groups/1/members')).toEqual([{ member_ids: [1], leader_ids: [1] }])
    expect(document.querySelector('[data-modal="group-members"]')).toBeNull()
  })

  it('members: the focus waits on the dialog while they are read, then starts on the first box', async () => {
    await open()
    await tab('groups')
    const release = http.hold('GET', '/admin/groups/1/members')
    await act(1, 'members')
    const dialog = $('[data-modal="group-members"]')
    expect(document.activeElement).toBe(dialog)
    release({ body: { agents: AGENTS, members: [] } })
    await settle()
    expect(document.activeElement).toBe(dialog.querySelector('.gm-join:not(:disabled)'))
  })

  it('members: a late answer for the group left behind never shows; a failed read cannot be saved', async () => {
    await open()
    await tab('groups')
    const late = http.hold('GET', '/admin/groups/1/members')
    await act(1, 'members')
    $('[data-modal="group-members"] .m-close').click()
    await flushPromises()
    http.on('GET', '/admin/groups/2/members', { status: 500, body: { message: 'Members unavailable' } })
    await act(2, 'members')
    late({ status: 200, body: { agents: AGENTS, members: [{ id: 2, is_leader: true }] } })
    await settle()
    expect($('[data-modal="group-members"] .m-title').textContent).toBe('After-sales · Members')
    expect($('.gm-error').textContent).toBe('Members unavailable')
    expect(document.querySelector('.gm-row')).toBeNull()
    expect($<HTMLButtonElement>('.gm-save').disabled).toBe(true)
  })

  it.each([
    [[], false],
    [[{ id: 1, name: 'Website' }, { id: 2, name: 'WeChat' }], true],
  ])('disband with bound channels %j', async (channels, listed) => {
    await open()
    await tab('groups')
    http.on('GET', '/admin/groups/1/channels', { body: { items: channels } })
    http.on('DELETE', '/admin/groups/1', { body: {} })
    await act(1, 'disband')
    expect($('[data-modal="group-disband"] .m-title').textContent).toBe('Disband "Pre-sales"?')
    expect(!!document.querySelector('.bound')).toBe(listed)
    if (listed) expect([...document.querySelectorAll('.bound-ch')].map((e) => e.textContent)).toEqual(['· Website', '· WeChat'])
    expect($('[data-modal="group-disband"]').textContent).toContain('This cannot be undone.')
    $('.tm-confirm-disband').click()
    await settle()
    expect(http.count('DELETE', '/admin/groups/1')).toBe(1)
    expect(document.querySelector('[data-modal="group-disband"]')).toBeNull()
    expect(http.count('GET', '/admin/groups')).toBe(2)
  })
})
