// The fake server's conversation actions, groups, labels and customer card
// (areas/conversations.mjs), tickets made from a conversation, and the
// knowledge base's document import and unanswered questions (areas/kb.mjs):
// the rules the workspace and knowledge-base browser tests lean on.
import { after, before, beforeEach, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { startFakeServer } from './fake-server.mjs'
import { splitDocument } from './areas/kb.mjs'

let server
before(async () => {
  server = await startFakeServer()
})
after(async () => {
  await server?.close()
})
beforeEach(() => server.reset())

async function call(method, path, { user = 2, body, form } = {}) {
  const res = await fetch(server.url + path, {
    method,
    headers: {
      Authorization: 'Bearer ' + server.mintToken({ userId: user }),
      ...(body !== undefined ? { 'Content-Type': 'application/json' } : {}),
    },
    body: form ?? (body === undefined ? undefined : JSON.stringify(body)),
  })
  return { status: res.status, json: await res.json().catch(() => null) }
}
const conv = (id, user = 2) => server.state.conversations.find((c) => c.id === id)
const lastMessage = (id) => server.state.messages.filter((m) => m.conversation_id === id).at(-1)

describe('conversation actions', () => {
  it('resolve, reopen, requeue and transfer move a conversation and refuse the impossible', async () => {
    assert.equal((await call('POST', '/api/agent/conversations/1/resolve')).status, 200)
    assert.equal(conv(1).status, 3)
    assert.equal(lastMessage(1).content_key, 'sys.resolved')
    assert.equal((await call('POST', '/api/agent/conversations/1/resolve')).status, 409)
    const reopened = await call('POST', '/api/agent/conversations/1/reopen')
    assert.deepEqual([reopened.json.id, reopened.json.status, reopened.json.assignee_id], [1, 2, 2])
    assert.equal((await call('POST', '/api/agent/conversations/1/reopen')).status, 409)

    assert.equal((await call('POST', '/api/agent/conversations/1/requeue', { body: { note: '' } })).status, 200)
    assert.deepEqual([conv(1).status, conv(1).assignee_id], [1, 0])

    assert.equal((await call('POST', '/api/agent/conversations/2/transfer', { body: { to: 2, note: '' } })).status, 400, 'not to oneself')
    assert.equal((await call('POST', '/api/agent/conversations/2/transfer', { body: { to: 5, note: '' } })).status, 400, 'not to another tenant')
    assert.equal((await call('POST', '/api/agent/conversations/2/transfer', { body: { to: 1, note: 'VIP' } })).status, 200)
    assert.deepEqual([conv(2).status, conv(2).assignee_id, lastMessage(2).content_key], [2, 1, 'sys.transfer'])
    assert.equal((await call('POST', '/api/agent/conversations/8/resolve')).status, 404, 'another tenant’s conversation')
  })

  it('a group transfer queues the conversation and says whether anyone of the group is online', async () => {
    server.reset({ availability: { 2: 2 } })
    const groups = (await call('GET', '/api/agent/groups')).json.items
    assert.deepEqual(groups, [{ id: 1, name: 'Pre-sales', online_count: 0, member_count: 1 }])
    const moved = await call('POST', '/api/agent/conversations/1/transfer-group', { body: { group_id: 1 } })
    assert.deepEqual([moved.json.no_agent_online, conv(1).status, conv(1).assignee_id], [true, 1, 0])
    server.reset()
    assert.equal((await call('POST', '/api/agent/conversations/1/transfer-group', { body: { group_id: 1 } })).json.no_agent_online, false)
    assert.equal((await call('POST', '/api/agent/conversations/2/transfer-group', { body: { group_id: 99 } })).status, 400)
  })

  it('assign is for administrators, leader-assign for a leader within the group', async () => {
    assert.equal((await call('POST', '/api/agent/conversations/3/assign', { body: { to: 2 } })).status, 403)
    assert.equal((await call('POST', '/api/agent/conversations/3/assign', { user: 1, body: { to: 2 } })).status, 200)
    assert.deepEqual([conv(3).status, conv(3).assignee_id], [2, 2])
    // Alex (2) leads Pre-sales, where Nora (3) is no member.
    assert.equal((await call('POST', '/api/agent/conversations/4/leader-assign', { body: { to: 3 } })).status, 403)
    assert.equal((await call('POST', '/api/agent/conversations/4/leader-assign', { body: { to: 2 } })).status, 200)
    assert.equal((await call('GET', '/api/agent/group/members')).json.items.map((m) => [m.id, m.is_leader, m.availability]).join(), '2,true,0')
    assert.deepEqual((await call('GET', '/api/agent/group/members', { user: 1 })).json.items, [])
  })

  it('labels of a conversation, and the customer card of the detail record', async () => {
    assert.deepEqual((await call('GET', '/api/agent/conversations/1/labels')).json.items.map((l) => l.id), [1])
    await call('POST', '/api/agent/conversations/1/labels', { body: { label_id: 2 } })
    await call('POST', '/api/agent/conversations/1/labels', { body: { label_id: 2 } })
    assert.deepEqual((await call('GET', '/api/agent/conversations/1/labels')).json.items.map((l) => l.id), [1, 2])
    await call('DELETE', '/api/agent/conversations/1/labels/1')
    assert.deepEqual((await call('GET', '/api/agent/conversations/1/labels')).json.items.map((l) => l.id), [2])

    const card = (await call('GET', '/api/agent/conversations/1')).json.customer
    assert.deepEqual([card.id, card.name, card.stage_id, card.owner_name, card.tags], [1, 'Ann Lee', 2, 'Alex Agent', [{ id: 1, name: 'VIP' }]])
    assert.equal((await call('GET', '/api/agent/conversations/3')).json.customer, null)
    await call('POST', '/api/agent/visitors/5003/to-customer')
    assert.equal((await call('GET', '/api/agent/conversations/3')).json.customer.name, 'Ben Ortiz')
  })

  it('to-customer links a customer who has the visitor’s phone instead of making one', async () => {
    server.reset({ customers: [{ id: 2, name: 'Ben Ortiz', contacts: [{ kind: 1, value: '13700001111' }] }] })
    assert.deepEqual((await call('POST', '/api/agent/visitors/5003/to-customer')).json, { customer_id: 2 })
    assert.equal(server.state.customers.length, 1)
    assert.equal((await call('GET', '/api/agent/conversations/3')).json.customer.id, 2)
  })

  it('a ticket from a conversation takes its visitor and customer and leaves a notice', async () => {
    const r = await call('POST', '/api/agent/tickets', { body: { title: 'Damaged', description: '', priority: 2, conversation_id: 1, with_files: true } })
    assert.equal(r.status, 200)
    const t = server.state.tickets.find((x) => x.id === r.json.id)
    assert.deepEqual([t.visitor_id, t.customer_id, t.conversation_id, t.with_files], [5001, 1, 1, true])
    assert.match(lastMessage(1).content, new RegExp(`#${t.display_id}`))
    assert.ok((await call('GET', '/api/agent/visitors/5001/tickets')).json.items.some((x) => x.id === t.id))
    assert.equal((await call('POST', '/api/agent/tickets', { body: { title: 'x', conversation_id: 8 } })).status, 404)
  })
})

describe('knowledge-base import and unanswered questions', () => {
  it('splits by paragraph, joins a lone heading to what follows and cuts long sections', () => {
    const long = 'a'.repeat(4100)
    const chunks = splitDocument('\uFEFF# Shipping\r\n\r\nWe ship worldwide.\n\n  \nPlain text\nsecond line\n\n' + long)
    assert.deepEqual(
      chunks.map((c) => [c.index, c.title, c.chars]),
      [
        [0, 'Shipping', 29],
        [1, 'Plain text', 22],
        [2, 'a'.repeat(200), 2000],
        [3, 'a'.repeat(200), 2000],
        [4, 'a'.repeat(100), 100],
      ],
    )
  })

  it('previews a file, imports the chosen sections and refuses other files', async () => {
    const form = (name, text) => {
      const f = new FormData()
      f.append('file', new Blob([text], { type: 'text/markdown' }), name)
      return f
    }
    const preview = await call('POST', '/api/agent/kb/import', { user: 1, form: form('faq.md', 'One\n\nTwo') })
    assert.deepEqual(preview.json.chunks.map((c) => c.title), ['One', 'Two'])
    assert.equal((await call('POST', '/api/agent/kb/import', { user: 1, form: form('faq.pdf', 'One') })).status, 400)
    assert.equal((await call('POST', '/api/agent/kb/import', { user: 1, form: form('empty.txt', ' \n\n ') })).status, 400)
    const before = server.state.kbEntries.length
    const items = [{ title: 'Two', content: 'Two', category_id: 2 }, { title: '', content: 'x', category_id: null }]
    assert.equal((await call('POST', '/api/agent/kb/import/confirm', { user: 1, body: { items } })).status, 400)
    assert.equal(server.state.kbEntries.length, before, 'nothing made when one section is refused')
    const ok = await call('POST', '/api/agent/kb/import/confirm', { user: 1, body: { items: items.slice(0, 1) } })
    assert.equal(ok.json.created, 1)
    assert.deepEqual(server.state.kbEntries.at(-1), { id: server.state.kbEntries.at(-1).id, tenant_id: 1, title: 'Two', content: 'Two', category_id: 2, enabled: true, vectorized: false })
  })

  it('lists questions by status, most asked first; to-entry and resolve handle them', async () => {
    const list = async (status) => (await call('GET', `/api/agent/kb/pending?status=${status}&page=1`, { user: 1 })).json.items.map((q) => q.id)
    assert.deepEqual([await list(0), await list(1), await list(-1)], [[1, 2], [3], [1, 2, 3]])
    assert.equal((await call('POST', '/api/agent/kb/pending/1/to-entry', { user: 1, body: { content: '  ' } })).status, 400)
    assert.equal((await call('POST', '/api/agent/kb/pending/1/to-entry', { user: 1, body: { content: 'Yes, in 5 days.' } })).status, 200)
    assert.equal(server.state.kbEntries.at(-1).title, 'Do you ship to Canada?')
    await call('POST', '/api/agent/kb/pending/2/resolve', { user: 1 })
    assert.deepEqual(await list(0), [])
    assert.equal((await call('POST', '/api/agent/kb/pending/4/resolve', { user: 1 })).status, 404, 'another tenant’s question')
  })
})
