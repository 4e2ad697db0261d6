// The desktop client's releases (`state.desktopReleases`) and installers
// (`state.desktopFiles`): the operators upload an installer, register it as a
// release and publish or delist it; the desktop shell's update check
// (GET /api/desktop/latest?platform=linux&arch=x86_64&version=…) is answered
// from them.
//
// The update answer: among the published Linux releases that carry a
// signature (an unsigned installer is distributed by hand only) and whose
// version is greater than the client's, the greatest version; its Debian
// package under "linux-x86_64-deb", its AppImage under "linux-x86_64", the
// signature as registered (the Base64 of the .minisig file). The offer is
// forced when any of those newer releases is forced or names a minimum
// version above the client's. Nothing newer: 204.

const UPLOAD_LIMIT = 256 << 20
const PLATFORMS = ['windows', 'macos-x64', 'macos-arm64', 'linux-deb', 'linux-appimage']
/** The update answer's package keys of the Linux releases. */
const UPDATE_KEYS = { 'linux-deb': 'linux-x86_64-deb', 'linux-appimage': 'linux-x86_64' }

// ---- semantic versions ----

const SEMVER =
  /^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(?:-((?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*)(?:\.(?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*))*))?(?:\+[0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*)?$/

/** {core: [major, minor, patch] as BigInt, pre: identifiers} or null. */
export function parseVersion(text) {
  const m = SEMVER.exec(String(text ?? ''))
  if (!m) return null
  return { core: [BigInt(m[1]), BigInt(m[2]), BigInt(m[3])], pre: m[4] ? m[4].split('.') : [] }
}

/** Semantic-version precedence of two parsed versions: <0, 0 or >0 (build metadata ignored). */
export function compareVersions(a, b) {
  for (let i = 0; i < 3; i++) if (a.core[i] !== b.core[i]) return a.core[i] < b.core[i] ? -1 : 1
  if (!a.pre.length || !b.pre.length) return (b.pre.length ? 1 : 0) - (a.pre.length ? 1 : 0)
  for (let i = 0; i < Math.min(a.pre.length, b.pre.length); i++) {
    const x = a.pre[i]
    const y = b.pre[i]
    if (x === y) continue
    const xn = /^\d+$/.test(x)
    const yn = /^\d+$/.test(y)
    if (xn && yn) return BigInt(x) < BigInt(y) ? -1 : 1
    if (xn !== yn) return xn ? -1 : 1
    return x < y ? -1 : 1
  }
  return a.pre.length - b.pre.length
}

/** A signature as the updater takes it: the Base64 of a minisign signature file. */
export function isMinisignBase64(text) {
  const s = String(text)
  if (!/^[A-Za-z0-9+/]+={0,2}$/.test(s) || s.length % 4 !== 0) return false
  const decoded = Buffer.from(s, 'base64').toString('utf8')
  const b64 = '[A-Za-z0-9+/]+={0,2}'
  return new RegExp(`^untrusted comment:[^\\n]*\\r?\\n${b64}\\r?\\ntrusted comment:[^\\n]*\\r?\\n${b64}(\\r?\\n)?$`).test(decoded)
}

function demoReleases(now) {
  const at = (d) => new Date(now - d * 86_400_000).toISOString()
  return [
    { version: '1.0.0', platform: 'windows', url: 'https://downloads.example.com/ovrix-desktop_1.0.0_x64.msi', size: 48_234_496, notes: 'First release.', published: true, created_at: at(60) },
    { version: '1.0.0', platform: 'linux-deb', url: 'https://downloads.example.com/ovrix-desktop_1.0.0_amd64.deb', size: 9_437_184, notes: 'First release.', published: true, created_at: at(60) },
  ]
}

export default {
  name: 'desktop-releases',
  texts: {
    drBadVersion: ['版本号须为语义化版本，如 3.0.0', 'The version must be a semantic version such as 3.0.0.'],
    drBadMinVersion: ['最低可用版本须为语义化版本，如 1.2.0，或留空', 'The minimum supported version must be a semantic version such as 1.2.0, or empty.'],
    drBadPlatform: ['未知平台', 'Unknown platform.'],
    drPkgRequired: ['请先上传安装包', 'Upload an installer first.'],
    drBadSignature: ['签名须为 updater .sig 文件的内容（minisign 签名的 Base64）', 'The signature must be the content of the updater .sig file (the Base64 of a minisign signature).'],
    drDuplicate: ['该平台已有此版本', 'This version already exists for this platform.'],
    drBadQuery: ['缺少或无效的版本参数', 'The version parameter is missing or not valid.'],
  },
  load(state, seed, now) {
    const rows = seed.desktopReleases ?? demoReleases(now)
    state.desktopReleases = rows.map((r, i) => ({
      id: i + 1,
      signature: '',
      notes: '',
      force: false,
      min_client_version: '',
      size: 0,
      published: false,
      created_at: new Date(now).toISOString(),
      ...r,
      published_at: r.published_at ?? (r.published ? (r.created_at ?? new Date(now).toISOString()) : ''),
    }))
    state.desktopFiles = []
  },
  routes({ route, state, clock, fail, body, iso, origin, multipartFile }) {
    const find = (id) => state.desktopReleases.find((r) => String(r.id) === String(id)) ?? fail(404, 'notFound')
    const row = ({ published_at: _p, ...r }) => r

    route('GET', '/api/platform/desktop/releases', () => ({
      items: [...state.desktopReleases].sort((a, b) => (a.created_at < b.created_at ? 1 : a.created_at > b.created_at ? -1 : b.id - a.id)).map(row),
    }))

    // One installer (multipart, field "file"); served at the address answered.
    route('POST', '/api/platform/desktop/upload', (ctx) => {
      const part = multipartFile(ctx.req.headers['content-type'], ctx.bytes, 'file')
      if (!part) fail(400, 'noFile')
      const id = state.desktopFiles.reduce((m, f) => Math.max(m, f.id), 0) + 1
      const name = part.filename.replace(/[\u0000-\u001f\u007f/\\]/g, '_').slice(0, 200) || 'installer'
      state.desktopFiles.push({ id, name, body: part.body })
      return { url: `${origin()}/files/desktop/${id}/${encodeURIComponent(name)}`, size: part.body.length }
    }, { uploadLimit: UPLOAD_LIMIT })

    route('GET', '/files/desktop/:id/:name', (ctx) => {
      const file = state.desktopFiles.find((f) => String(f.id) === ctx.params.id && f.name === ctx.params.name) ?? fail(404, 'notFound')
      ctx.res.writeHead(200, {
        'Content-Type': 'application/octet-stream',
        'Content-Length': file.body.length,
        'Content-Disposition': `attachment; filename="${encodeURIComponent(file.name)}"`,
        'Cache-Control': 'no-store',
        'X-Content-Type-Options': 'nosniff',
      })
      ctx.res.end(ctx.req.method === 'HEAD' ? undefined : file.body)
    }, { public: true })

    route('POST', '/api/platform/desktop/releases', (ctx) => {
      const b = body(ctx)
      const version = String(b.version ?? '').trim()
      if (!parseVersion(version)) fail(400, 'drBadVersion')
      const platform = String(b.platform ?? '')
      if (!PLATFORMS.includes(platform)) fail(400, 'drBadPlatform')
      const url = String(b.url ?? '').trim()
      if (!url) fail(400, 'drPkgRequired')
      const signature = String(b.signature ?? '').trim()
      if (signature && !isMinisignBase64(signature)) fail(400, 'drBadSignature')
      const min = String(b.min_client_version ?? '').trim()
      if (min && !parseVersion(min)) fail(400, 'drBadMinVersion')
      if (state.desktopReleases.some((r) => r.platform === platform && r.version === version)) fail(400, 'drDuplicate')
      const size = Number(b.size)
      const release = {
        id: state.desktopReleases.reduce((m, r) => Math.max(m, r.id), 0) + 1,
        version,
        platform,
        url,
        size: Number.isSafeInteger(size) && size > 0 ? size : 0,
        signature,
        notes: typeof b.notes === 'string' ? b.notes : '',
        force: b.force === true,
        min_client_version: min,
        published: false,
        published_at: '',
        created_at: iso(clock.now()),
      }
      state.desktopReleases.push(release)
      return { id: release.id }
    })

    route('PUT', '/api/platform/desktop/releases/:id/published', (ctx) => {
      const r = find(ctx.params.id)
      const on = body(ctx).published === true
      if (on && !r.published) r.published_at = iso(clock.now())
      r.published = on
      return {}
    })

    route('DELETE', '/api/platform/desktop/releases/:id', (ctx) => {
      const r = find(ctx.params.id)
      state.desktopReleases.splice(state.desktopReleases.indexOf(r), 1)
      return {}
    })

    // The desktop shell's update check.
    route('GET', '/api/desktop/latest', (ctx) => {
      const current = parseVersion(ctx.query.version)
      if (!current) fail(400, 'drBadQuery')
      const none = () => {
        ctx.res.writeHead(204, { 'Cache-Control': 'no-store' })
        ctx.res.end()
      }
      if (ctx.query.platform !== 'linux' || ctx.query.arch !== 'x86_64') return none()
      const newer = state.desktopReleases
        .filter((r) => r.published && r.signature && UPDATE_KEYS[r.platform])
        .map((r) => ({ r, v: parseVersion(r.version) }))
        .filter(({ v }) => v && compareVersions(v, current) > 0)
      if (!newer.length) return none()
      const best = newer.reduce((a, b) => (compareVersions(b.v, a.v) > 0 ? b : a))
      const same = newer.filter(({ v }) => compareVersions(v, best.v) === 0).map(({ r }) => r)
      const platforms = {}
      for (const r of [...same].sort((a, b) => a.id - b.id)) {
        platforms[UPDATE_KEYS[r.platform]] = { url: new URL(r.url, origin()).href, signature: r.signature }
      }
      const main = same.find((r) => r.platform === 'linux-deb') ?? same[0]
      const force = newer.some(({ r }) => r.force || (r.min_client_version && compareVersions(current, parseVersion(r.min_client_version)) < 0))
      return {
        version: main.version,
        notes: main.notes,
        pub_date: main.published_at || main.created_at,
        platforms,
        force,
      }
    }, { public: true })
  },
}
