// The fake server's platform operations: announcements (and the workspaces'
// unread feed), operator accounts, the audit log, desktop releases with the
// desktop shell's update check, the model pool, the overview, error log and
// reports, and the HTTPS mode the desktop update tests use.
import { beforeEach, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { request } from 'node:https'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { sanitizeAnnouncement } from './areas/announcements.mjs'
import { compareVersions, isMinisignBase64, parseVersion } from './areas/desktop-releases.mjs'
import { csvCell } from './areas/platform-audit.mjs'
import { startFakeServer } from './fake-server.mjs'
import { request as apiRequest, useFakeServer } from './test-kit.mjs'

const server = useFakeServer()

const op = (id = 1) => server.mintToken({ userId: id, realm: 'platform' })
const tenantAdmin = (id = 1) => server.mintToken({ userId: id })

const api = (method, path, { token = op(), form, ...options } = {}) => apiRequest(server, method, path, { token, raw: form, ...options })

/** The Base64 of a minisign signature file, as the updater's .sig holds it. */
const SIG = Buffer.from(
  'untrusted comment: signature from minisign secret key\nRUQTESTSIGNATUREAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\ntrusted comment: timestamp:1714550000\tfile:x.deb\nAAAAGLOBALSIGNATUREAAAAAAAAAAAAAAAAAAAAAAAAAA==\n',
).toString('base64')

const latest = (version = '1.0.1', platform = 'linux', arch = 'x86_64') =>
  api('GET', `/api/desktop/latest?platform=${platform}&arch=${arch}&version=${encodeURIComponent(version)}`, { token: '' })

async function upload(name, bytes = Buffer.from('!<arch>\ndebian-binary   ')) {
  const form = new FormData()
  form.append('file', new Blob([bytes]), name)
  const r = await api('POST', '/api/platform/desktop/upload', { form })
  assert.equal(r.status, 200)
  return r.body
}

async function release(fields) {
  const r = await api('POST', '/api/platform/desktop/releases', {
    body: { version: '2.0.0', platform: 'linux-deb', url: '/files/desktop/1/x.deb', signature: SIG, size: 10, notes: '', force: false, min_client_version: '', ...fields },
  })
  assert.equal(r.status, 200, JSON.stringify(r.body))
  return r.body.id
}

const publish = (id, published = true) => api('PUT', `/api/platform/desktop/releases/${id}/published`, { body: { published } })

describe('announcements', () => {
  it('a published announcement reaches the workspaces once; reads are counted, publishing audited', async () => {
    const created = await api('POST', '/api/platform/announcements', { body: { title: 'Hello', content: '<p>Hi</p>' } })
    const id = created.body.id
    let unread = await api('GET', '/api/admin/announcements/unread', { token: tenantAdmin() })
    assert.ok(!unread.body.items.some((a) => a.id === id), 'a draft is not shown')
    assert.equal((await api('POST', `/api/platform/announcements/${id}/publish`)).status, 200)
    unread = await api('GET', '/api/admin/announcements/unread', { token: tenantAdmin() })
    assert.deepEqual(unread.body.items.at(-1), { id, title: 'Hello' }, 'the newest publication comes last')

    assert.equal((await api('POST', `/api/admin/announcements/${id}/read`, { token: tenantAdmin() })).status, 200)
    unread = await api('GET', '/api/admin/announcements/unread', { token: tenantAdmin() })
    assert.ok(!unread.body.items.some((a) => a.id === id))
    const list = await api('GET', '/api/platform/announcements?page=1')
    const row = list.body.items.find((a) => a.id === id)
    assert.equal(row.status, 1)
    assert.equal(row.read_count, 1)
    assert.ok(row.published_at)
    assert.equal(server.state.platformAudit.at(-1).event, 'announcement_publish')
    assert.equal(server.state.platformAudit.at(-1).detail.target, 'Hello')

    // published: not editable; offline again it is a draft that can be edited
    assert.equal((await api('PUT', `/api/platform/announcements/${id}`, { body: { title: 'x', content: 'y' } })).status, 400)
    await api('POST', `/api/platform/announcements/${id}/unpublish`)
    assert.equal((await api('PUT', `/api/platform/announcements/${id}`, { body: { title: 'x', content: 'y' } })).status, 200)
  })

  it("the dashboards' feed: seeded titles are published, read marks are each administrator's own, oldest first", async () => {
    server.reset({ announcements: [{ id: 1, title: 'One' }, { id: 2, title: 'Two' }] })
    for (const id of [2, 5]) server.state.users.find((u) => u.id === id).role = 1
    const [ada, alex, olga] = [1, 2, 5].map((id) => server.mintToken({ userId: id }))
    const unread = async (token) => (await api('GET', '/api/admin/announcements/unread', { token })).body.items
    assert.deepEqual(await unread(ada), [{ id: 1, title: 'One' }, { id: 2, title: 'Two' }])
    assert.equal((await api('POST', '/api/admin/announcements/1/read', { token: ada })).status, 200)
    assert.deepEqual((await unread(ada)).map((a) => a.id), [2])
    assert.deepEqual((await unread(alex)).map((a) => a.id), [1, 2], 'another administrator of the same workspace')
    assert.deepEqual((await unread(olga)).map((a) => a.id), [1, 2])
    await api('POST', '/api/admin/announcements/1/read', { token: alex })
    await api('POST', '/api/admin/announcements/1/read', { token: olga })
    const row = (await api('GET', '/api/platform/announcements')).body.items.find((a) => a.id === 1)
    assert.equal(row.read_count, 2, 'two workspaces')
    assert.equal((await api('POST', '/api/admin/announcements/99/read', { token: ada })).status, 404)
  })

  for (const [title, content, status] of [
    ['   ', 'text', 400],
    ['t', '  ', 400],
    ['x'.repeat(101), 'text', 400],
    ['x'.repeat(100), 'c'.repeat(5000), 200],
    ['t', 'c'.repeat(5001), 400],
  ]) {
    it(`title of ${title.length} and content of ${content.length} characters: ${status}`, async () => {
      assert.equal((await api('POST', '/api/platform/announcements', { body: { title, content } })).status, status)
    })
  }

  for (const [input, output] of [
    ['<p>ok <b>bold</b></p>', '<p>ok <b>bold</b></p>'],
    ['<p>a<script>alert(1)</script>b</p>', '<p>ab</p>'],
    ['<img src=x onerror="alert(1)">', '<img src=x>'],
    ['<a href="javascript:alert(1)">x</a>', '<a>x</a>'],
    ['<iframe src="https://e.test"></iframe>t', 't'],
  ]) {
    it(`stores ${JSON.stringify(input)} as ${JSON.stringify(output)}`, () => {
      assert.equal(sanitizeAnnouncement(input), output)
    })
  }

  it('pages by 20, newest first', async () => {
    for (let i = 0; i < 40; i++) await api('POST', '/api/platform/announcements', { body: { title: 'n' + i, content: 'c' } })
    const p1 = await api('GET', '/api/platform/announcements?page=1')
    assert.equal(p1.body.total, 43)
    assert.equal(p1.body.items.length, 20)
    assert.equal(p1.body.items[0].title, 'n39')
  })
})

describe('platform administrators', () => {
  it('creates an account that must change its password; the rules are refused with their message', async () => {
    const base = { name: 'Nina', username: 'nina', email: 'nina@platform.test', password: 'abc12345' }
    for (const [fields, message] of [
      [{ username: 'nina@x' }, 'The username cannot contain @.'],
      [{ password: 'short1' }, 'The initial password needs at least 8 characters with letters and numbers.'],
      [{ password: 'abcdefgh' }, 'The initial password needs at least 8 characters with letters and numbers.'],
      [{ email: 'nope' }, 'Enter a valid contact email.'],
      [{ username: 'root' }, 'This username is already taken.'],
    ]) {
      const r = await api('POST', '/api/platform/admins', { body: { ...base, ...fields } })
      assert.equal(r.status, 400)
      assert.equal(r.body.message, message)
    }
    assert.equal((await api('POST', '/api/platform/admins', { body: base })).status, 200)
    const nina = server.state.platformAdmins.find((a) => a.username === 'nina')
    assert.equal(nina.must_change_password, true)
    const list = await api('GET', '/api/platform/admins')
    assert.deepEqual(Object.keys(list.body.items.at(-1)).sort(), ['email', 'id', 'name', 'status', 'username'])
    assert.equal(server.state.platformAudit.at(-1).event, 'platform_admin_create')
  })

  it('disabling and resetting sign the account out at once; enabling lets it in again', async () => {
    const token = op(2)
    assert.equal((await api('GET', '/api/platform/admins', { token })).status, 200)
    await api('POST', '/api/platform/admins/2/disable')
    assert.equal((await api('GET', '/api/platform/admins', { token })).status, 401)
    await api('POST', '/api/platform/admins/2/enable')
    const again = op(2)
    assert.equal((await api('GET', '/api/platform/admins', { token: again })).status, 200)
    assert.equal((await api('POST', '/api/platform/admins/2/reset-password', { body: { password: 'weak' } })).status, 400)
    assert.equal((await api('POST', '/api/platform/admins/2/reset-password', { body: { password: 'newpass123' } })).status, 200)
    assert.equal((await api('GET', '/api/platform/admins', { token: again })).status, 401)
    const events = server.state.platformAudit.slice(-3).map((e) => e.event)
    assert.deepEqual(events, ['platform_admin_disable', 'platform_admin_enable', 'platform_admin_pwd_reset'])
  })
})

describe('audit log', () => {
  const day = (d) => `2024-05-0${d}T10:00:00.000Z`
  const seed = {
    platformAudit: [
      { created_at: day(1), admin_id: 1, admin_name: 'Rita Root', event: 'tenant_status', detail: { target: 'A' } },
      { created_at: day(2), admin_id: 2, admin_name: 'Omar Operator', event: 'plan_change', detail: { target: 'B' } },
      { created_at: day(3), admin_id: 1, admin_name: 'Rita Root', event: 'pack_change', detail: { target: '=SUM(A1)' } },
      { created_at: day(4), admin_id: 2, admin_name: 'Omar Operator', event: 'order_refund', detail: {} },
    ],
  }
  beforeEach(() => server.reset(seed))

  const ids = async (q) => (await api('GET', '/api/platform/audit?' + new URLSearchParams(q))).body.items.map((e) => e.detail.target ?? '-')

  for (const [q, want] of [
    [{ from: '', to: '', admin_id: '0', events: '', page: '1' }, ['-', '=SUM(A1)', 'B', 'A']],
    [{ from: '2024-05-02', to: '2024-05-03', admin_id: '0', events: '', page: '1' }, ['=SUM(A1)', 'B']],
    [{ from: '', to: '', admin_id: '2', events: '', page: '1' }, ['-', 'B']],
    [{ from: '', to: '', admin_id: '0', events: 'plan_change,pack_change', page: '1' }, ['=SUM(A1)', 'B']],
    [{ from: '2024-05-03', to: '', admin_id: '1', events: 'plan_change,pack_change', page: '1' }, ['=SUM(A1)']],
  ]) {
    it(`filters ${JSON.stringify(q)}`, async () => {
      assert.deepEqual(await ids(q), want)
    })
  }

  it('refuses a date that is not YYYY-MM-DD', async () => {
    assert.equal((await api('GET', '/api/platform/audit?from=05/01/2024')).status, 400)
  })

  it('exports the entries between the dates only, formulas defused', async () => {
    const r = await api('GET', '/api/platform/audit/export?from=2024-05-02&to=2024-05-03')
    assert.equal(r.status, 200)
    assert.match(r.headers.get('content-type'), /text\/csv/)
    const lines = r.raw.toString('utf8').replace(/^\ufeff/, '').trim().split('\n')
    assert.equal(lines.length, 3)
    assert.ok(lines[1].includes("'=SUM(A1)"))
    assert.equal(csvCell('a,"b"'), '"a,""b"""')
  })
})

describe('desktop releases and the update check', () => {
  it('serves an uploaded installer at the address answered', async () => {
    const bytes = Buffer.from('!<arch>\ndebian-binary   2.0\n')
    const up = await upload('ovrix-desktop_2.0.0_amd64.deb', bytes)
    assert.equal(up.size, bytes.length)
    assert.ok(up.url.startsWith(server.url + '/files/desktop/'))
    const got = await fetch(up.url)
    assert.equal(got.headers.get('content-type'), 'application/octet-stream')
    assert.deepEqual(Buffer.from(await got.arrayBuffer()), bytes)
    assert.equal((await fetch(up.url.replace(/\/[^/]+$/, '/other.deb'))).status, 404)
  })

  for (const [fields, message] of [
    [{ version: 'v2' }, 'The version must be a semantic version such as 3.0.0.'],
    [{ version: '' }, 'The version must be a semantic version such as 3.0.0.'],
    [{ platform: 'linux' }, 'Unknown platform.'],
    [{ url: '' }, 'Upload an installer first.'],
    [{ signature: 'not a signature' }, 'The signature must be the content of the updater .sig file (the Base64 of a minisign signature).'],
    [{ signature: Buffer.from('hello').toString('base64') }, 'The signature must be the content of the updater .sig file (the Base64 of a minisign signature).'],
    [{ min_client_version: '1.2' }, 'The minimum supported version must be a semantic version such as 1.2.0, or empty.'],
  ]) {
    it(`refuses ${JSON.stringify(fields)}`, async () => {
      const r = await api('POST', '/api/platform/desktop/releases', {
        body: { version: '2.0.0', platform: 'linux-deb', url: '/x.deb', signature: '', size: 1, notes: '', force: false, min_client_version: '', ...fields },
      })
      assert.equal(r.status, 400)
      assert.equal(r.body.message, message)
    })
  }

  it('accepts an empty signature and a duplicate is refused', async () => {
    await release({ signature: '', platform: 'windows' })
    const again = await api('POST', '/api/platform/desktop/releases', {
      body: { version: '2.0.0', platform: 'windows', url: '/x.msi', signature: '', size: 1, notes: '', force: false, min_client_version: '' },
    })
    assert.equal(again.body.message, 'This version already exists for this platform.')
  })

  it('offers only published, signed Linux releases newer than the client, the greatest first', async () => {
    server.reset({ desktopReleases: [] })
    assert.equal((await latest()).status, 204)
    const signed = await release({ version: '2.0.0', notes: 'Two' })
    assert.equal((await latest()).status, 204, 'unpublished')
    await publish(signed)
    const unsigned = await release({ version: '3.0.0', signature: '' })
    await publish(unsigned)
    await release({ version: '4.0.0' }) // signed, never published
    const win = await release({ version: '5.0.0', platform: 'windows' })
    await publish(win)

    const r = await latest()
    assert.equal(r.status, 200)
    assert.deepEqual(r.body, {
      version: '2.0.0',
      notes: 'Two',
      pub_date: r.body.pub_date,
      platforms: { 'linux-x86_64-deb': { url: server.url + '/files/desktop/1/x.deb', signature: SIG } },
      force: false,
    })
    assert.ok(!Number.isNaN(Date.parse(r.body.pub_date)))
    assert.equal((await latest('2.0.0')).status, 204, 'the same version is not newer')
    assert.equal((await latest('1.0.1', 'windows')).status, 204)
    assert.equal((await latest('nonsense')).status, 400)

    // delisted: not offered any more
    await publish(signed, false)
    assert.equal((await latest()).status, 204)
  })

  it('puts the Debian package and the AppImage of the same version under their keys', async () => {
    server.reset({ desktopReleases: [] })
    await publish(await release({ version: '2.1.0', platform: 'linux-appimage', url: 'https://cdn.example.com/a.AppImage' }))
    await publish(await release({ version: '2.1.0', url: 'https://cdn.example.com/a.deb' }))
    await publish(await release({ version: '2.1.0-beta.1', url: 'https://cdn.example.com/b.deb' }))
    const r = await latest()
    assert.equal(r.body.version, '2.1.0')
    assert.deepEqual(Object.keys(r.body.platforms).sort(), ['linux-x86_64', 'linux-x86_64-deb'])
    assert.equal(r.body.platforms['linux-x86_64'].url, 'https://cdn.example.com/a.AppImage')
  })

  for (const [releases, client, force] of [
    [[{ version: '2.0.0', force: true }], '1.0.1', true],
    [[{ version: '2.0.0', force: true }, { version: '2.1.0' }], '1.0.1', true],
    [[{ version: '2.0.0', force: true }, { version: '2.1.0' }], '2.0.0', false],
    [[{ version: '2.0.0', min_client_version: '1.5.0' }], '1.0.1', true],
    [[{ version: '2.0.0', min_client_version: '1.0.1' }], '1.0.1', false],
  ]) {
    it(`force for ${client} given ${JSON.stringify(releases)}: ${force}`, async () => {
      server.reset({ desktopReleases: [] })
      for (const f of releases) await publish(await release(f))
      assert.equal((await latest(client)).body.force, force)
    })
  }

  for (const [a, b, sign] of [
    ['1.0.1', '1.0.1', 0],
    ['1.0.10', '1.0.9', 1],
    ['2.0.0-beta.1', '2.0.0', -1],
    ['2.0.0-beta.2', '2.0.0-beta.11', -1],
    ['2.0.0-alpha', '2.0.0-1', 1],
    ['2.0.0+build.5', '2.0.0', 0],
  ]) {
    it(`orders ${a} against ${b}: ${sign}`, () => {
      assert.equal(Math.sign(compareVersions(parseVersion(a), parseVersion(b))), sign)
    })
  }

  it('takes the Base64 of a minisign file as a signature, nothing else', () => {
    assert.equal(isMinisignBase64(SIG), true)
    const firstTwoLines = Buffer.from(SIG, 'base64').toString('utf8').split('\n').slice(0, 2).join('\n') + '\n'
    assert.equal(isMinisignBase64(Buffer.from(firstTwoLines).toString('base64')), false)
    assert.equal(isMinisignBase64('untrusted comment: x'), false)
  })
})

describe('model pool', () => {
  it('never answers a key; an edit without a key keeps the stored one', async () => {
    const list = await api('GET', '/api/platform/models')
    assert.ok(list.body.items.every((m) => !('api_key' in m)))
    assert.equal(list.body.backup_model_id, 0)
    const m = list.body.items[1]
    assert.equal((await api('PUT', `/api/platform/models/${m.id}`, { body: { ...m, api_key: '', credit_price: 4 } })).status, 200)
    assert.equal(server.state.poolModels[1].api_key, 'sk-demo-0002')
    assert.deepEqual((await api('POST', '/api/platform/models/test', { body: { id: m.id } })).body, { ok: true, error: '' })
  })

  it('an edit is tested with the fields given, an empty key meaning the stored one', async () => {
    const m = (await api('GET', '/api/platform/models')).body.items[1]
    const test = async (fields) => (await api('POST', '/api/platform/models/test', { body: { id: m.id, kind: m.kind, model: m.model, ...fields } })).body
    assert.deepEqual(await test({ base_url: 'https://unreachable.x.test/v1', api_key: '' }), { ok: false, error: 'connect timeout' })
    assert.deepEqual(await test({ base_url: 'https://api.x.test/v1', api_key: '' }), { ok: true, error: '' })
    assert.equal((await test({ base_url: m.base_url, api_key: 'bad-new-key' })).ok, false)
    // the stored model itself is untouched
    assert.equal(server.state.poolModels[1].base_url, m.base_url)
  })

  for (const [body, ok] of [
    [{ kind: 1, base_url: 'https://api.x.test/v1', api_key: 'k', model: 'm' }, true],
    [{ kind: 1, base_url: 'https://api.x.test/v1', api_key: 'bad-key', model: 'm' }, false],
    [{ kind: 1, base_url: 'https://unreachable.x.test/v1', api_key: 'k', model: 'm' }, false],
    [{ kind: 1, base_url: 'ftp://api.x.test', api_key: 'k', model: 'm' }, false],
  ]) {
    it(`tests ${body.base_url} with key ${body.api_key}: ${ok}`, async () => {
      const r = await api('POST', '/api/platform/models/test', { body })
      assert.equal(r.body.ok, ok)
      assert.equal(r.body.error === '', ok)
    })
  }

  it('keeps one default chat model and one active embedding model; the fallback is set and cleared', async () => {
    const add = (f) => api('POST', '/api/platform/models', { body: { name: 'N', base_url: 'https://a.test/v1', api_key: 'k', model: 'm', credit_price: 2, enabled: true, is_default: false, ...f } })
    assert.equal((await add({ kind: 1, credit_price: 0 })).status, 400)
    assert.equal((await add({ kind: 1, api_key: '' })).status, 400)
    const chat = (await add({ kind: 1, is_default: true })).body.id
    const emb = (await add({ kind: 2 })).body.id
    const rows = server.state.poolModels
    assert.deepEqual(rows.filter((m) => m.kind === 1 && m.is_default).map((m) => m.id), [chat])
    assert.deepEqual(rows.filter((m) => m.kind === 2 && m.enabled).map((m) => m.id), [emb])
    assert.equal((await api('POST', `/api/platform/models/${emb}/backup`)).status, 400)
    await api('POST', '/api/platform/models/2/backup')
    assert.equal((await api('GET', '/api/platform/models')).body.backup_model_id, 2)
    await api('POST', '/api/platform/models/0/backup')
    assert.equal(server.state.poolBackupId, 0)
    assert.deepEqual(server.state.platformAudit.slice(-2).map((e) => e.event), ['set_backup', 'set_backup'])
  })
})

describe('overview, error log and reports', () => {
  it('counts workspaces and resellers from their records', async () => {
    const r = await api('GET', '/api/platform/overview')
    assert.equal(r.body.stats.total_tenants, server.state.tenants.length)
    assert.equal(r.body.stats.total_resellers, server.state.resellers.length)
    assert.equal(r.body.recent_tenants.length, server.state.tenants.length)
    assert.ok(r.body.recent_tenants.every((t) => t.status === 0 && typeof t.reseller_name === 'string'))
  })

  it('pages the error log by 20', async () => {
    const p2 = await api('GET', '/api/platform/system-errors?page=2')
    assert.equal(p2.body.total, 23)
    assert.equal(p2.body.items.length, 3)
  })

  it('reports 7 or 30 days, and exports them as CSV', async () => {
    const r30 = await api('GET', '/api/platform/reports?days=30')
    assert.equal(r30.body.income_daily.length, 30)
    assert.equal((await api('GET', '/api/platform/reports?days=9')).status, 400)
    const csv = await api('GET', '/api/platform/reports/export?days=7')
    assert.match(csv.raw.toString('utf8'), /income_cents,\d+/)
  })
})

describe('HTTPS mode', () => {
  it('speaks HTTPS with the given certificate', async (t) => {
    const dir = mkdtempSync(join(tmpdir(), 'ovrix-tls-'))
    t.after(() => rmSync(dir, { recursive: true, force: true }))
    execFileSync('openssl', [
      'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-keyout', join(dir, 'k.pem'),
      '-out', join(dir, 'c.pem'), '-days', '1', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
    ], { stdio: 'ignore' })
    const cert = readFileSync(join(dir, 'c.pem'))
    const tls = await startFakeServer({ tls: { cert, key: readFileSync(join(dir, 'k.pem')) } })
    t.after(() => tls.close())
    assert.match(tls.url, /^https:\/\/127\.0\.0\.1:\d+$/)
    const body = await new Promise((resolve, reject) => {
      request(tls.url + '/healthz', { ca: cert }, (res) => {
        let text = ''
        res.on('data', (c) => (text += c))
        res.on('end', () => resolve(text))
      }).on('error', reject).end()
    })
    assert.deepEqual(JSON.parse(body), { status: 'ok' })
  })
})
