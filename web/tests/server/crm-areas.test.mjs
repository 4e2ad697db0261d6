// The CRM, ticket and visitor areas of the fake server: every record stays in
// its tenant, the rules the browser tests lean on, and the shapes the console
// reads.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { request, useFakeServer } from './test-kit.mjs'

const server = useFakeServer()

/** A call as the user `user` (default Ada, tenant 1's administrator). */
async function call(method, path, { user = 1, body } = {}) {
  const r = await request(server, method, path, { token: server.mintToken({ userId: user }), body })
  return { ...r, json: r.body }
}

describe('tenant scoping', () => {
  for (const [path, own] of [
    ['/api/agent/customers', (r) => r.json.items.map((c) => c.name)],
    ['/api/agent/tickets', (r) => r.json.items.map((t) => t.title)],
    ['/api/agent/visitors', (r) => r.json.items.map((v) => v.name)],
    ['/api/agent/customer-stages', (r) => r.json.items.map((s) => s.name)],
  ]) {
    it(`${path} shows each tenant its own records only`, async () => {
      const first = own(await call('GET', path, { user: 1 }))
      const other = own(await call('GET', path, { user: 5 }))
      // The demo records of the second tenant are the only ones named "Other…".
      assert.ok(first.length > 0)
      assert.deepEqual(first.filter((n) => /^Other/.test(n)), [])
      assert.deepEqual(other.filter((n) => !/^Other/.test(n)), [])
    })
  }

  it('records of another tenant are not found', async () => {
    for (const path of ['/api/agent/customers/1', '/api/agent/tickets/1', '/api/agent/visitors/5001']) {
      assert.equal((await call('GET', path, { user: 5 })).status, 404, path)
    }
  })
})

describe('customers', () => {
  it('filters: unowned, tag, possible duplicates, search in contacts', async () => {
    const names = async (q) => (await call('GET', '/api/agent/customers?' + q)).json.items.map((c) => c.display_seq)
    assert.deepEqual(await names('owner=0'), [1002])
    assert.deepEqual(await names('tag=2'), [1003])
    assert.deepEqual(await names('suspect_dup=1'), [1003])
    assert.deepEqual(await names('kw=ann.lee@'), [1001])
    assert.deepEqual(await names('custom_key=industry&custom_value=Retail'), [1001])
  })

  it('an agent sees only own customers when visibility is "own"; the administrator all', async () => {
    await call('PUT', '/api/admin/crm-settings', { body: { customer_visibility: 'own', customer_claim_enabled: false } })
    assert.deepEqual((await call('GET', '/api/agent/customers', { user: 2 })).json.items.map((c) => c.id), [1])
    assert.equal((await call('GET', '/api/agent/customers', { user: 1 })).json.total, 3)
  })

  it('bulk delete moves to the trash; the list and tag counts leave them out', async () => {
    assert.equal((await call('DELETE', '/api/admin/customers', { body: { ids: [3] } })).status, 200)
    assert.equal((await call('GET', '/api/agent/customers')).json.total, 2)
    const dup = (await call('GET', '/api/agent/customer-tags')).json.items.find((t) => t.name === '@dup')
    assert.equal(dup.used, 0)
    assert.equal((await call('DELETE', '/api/admin/customers', { user: 2, body: { ids: [1] } })).status, 403)
  })

  it('the export is CSV with the list filters', async () => {
    const r = await call('GET', '/api/admin/customers/export?stage=2')
    assert.equal(r.status, 200)
    assert.deepEqual(r.text.replace('\ufeff', '').trim().split('\n').length, 2)
  })

  it('a stage in use cannot be deleted', async () => {
    assert.equal((await call('DELETE', '/api/admin/customer-stages/1')).status, 409)
    assert.equal((await call('DELETE', '/api/admin/customer-stages/3')).status, 200)
  })
})

describe('tickets and visitors', () => {
  it('only an administrator assigns or deletes; claim needs an unassigned ticket', async () => {
    assert.equal((await call('PUT', '/api/agent/tickets/2', { user: 2, body: { assignee_id: 2 } })).status, 403)
    assert.equal((await call('POST', '/api/agent/tickets/1/claim', { user: 2 })).status, 409)
    assert.equal((await call('POST', '/api/agent/tickets/2/claim', { user: 2 })).status, 200)
    assert.equal((await call('DELETE', '/api/agent/tickets/2', { user: 2 })).status, 403)
  })

  it('making a customer of a linked visitor answers its customer; erasing needs the word DELETE', async () => {
    assert.deepEqual((await call('POST', '/api/agent/visitors/5001/to-customer')).json, { customer_id: 1 })
    assert.equal((await call('POST', '/api/admin/visitors/5001/purge', { body: { confirm: 'delete' } })).status, 400)
    assert.equal((await call('POST', '/api/admin/visitors/5001/purge', { body: { confirm: 'DELETE' } })).status, 200)
    assert.equal((await call('GET', '/api/agent/visitors/5001')).json.name, '')
  })
})
