// The agents page against a fake REST server, and the seat-limit rule of the
// fake server that the browser tests lean on.
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { apiClient } from '@/api/http'
import { setLang, translate } from '@/i18n'
import { dialog, dialogValue, toasts } from '@/ui/host'
import AgentsView from '@/views/merchant/AgentsView.vue'
import { holdsSeat, seatFree, seatsUsed } from '../server/areas/agents.mjs'
import { installFakeHttp, type FakeHttp } from './fake-http'
import { settle } from './fake-shell'

let http: FakeHttp
let wrapper: VueWrapper | undefined

const agent = (id: number, extra: Record<string, unknown> = {}) => ({
  id, name: `Agent ${id}`, display_name: '', email: `a${id}@x.test`, role: 0, status: 0, ...extra,
})

async function open(page: unknown = { body: { items: [agent(1, { role: 1 }), agent(2)], total: 2, used: 2, max_agents: 5 } }) {
  http = installFakeHttp(apiClient).on('GET', '/admin/users', page as { body: unknown })
  wrapper = mount(AgentsView, { global: { mocks: { $t: translate } }, attachTo: document.body })
  await flushPromises()
  await settle()
}

const $ = <T extends Element = HTMLElement>(sel: string) => document.querySelector<T>(sel)!
const type = (sel: string, value: string) => {
  const el = $<HTMLInputElement>(sel)
  el.value = value
  el.dispatchEvent(new Event('input'))
}
const act = async (id: number, name: string) => {
  $(`.ag-row[data-id="${id}"] [data-act="${name}"]`).click()
  await settle()
}
const sent = (method: string, path: string) => http.requests.filter((r) => r.method === method && r.url === path).map((r) => r.data)
const reads = () => http.count('GET', '/admin/users')

beforeAll(() => setLang('en'))
beforeEach(() => toasts.splice(0))
afterEach(() => {
  dialog.value?.answer(false)
  wrapper?.unmount()
  wrapper = undefined
  document.body.innerHTML = ''
})

describe('seat-limit rule', () => {
  const users = [
    { tenant_id: 1, role: 1, status: 0 },
    { tenant_id: 1, role: 2, status: 0, pending_invite: true },
    { tenant_id: 1, role: 2, status: 1 },
    { tenant_id: 1, role: 2 },
    { tenant_id: 2, role: 2, status: 0 },
  ]
  it.each([
    [users[0], true, 'an administrator'],
    [users[1], true, 'an invitation not yet activated'],
    [users[2], false, 'a disabled account'],
    [users[3], true, 'an account without a status'],
  ])('%j holds a seat: %s (%s)', (u, want) => {
    expect(holdsSeat(u)).toBe(want)
  })
  it.each([
    [1, 4, true],
    [1, 3, false],
    [1, 5, true],
    [2, 1, false],
    [2, 2, true],
    [3, 0, false],
  ])('tenant %i with %i seats: one more fits %s', (tenant, max, want) => {
    expect(seatFree(users, tenant, max)).toBe(want)
  })
  it('counts per tenant', () => {
    expect([seatsUsed(users, 1), seatsUsed(users, 2), seatsUsed(users, 3)]).toEqual([3, 1, 0])
  })
})

describe('list', () => {
  it('rows, quota, badges and the actions each state offers', async () => {
    await open({
      body: {
        items: [
          agent(1, { role: 1, is_leader: true, group_name: 'Pre-sales', last_login_at: '2030-01-02T03:04:05Z' }),
          agent(2, { pending_invite: true }),
          agent(3, { status: 1 }),
        ],
        total: 3,
        used: 2,
        max_agents: 5,
      },
    })
    expect($('.ag-usage').textContent).toBe('2 used / 5 limit (admin accounts included)')
    const row = (id: number) => $(`.ag-row[data-id="${id}"]`)
    expect(row(1).textContent).toContain('Lead')
    expect(row(1).textContent).toContain('Administrator')
    expect(row(1).textContent).toContain('Pre-sales')
    expect(row(2).textContent).toContain('-')
    const status = (id: number) => row(id).querySelector('.ag-status')!.getAttribute('data-status')
    expect([status(1), status(2), status(3)]).toEqual(['enabled', 'pending', 'disabled'])
    const acts = (id: number) => [...row(id).querySelectorAll('[data-act]')].map((b) => b.getAttribute('data-act'))
    expect(acts(1)).toEqual(['edit', 'reset', 'logout', 'disable', 'delete'])
    expect(acts(2)).toEqual(['resend', 'edit', 'reset', 'logout', 'disable', 'delete'])
    expect(acts(3)).toEqual(['edit', 'reset', 'logout', 'enable', 'delete'])
  })

  it.each([
    [20, null],
    [21, '1 / 2'],
    [41, '1 / 3'],
  ])('%i matching accounts: pager %s', async (total, pager) => {
    await open({ body: { items: [agent(1)], total, used: 1, max_agents: 50 } })
    expect(document.querySelector('.pg-num')?.textContent ?? null).toBe(pager)
  })

  it('Enter in the search box reads page 1 with the search text; the pager keeps it', async () => {
    await open({ body: { items: [agent(1)], total: 45, used: 1, max_agents: 50 } })
    $('.pg-next').click()
    await settle()
    type('.ag-search', ' ann ')
    const box = $('.ag-search')
    box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }))
    box.dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter' }))
    await settle()
    expect(http.requests.map((r) => r.params)).toEqual([
      { q: '', page: 1, page_size: 20 },
      { q: '', page: 2, page_size: 20 },
      { q: 'ann', page: 1, page_size: 20 },
    ])
  })

  it('a failed read shows the error in the table', async () => {
    await open({ status: 500, body: { message: 'Users unavailable' } })
    expect($('.empty-row .empty-msg')!.textContent!.trim()).toBe('Users unavailable')
    expect($('.empty-row .empty-reload')).not.toBeNull()
  })
})

describe('create and edit', () => {
  it('password mode posts the form; the server refusing a seat keeps the dialog and what was typed', async () => {
    await open()
    $('.ag-create').click()
    await flushPromises()
    type('#ag-name', 'Zoe')
    type('#ag-email', 'zoe@x.test')
    type('#ag-username', 'zoe')
    type('#ag-pwd', 'secret123')
    http.on('POST', '/admin/users', { status: 400, body: { message: 'Your plan allows 5 accounts and all are in use.' } })
    $('.ag-save').click()
    await settle()
    expect(toasts.map((t) => [t.type, t.text])).toEqual([['error', 'Your plan allows 5 accounts and all are in use.']])
    expect(document.querySelector('[data-modal="agent-form"]')).not.toBeNull()
    expect($<HTMLInputElement>('#ag-name').value).toBe('Zoe')
    expect(reads()).toBe(1)
    http.on('POST', '/admin/users', { body: { id: 9 } })
    $('.ag-save').click()
    await settle()
    expect(sent('POST', '/admin/users')[1]).toEqual({
      name: 'Zoe', display_name: '', email: 'zoe@x.test', password: 'secret123', role: 0, invite: false, username: 'zoe', phone: '',
    })
    expect(document.querySelector('[data-modal="agent-form"]')).toBeNull()
    expect(reads()).toBe(2)
  })

  it('invitation mode sends an empty password and says the invitation went out', async () => {
    await open()
    $('.ag-create').click()
    await flushPromises()
    type('#ag-name', 'Ivy')
    type('#ag-email', 'ivy@x.test')
    type('#ag-pwd', 'typed-before-switching1')
    $<HTMLInputElement>('input[name="ag-mode"][value="true"]').click()
    await flushPromises()
    expect(document.querySelector('#ag-pwd')).toBeNull()
    expect($('.ag-invite-hint').textContent).toContain('activation link')
    const role = $<HTMLSelectElement>('#ag-role')
    role.value = '1'
    role.dispatchEvent(new Event('change'))
    http.on('POST', '/admin/users', { body: { id: 10 } })
    $('.ag-save').click()
    await settle()
    expect(sent('POST', '/admin/users')[0]).toMatchObject({ password: '', invite: true, role: 1 })
    expect(toasts.map((t) => t.text)).toEqual(['Invite email sent'])
  })

  it.each([
    ['an emptied limit sends 0', '', 0],
    ['a typed limit is sent as a number', '12', 12],
  ])('editing: %s; an agent role outside the select is kept', async (_what, typed, want) => {
    await open({ body: { items: [agent(4, { role: 2, max_concurrent: 6, phone: '138', phone_verified: false })], total: 1, used: 1, max_agents: 5 } })
    await act(4, 'edit')
    expect(document.querySelector('#ag-username')).toBeNull()
    expect(document.querySelector('input[name="ag-mode"]')).toBeNull()
    expect($<HTMLSelectElement>('#ag-role').value).toBe('0')
    expect($('.phone-unverified').textContent).toContain('Not verified')
    type('#ag-conc', typed)
    http.on('PUT', '/admin/users/4', { body: {} })
    $('.ag-save').click()
    await settle()
    expect(sent('PUT', '/admin/users/4')).toEqual([
      { name: 'Agent 4', display_name: '', email: 'a4@x.test', role: 2, max_concurrent: want, phone: '138' },
    ])
  })
})

describe('row actions', () => {
  it('reset: an empty or cancelled answer sends nothing; a password is posted', async () => {
    await open()
    http.on('POST', '/admin/users/2/reset-password', { body: {} })
    for (const answer of [null, '']) {
      await act(2, 'reset')
      expect(dialog.value?.request.message).toContain('Set a new initial password for Agent 2')
      if (answer === null) dialog.value!.answer(false)
      else {
        dialogValue.value = answer
        dialog.value!.answer(true)
      }
      await settle()
    }
    expect(sent('POST', '/admin/users/2/reset-password')).toEqual([])
    await act(2, 'reset')
    dialogValue.value = 'newpass99'
    dialog.value!.answer(true)
    await settle()
    expect(sent('POST', '/admin/users/2/reset-password')).toEqual([{ password: 'newpass99' }])
    expect(toasts.map((t) => t.text)).toEqual(['Password reset — existing sessions were signed out'])
  })

  it('disable: the preview first, then the confirmed request and a reload; a refusal keeps the dialog', async () => {
    await open()
    http.on('GET', '/admin/users/2/disable-preview', { body: { active_conversations: 3, open_tickets: 1 } })
    await act(2, 'disable')
    expect($('[data-modal="agent-disable"] .m-title').textContent).toBe('Disable agent "Agent 2"')
    expect([...document.querySelectorAll('.impact b')].map((b) => b.textContent)).toEqual(['3', '1'])
    http.on('POST', '/admin/users/2/disable', { status: 500, body: { message: 'Try later' } })
    $('.ag-confirm-disable').click()
    await settle()
    expect(document.querySelector('[data-modal="agent-disable"]')).not.toBeNull()
    expect(toasts.map((t) => t.text)).toEqual(['Try later'])
    http.on('POST', '/admin/users/2/disable', { body: {} })
    $('.ag-confirm-disable').click()
    await settle()
    expect(document.querySelector('[data-modal="agent-disable"]')).toBeNull()
    expect(reads()).toBe(2)
  })

  it('resend shows the server’s message; delete asks, then deletes and reloads', async () => {
    await open({ body: { items: [agent(2, { pending_invite: true })], total: 1, used: 1, max_agents: 5 } })
    http.on('POST', '/admin/users/2/resend-invite', { body: { message: 'Sent again to a2@x.test' } })
    await act(2, 'resend')
    expect(toasts.map((t) => t.text)).toEqual(['Sent again to a2@x.test'])
    http.on('DELETE', '/admin/users/2', { body: {} })
    await act(2, 'delete')
    expect(dialog.value!.request.danger).toBe(true)
    expect(dialog.value!.request.message).toBe('Delete agent "Agent 2"? The account is disabled immediately and its email becomes reusable.')
    dialog.value!.answer(true)
    await settle()
    expect(http.count('DELETE', '/admin/users/2')).toBe(1)
    expect(reads()).toBe(2)
  })
})
