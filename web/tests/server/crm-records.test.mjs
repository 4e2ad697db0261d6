// The fake server's CRM record area: deals and the funnel, the trash, profile
// saves with their timeline entries, follow-up to-dos, merge and split, and
// the CSV import — each in its tenant, with the rules the browser tests lean on.
import { after, before, beforeEach, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { startFakeServer } from './fake-server.mjs'
import { parseCsv } from './areas/crm-records.mjs'

let server
before(async () => {
  server = await startFakeServer()
})
after(async () => {
  await server?.close()
})
beforeEach(() => server.reset())

async function call(method, path, { user = 1, body, form } = {}) {
  const res = await fetch(server.url + path, {
    method,
    headers: {
      Authorization: 'Bearer ' + server.mintToken({ userId: user }),
      ...(body !== undefined ? { 'Content-Type': 'application/json' } : {}),
    },
    body: form ?? (body === undefined ? undefined : JSON.stringify(body)),
  })
  const text = await res.text()
  let json = null
  try {
    json = JSON.parse(text)
  } catch {
    /* not JSON */
  }
  return { status: res.status, json, text }
}

function csvForm(text, name = 'people.csv') {
  const form = new FormData()
  form.append('file', new Blob([text], { type: 'text/csv' }), name)
  return form
}

describe('deals', () => {
  it('the funnel counts and sums per stage; a move changes it and writes the timeline', async () => {
    const funnel = async () => (await call('GET', '/api/agent/deals/funnel')).json.items.map((t) => [t.name, t.deal_count, t.amount_cents])
    assert.deepEqual(await funnel(), [['Qualify', 1, 250000], ['Proposal', 1, 1234567], ['Won', 1, 80000], ['Lost', 0, 0]])
    assert.equal((await call('POST', '/api/agent/deals/1/stage', { body: { stage_id: 3 } })).status, 200)
    assert.deepEqual((await funnel())[2], ['Won', 2, 1314567])
    const tl = (await call('GET', '/api/agent/customers/1/timeline?kind=deal_stage')).json.items
    assert.equal(tl[0].summary, 'Store fit-out: Proposal → Won')
    assert.equal((await call('POST', '/api/agent/deals/1/stage', { body: { stage_id: 99 } })).status, 400)
    assert.equal((await call('GET', '/api/agent/deals', { user: 5 })).json.items.length, 0, 'another tenant sees none')
  })

  it('a new deal needs a name, whole cents and a stage of the tenant', async () => {
    for (const body of [{ name: ' ', amount_cents: 1, stage_id: 1 }, { name: 'X', amount_cents: 1.5, stage_id: 1 }, { name: 'X', amount_cents: 1, stage_id: 42 }]) {
      assert.equal((await call('POST', '/api/agent/customers/2/deals', { body })).status, 400, JSON.stringify(body))
    }
    assert.equal((await call('POST', '/api/agent/customers/2/deals', { body: { name: ' Renewal ', amount_cents: 1235, stage_id: 2 } })).status, 200)
    const deals = (await call('GET', '/api/agent/customers/2/deals')).json.items
    assert.deepEqual(deals.map((d) => [d.name, d.amount_cents, d.stage_name, d.customer_name]), [['Renewal', 1235, 'Proposal', 'Ben Ortiz'], ['Pilot', 80000, 'Won', 'Ben Ortiz']])
  })
})

describe('trash', () => {
  it('lists deleted customers with their deletion time and restores them', async () => {
    let trash = (await call('GET', '/api/agent/customers/trash')).json
    assert.deepEqual(trash.items.map((c) => c.name), ['Dora Gone'])
    assert.ok(trash.items[0].deleted_at)
    await call('DELETE', '/api/admin/customers', { body: { ids: [2] } })
    trash = (await call('GET', '/api/agent/customers/trash')).json
    assert.deepEqual(trash.items.map((c) => c.name), ['Ben Ortiz', 'Dora Gone'])
    assert.equal((await call('POST', '/api/agent/customers/2/restore')).status, 200)
    assert.equal((await call('POST', '/api/admin/customers/restore', { body: { ids: [5] } })).json.restored, 1)
    assert.equal((await call('GET', '/api/agent/customers/trash')).json.total, 0)
    assert.equal((await call('POST', '/api/agent/customers/1/restore')).status, 404, 'not in the trash')
    assert.equal((await call('GET', '/api/agent/customers/trash', { user: 5 })).json.total, 0)
  })
})

describe('the customer record', () => {
  it('a profile save stores the custom values as text and notes stage and owner changes', async () => {
    const profile = { name: 'Ann Lee', gender: 0, company: 'Lee Retail', title: 'Owner', stage_id: 3, owner_id: 1, note: 'n', custom: { budget: 12.5, industry: 'Tech', unknown: 'x' } }
    assert.equal((await call('PUT', '/api/agent/customers/1', { body: profile })).status, 200)
    const c = (await call('GET', '/api/agent/customers/1')).json
    assert.deepEqual(c.custom, { industry: 'Tech', budget: '12.5' })
    const tl = (await call('GET', '/api/agent/customers/1/timeline?kind=profile_change')).json.items
    assert.deepEqual(tl.map((t) => [t.summary, JSON.parse(t.extra)]), [
      ['customer_owner_changed', { from: 2, to: 1 }],
      ['customer_stage_changed', { from: 2, to: 3 }],
    ])
    const bad = await call('PUT', '/api/agent/customers/1', { body: { ...profile, custom: { budget: 'lots' } } })
    assert.equal(bad.status, 400)
    assert.match(bad.json.message, /Budget/)
  })

  it('an agent may not hand a customer to someone else', async () => {
    const c = (await call('GET', '/api/agent/customers/2', { user: 2 })).json
    const profile = { name: c.name, gender: 0, company: c.company, title: '', stage_id: c.stage_id, owner_id: 1, note: '', custom: {} }
    assert.equal((await call('PUT', '/api/agent/customers/2', { user: 2, body: profile })).status, 403)
  })

  it('a follow-up with a next time is a to-do of its writer until done; only the writer completes it', async () => {
    const next = new Date(Date.now() + 3600_000).toISOString()
    const r = await call('POST', '/api/agent/customers/3/follows', { user: 2, body: { kind: 1, content: ' call back ', next_at: next } })
    assert.equal(r.status, 200)
    const mine = (await call('GET', '/api/agent/follows/todos?scope=mine', { user: 2 })).json.items
    assert.deepEqual(mine.map((t) => t.content), ['Asked for the fit-out drawings.', 'call back', 'Called about the pilot; send the offer.'])
    assert.equal((await call('GET', '/api/agent/follows/todos?scope=all', { user: 2 })).status, 403)
    assert.equal((await call('GET', '/api/agent/follows/todos?scope=all', { user: 1 })).json.items.length, 3)
    assert.equal((await call('POST', `/api/agent/follows/${r.json.id}/done`, { user: 1 })).status, 403)
    assert.equal((await call('POST', `/api/agent/follows/${r.json.id}/done`, { user: 2 })).status, 200)
    assert.equal((await call('GET', '/api/agent/follows/todos', { user: 2 })).json.items.length, 2)
    const c = (await call('GET', '/api/agent/customers/3')).json
    assert.ok(c.last_contact_at, 'the follow-up counts as the last contact')
  })

  it('merging moves the visitors over and keeps a snapshot; splitting gives them back', async () => {
    const merged = await call('POST', '/api/admin/customers/merge', { body: { kept_id: 2, merged_id: 1 } })
    assert.equal(merged.status, 200)
    assert.equal((await call('GET', '/api/agent/customers/1')).status, 404)
    assert.deepEqual((await call('GET', '/api/agent/customers/2')).json.visitors.map((v) => v.id), [5001])
    assert.equal((await call('GET', '/api/agent/customers/trash')).json.items.some((c) => c.id === 1), false, 'a merged customer is not in the trash')
    const [log] = (await call('GET', '/api/agent/customers/2/merge-logs')).json.items
    assert.equal(log.merged_id, 1)
    assert.deepEqual(JSON.parse(log.snapshot).visitors.map((v) => v.id), [5001])
    assert.equal((await call('POST', '/api/admin/customers/merge', { body: { kept_id: 2, merged_id: 2 } })).status, 400)
    assert.equal((await call('POST', '/api/admin/customers/split', { body: { merge_log_id: log.id, visitor_ids: [5001] } })).status, 200)
    assert.deepEqual((await call('GET', '/api/agent/customers/1')).json.visitors.map((v) => v.id), [5001])
    assert.deepEqual((await call('GET', '/api/agent/customers/2/merge-logs')).json.items, [])
    assert.equal((await call('POST', '/api/admin/customers/merge', { user: 2, body: { kept_id: 2, merged_id: 1 } })).status, 403)
  })
})

describe('import', () => {
  it('reads the header and samples, then imports with the chosen mapping and duplicate rule', async () => {
    const csv = '\ufeffName,Mobile,E-Mail\r\n"Lee, Ann",13912345678,\r\nCara,,cara@example.com\r\nBad,,not-an-email\r\n'
    const p = (await call('POST', '/api/admin/customers/import/preview', { form: csvForm(csv) })).json
    assert.deepEqual([p.header, p.samples[0], p.rows], [['Name', 'Mobile', 'E-Mail'], ['Lee, Ann', '13912345678', ''], 3])
    const mapping = { 0: 'name', 1: 'phone', 2: 'email' }
    const s = (await call('POST', '/api/admin/customers/import', { body: { file_id: p.file_id, dedup: 'skip', mapping } })).json
    assert.deepEqual([s.ok, s.skip, s.fail], [1, 1, 1])
    const rows = (await call('GET', `/api/admin/customers/import/${s.result_id}/result`)).json
    assert.deepEqual(rows.map((r) => [r.line, r.status]), [[2, 'skip'], [3, 'ok'], [4, 'fail']])
    assert.equal(rows[2].reason, 'Invalid e-mail "not-an-email"')
    assert.notEqual((await call('GET', `/api/admin/customers/import/${s.result_id}/result`, { user: 5 })).status, 200)
  })

  for (const [what, body, status] of [
    ['a file that is not UTF-8', Buffer.from([0x4e, 0x61, 0x6d, 0x65, 0x0a, 0xff, 0xfe]), 400],
    ['an empty file', '', 400],
  ]) {
    it(`refuses ${what}`, async () => {
      assert.equal((await call('POST', '/api/admin/customers/import/preview', { form: csvForm(body) })).status, status)
    })
  }

  it('refuses a mapping to a column or field that does not exist', async () => {
    const p = (await call('POST', '/api/admin/customers/import/preview', { form: csvForm('Name\nA\n') })).json
    for (const mapping of [{ 1: 'name' }, { 0: 'custom:legacy_code' }, { 0: 'password' }]) {
      assert.equal((await call('POST', '/api/admin/customers/import', { body: { file_id: p.file_id, dedup: 'merge', mapping } })).status, 400)
    }
  })

  it('parses quoted cells with doubled quotes and line breaks', () => {
    assert.deepEqual(parseCsv('a,"b ""x"", c","l1\nl2"\r\n\r\n1,2,3'), [['a', 'b "x", c', 'l1\nl2'], ['1', '2', '3']])
  })
})
