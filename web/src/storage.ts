// Every key the console keeps in localStorage and sessionStorage, and what
// signing in and out does to them. No other module spells a key by hand.
//
// localStorage survives reloads and restarts of the desktop shell;
// sessionStorage lives only as long as the tab or window. All values are text.

/** localStorage keys. */
export const LS = {
  /** agent-realm bearer token (agent or tenant administrator) */
  token: 'token',
  /** "1" for a tenant administrator, anything else an agent */
  role: 'role',
  userName: 'user_name',
  /** decimal text */
  userId: 'user_id',
  tenantName: 'tenant_name',
  workLang: 'work_lang',
  platformToken: 'platform_token',
  platformName: 'platform_name',
  portalToken: 'portal_token',
  /** UI language code, written by setLang */
  lang: 'lang',
  /** server base address without trailing "/" (desktop shell only) */
  serverAddr: 'server_addr',
  /** alert volume 0 to 100, decimal text */
  soundVolume: 'sound_volume',
  idleLockMin: 'idle_lock_min',
  tenantCurrency: 'tenant_currency',
  /** "1" collapsed, "0" expanded */
  sidebarCollapsed: 'sidebar_collapsed',
  custCols: 'cust_cols',
  onboardDone: 'onboard_done',
  uiLang: 'ui_lang',
} as const

/** sessionStorage keys. */
export const SS = {
  preToken: 'pre_token',
  totpEmail: 'totp_email',
  platformPreToken: 'p_pre_token',
  platformTotpMode: 'p_totp_mode',
  kbQuote: 'kb_quote',
} as const

export type LocalKey = (typeof LS)[keyof typeof LS]
export type SessionKey = (typeof SS)[keyof typeof SS]

/** The three token realms; each has its own token and is independent. */
export type Realm = 'app' | 'platform' | 'portal'

export const REALM_TOKEN: Record<Realm, LocalKey> = {
  app: LS.token,
  platform: LS.platformToken,
  portal: LS.portalToken,
}

/** Removed by the agent-realm logout (the rest of logout is clearLocalData). */
export const AGENT_LOGOUT_KEYS: readonly LocalKey[] = [LS.token, LS.role, LS.userName, LS.tenantName]

/** Removed by the desktop shell's quit script (kept here for reference and tests). */
export const SHELL_QUIT_KEYS: readonly LocalKey[] = [
  LS.token,
  LS.role,
  LS.userName,
  LS.userId,
  LS.tenantName,
  LS.workLang,
]

/** Kept by clearLocalData in the desktop shell. */
export const KEPT_BY_CLEAR: readonly LocalKey[] = [LS.serverAddr, LS.lang]

function store(kind: 'local' | 'session'): Storage | null {
  try {
    return kind === 'local' ? window.localStorage : window.sessionStorage
  } catch {
    return null
  }
}

/** The stored text, or "" when absent (an empty text counts as absent everywhere). */
export function lsGet(key: LocalKey): string {
  try {
    return store('local')?.getItem(key) ?? ''
  } catch {
    return ''
  }
}

export function lsSet(key: LocalKey, value: string): void {
  try {
    store('local')?.setItem(key, value)
  } catch {
    /* storage full or disabled: nothing to do */
  }
}

export function lsRemove(...keys: LocalKey[]): void {
  const s = store('local')
  for (const k of keys) {
    try {
      s?.removeItem(k)
    } catch {
      /* ignore */
    }
  }
}

export function ssGet(key: SessionKey): string {
  try {
    return store('session')?.getItem(key) ?? ''
  } catch {
    return ''
  }
}

export function ssSet(key: SessionKey, value: string): void {
  try {
    store('session')?.setItem(key, value)
  } catch {
    /* ignore */
  }
}

export function ssRemove(...keys: SessionKey[]): void {
  const s = store('session')
  for (const k of keys) {
    try {
      s?.removeItem(k)
    } catch {
      /* ignore */
    }
  }
}

// ---- signing in and out, per realm ----

export interface AgentSignIn {
  token: string
  role: number | string
  name?: string | null
  userId?: number | string | null
}

/** Agent or tenant administrator signed in: token, role, user_name, user_id. */
export function storeAgentSignIn(s: AgentSignIn): void {
  lsSet(LS.token, s.token)
  lsSet(LS.role, String(s.role))
  lsSet(LS.userName, s.name ?? '')
  if (s.userId !== undefined && s.userId !== null) lsSet(LS.userId, String(s.userId))
}

/** The storage part of the agent-realm logout; user_id and work_lang stay. */
export function removeAgentSignIn(): void {
  lsRemove(...AGENT_LOGOUT_KEYS)
}

/** A 401 in a realm removes only that realm's token. */
export function dropRealmToken(realm: Realm): void {
  lsRemove(REALM_TOKEN[realm])
}

export function realmToken(realm: Realm): string {
  return lsGet(REALM_TOKEN[realm])
}

export function storePlatformSignIn(token: string, name?: string | null): void {
  lsSet(LS.platformToken, token)
  if (name !== undefined && name !== null) lsSet(LS.platformName, name)
}

/** Platform logout removes the token only; platform_name stays. */
export function removePlatformSignIn(): void {
  lsRemove(LS.platformToken)
}

export function storePortalSignIn(token: string): void {
  lsSet(LS.portalToken, token)
}

export function removePortalSignIn(): void {
  lsRemove(LS.portalToken)
}

/** The stored role is that of a tenant administrator. */
export function isAdminRole(): boolean {
  return lsGet(LS.role) === '1'
}
