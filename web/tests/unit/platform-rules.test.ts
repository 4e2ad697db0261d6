// The rules of registration, the platform operators' sign-in and the platform
// settings, as tables: what the sign-up form shows per registration mode, the
// region and currency defaults, the two-step page's mode, where a platform
// sign-in lands, and how the settings page turns its rows into what it saves.
import { beforeEach, describe, expect, it } from 'vitest'
import {
  afterPlatformPassword,
  domainsFromText,
  finishPlatformLogin,
  inviteState,
  langRowsToParams,
  paramsToRows,
  rowsToParams,
  subprocessorsToSave,
  totpModeOf,
  type ParamRow,
  type PlatformLoginAnswer,
} from '@/api/platform'
import { afterPortalLogin } from '@/api/portal'
import { captchaImage, defaultRegion, regionCurrency, registerLayout, type Trial } from '@/api/register'
import { activeMenuPath } from '@/components/side-shell'
import { platformMenu, platformTitleKey } from '@/layouts/platform-menu'
import { portalMenu, portalTitleKey } from '@/layouts/portal-menu'

beforeEach(() => {
  localStorage.clear()
  sessionStorage.clear()
})

describe('registration: what the form shows per mode', () => {
  const trial: Trial = { days: 14, max_agents: 2, gift_credits: 500 }
  // [mode, ref, trial, referral box, trial banner, closed note, form, invite field]
  const table: [string, string, Trial | null, boolean, boolean, boolean, boolean, boolean][] = [
    ['open', '', trial, false, true, false, true, false],
    ['open', '', null, false, false, false, true, false],
    ['open', 'R1', trial, true, true, false, true, false],
    ['invite', '', trial, false, true, false, true, true],
    ['invite', 'R1', null, true, false, false, true, true],
    ['closed', '', trial, false, false, true, false, false],
    ['closed', 'R1', trial, true, false, false, true, false],
    // a mode the console does not know is neither closed nor invite-only
    ['waitlist', '', trial, false, true, false, true, false],
  ]
  it.each(table)('%s, ref "%s"', (mode, ref, t, referralBox, trialBanner, closedNote, form, inviteField) => {
    expect(registerLayout(mode, ref, t)).toEqual({ referralBox, trialBanner, closedNote, form, inviteField })
  })
})

describe('registration: region and currency', () => {
  it.each([
    ['', 'CN', 'CNY'],
    ['zh-CN', 'CN', 'CNY'],
    ['zh-TW', 'TW', 'TWD'],
    ['en', 'US', 'USD'],
    ['ar', 'AE', 'AED'],
    ['de', 'DE', 'EUR'],
    ['fr', 'FR', 'EUR'],
    ['es', 'ES', 'EUR'],
    ['ja', 'JP', 'JPY'],
    ['ko', 'KR', 'KRW'],
    ['ru', 'RU', 'RUB'],
    ['pt-BR', 'US', 'USD'],
  ])('language "%s" → %s, %s', (lang, region, currency) => {
    expect(defaultRegion(lang)).toBe(region)
    expect(regionCurrency(defaultRegion(lang))).toBe(currency)
  })

  it.each([
    ['SA', 'USD'],
    ['HK', 'HKD'],
    ['GB', 'GBP'],
    ['SG', 'SGD'],
    ['XX', 'USD'],
  ])('region %s → %s', (region, currency) => {
    expect(regionCurrency(region)).toBe(currency)
  })

  it('the captcha is an image address, never markup; no SVG, no image', () => {
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script></svg>'
    const src = captchaImage(svg)
    expect(src.startsWith('data:image/svg+xml;charset=utf-8,')).toBe(true)
    expect(src).not.toMatch(/[<>"]/)
    expect(decodeURIComponent(src.slice(src.indexOf(',') + 1))).toBe(svg)
    expect(captchaImage('')).toBe('')
  })
})

describe('platform sign-in: the two-step page and where a sign-in lands', () => {
  it.each([
    ['setup', 'setup'],
    ['verify', 'verify'],
    ['', 'verify'],
    ['SETUP', 'verify'],
    ['anything', 'verify'],
  ])('stored mode "%s" → %s', (stored, mode) => {
    expect(totpModeOf(stored)).toBe(mode)
  })

  // [answer, path, p_totp_mode stored, platform_token stored]
  const table: [PlatformLoginAnswer, string, string | null, string | null][] = [
    [{ pre_token: 'P', need_totp_setup: true }, '/platform/totp', 'setup', null],
    [{ pre_token: 'P', need_totp_setup: false }, '/platform/totp', 'verify', null],
    [{ pre_token: 'P' }, '/platform/totp', 'verify', null],
    [{ pre_token: '', token: 'T', name: 'Rita' }, '/platform', null, 'T'],
    [{ token: 'T', name: 'Rita', must_change_password: true }, '/platform/change-password', null, 'T'],
  ]
  it.each(table)('%j → %s', (answer, path, mode, token) => {
    expect(afterPlatformPassword(answer)).toBe(path)
    expect(sessionStorage.getItem('p_totp_mode')).toBe(mode)
    expect(sessionStorage.getItem('p_pre_token')).toBe(mode ? 'P' : null)
    expect(localStorage.getItem('platform_token')).toBe(token)
  })

  it('finishing ends the pending login and keeps the operator name', () => {
    sessionStorage.setItem('p_pre_token', 'P')
    sessionStorage.setItem('p_totp_mode', 'setup')
    expect(finishPlatformLogin({ token: 'T2', name: 'Omar', must_change_password: false })).toBe('/platform')
    expect(sessionStorage.getItem('p_pre_token')).toBeNull()
    expect(sessionStorage.getItem('p_totp_mode')).toBeNull()
    expect(localStorage.getItem('platform_name')).toBe('Omar')
  })

  it.each([
    [{ token: 'R', must_change_password: true }, '/portal/change-password'],
    [{ token: 'R' }, '/portal'],
  ])('reseller %j → %s', (answer, path) => {
    expect(afterPortalLogin(answer)).toBe(path)
    expect(localStorage.getItem('portal_token')).toBe('R')
  })
})

describe('platform settings: rows to what is saved', () => {
  const rows = (...pairs: [string, string][]): ParamRow[] => pairs.map(([name, value]) => ({ name, value }))

  it.each([
    ['blank names dropped', rows(['', 'x'], ['  ', 'y'], ['a', '1']), { a: '1' }],
    ['names trimmed, values as typed', rows([' user ', ' me ']), { user: ' me ' }],
    ['a later duplicate wins', rows(['a', '1'], ['b', '2'], [' a', '3']), { a: '3', b: '2' }],
    ['empty values kept', rows(['username', ''], ['password', '']), { username: '', password: '' }],
    ['no rows', rows(), {}],
  ])('%s', (_name, input, want) => {
    expect(rowsToParams(input)).toEqual(want)
  })

  it('a language whose rows are all blank is not sent', () => {
    expect(langRowsToParams({ en: rows(['content', 'Code {code}']), de: rows(['', 'x']), ja: [] })).toEqual({
      en: { content: 'Code {code}' },
    })
  })

  it.each([
    [{ a: 1, b: true, c: null, d: 'x' }, rows(['a', '1'], ['b', 'true'], ['c', ''], ['d', 'x'])],
    [{ nested: { k: 1 } }, rows(['nested', '{"k":1}'])],
    [null, []],
    [['a'], []],
  ])('stored %j → rows as text', (stored, want) => {
    expect(paramsToRows(stored)).toEqual(want)
  })

  it('blocked domains: trimmed, lower-cased, empty lines dropped', () => {
    expect(domainsFromText('  Mailinator.COM \n\n\r\n temp-mail.org\n   \n')).toEqual(['mailinator.com', 'temp-mail.org'])
    expect(domainsFromText('')).toEqual([])
  })

  it('subprocessors with a blank name are dropped, the others kept in order', () => {
    const input = [
      { name: 'B Cloud', purpose: 'hosting', region: 'EU' },
      { name: '  ', purpose: 'x', region: 'y' },
      { name: 'A Mail', purpose: 'email', region: 'US' },
    ]
    expect(subprocessorsToSave(input).map((r) => r.name)).toEqual(['B Cloud', 'A Mail'])
  })

  it.each([
    [{ voided_at: '2030-01-01', used_tenant_id: 3 }, 'voided'],
    [{ voided_at: null, used_tenant_id: 3 }, 'used'],
    [{ voided_at: null, used_tenant_id: 0 }, 'used'],
    [{ voided_at: null, used_tenant_id: null }, 'unused'],
  ])('invite code %j is %s', (c, state) => {
    expect(inviteState(c)).toBe(state)
  })
})

describe('platform console and reseller portal frames', () => {
  it('has the nineteen platform entries and the five portal entries', () => {
    expect(platformMenu).toHaveLength(19)
    expect(new Set(platformMenu.map((m) => m.path)).size).toBe(19)
    expect(portalMenu.map((m) => m.path)).toEqual(['/portal', '/portal/records', '/portal/commission', '/portal/withdraw', '/portal/profile'])
  })

  it.each([
    ['/platform', 'nav.p.home', '/platform'],
    ['/platform/packs', 'nav.p.packsTitle', '/platform/packs'],
    ['/platform/settings', 'nav.p.settings', '/platform/settings'],
    ['/platform/tenants/7', 'nav.p.default', '/platform/tenants'],
    ['/platform/nothing', 'nav.p.default', '/platform'],
  ])('platform %s: title %s, entry %s marked', (path, title, active) => {
    expect(platformTitleKey(path)).toBe(title)
    expect(activeMenuPath(platformMenu, path)).toBe(active)
  })

  it.each([
    ['/portal', 'nav.r.customers'],
    ['/portal/withdraw', 'nav.r.withdraw'],
    ['/portal/change-password', 'nav.r.default'],
  ])('portal %s: title %s', (path, title) => {
    expect(portalTitleKey(path)).toBe(title)
  })
})
