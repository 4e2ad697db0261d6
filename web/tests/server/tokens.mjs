// Password hashes and bearer tokens of the fake server.
// Tokens are JWTs signed with HS256 and a secret made fresh for every server
// instance, so a token never outlives the process that issued it.
import { createHmac, randomBytes, scryptSync, timingSafeEqual } from 'node:crypto'

const b64url = (buf) => Buffer.from(buf).toString('base64url')

export function hashPassword(password) {
  const salt = randomBytes(16)
  // A low scrypt cost: these are demo accounts, and logins must stay quick.
  const hash = scryptSync(String(password), salt, 32, { N: 1024 })
  return { salt, hash }
}

export function checkPassword(stored, password) {
  if (!stored || typeof password !== 'string') return false
  const hash = scryptSync(password, stored.salt, 32, { N: 1024 })
  return timingSafeEqual(hash, stored.hash)
}

export function newSecret() {
  return randomBytes(32)
}

export function signToken(secret, claims) {
  const head = b64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }))
  const body = b64url(JSON.stringify(claims))
  const sig = b64url(createHmac('sha256', secret).update(`${head}.${body}`).digest())
  return `${head}.${body}.${sig}`
}

// The claims of a token with a valid signature, or null. Expiry and
// revocation are the caller's business (they depend on the server's clock).
export function readToken(secret, token) {
  if (typeof token !== 'string') return null
  const parts = token.split('.')
  if (parts.length !== 3) return null
  const want = createHmac('sha256', secret).update(`${parts[0]}.${parts[1]}`).digest()
  const got = Buffer.from(parts[2], 'base64url')
  if (got.length !== want.length || !timingSafeEqual(got, want)) return null
  try {
    const head = JSON.parse(Buffer.from(parts[0], 'base64url').toString('utf8'))
    if (head?.alg !== 'HS256') return null
    const claims = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'))
    return claims && typeof claims === 'object' ? claims : null
  } catch {
    return null
  }
}

export function randomHandle(bytes = 24) {
  return randomBytes(bytes).toString('hex')
}
