// The platform operations' rules: the release form, the audit log's filter
// and labels, the report's figures, the model test body and the
// announcement save that never creates twice.
import { beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { apiClient } from '@/api/http'
import {
  PLATFORM_KEYS,
  auditDetail,
  auditEventLabel,
  auditExportQuery,
  auditQuery,
  auditTone,
  bigCount,
  blankRelease,
  guessPlatform,
  kindCredits,
  kindLabel,
  modelTestBody,
  otherCurrencies,
  platformLabel,
  releaseBody,
  releaseFormError,
  saveAnnouncement,
  sizeText,
  blankModel,
  type AnnouncementMemo,
} from '@/api/platform-ops'
import { setLang } from '@/i18n'
import { installFakeHttp, type FakeHttp } from './fake-http'

beforeAll(() => setLang('en'))

describe('the release form', () => {
  it('offers the five platform keys in order, each with its label; other keys show as they are', () => {
    expect(PLATFORM_KEYS.map((k) => [k, platformLabel(k)])).toEqual([
      ['windows', 'Windows'],
      ['macos-x64', 'macOS (Intel)'],
      ['macos-arm64', 'macOS (Apple Silicon)'],
      ['linux-deb', 'Linux (deb)'],
      ['linux-appimage', 'Linux (AppImage)'],
    ])
    expect(platformLabel('linux-rpm')).toBe('linux-rpm')
  })

  it.each([
    ['Setup.EXE', 'windows'],
    ['ovrix.msi', 'windows'],
    ['ovrix_arm64.deb', 'macos-arm64'],
    ['ovrix-aarch64.dmg', 'macos-arm64'],
    ['ovrix.dmg', 'macos-x64'],
    ['ovrix-desktop_2.0.0_amd64.deb', 'linux-deb'],
    ['ovrix-2.0.0.AppImage', 'linux-appimage'],
    ['ovrix.AppImage.tar.gz', 'linux-appimage'],
    ['ovrix.app.tar.gz', 'linux-deb'],
    ['ovrix.sig', 'linux-deb'],
  ])('a file named %s presets %s (else the select keeps linux-deb)', (name, want) => {
    expect(guessPlatform(name, 'linux-deb')).toBe(want)
  })

  it.each([
    [0, '0 KB'],
    [1536, '2 KB'],
    [1048576, '1024 KB'],
    [1048577, '1.0 MB'],
    [1572864, '1.5 MB'],
  ])('%i bytes show as %s', (bytes, text) => {
    expect(sizeText(bytes)).toBe(text)
  })

  it.each([
    ['no upload', {}, 'dr.pkgRequired'],
    ['an upload, nothing else', { url: 'https://h/x.deb' }, ''],
    ['an empty signature (hand-distributed installer)', { url: 'https://h/x.msi', platform: 'windows', signature: '' }, ''],
    ['an empty signature on a Linux package', { url: 'https://h/x.deb', platform: 'linux-deb', signature: '   ' }, ''],
  ])('%s: error %j', (_what, fields, error) => {
    expect(releaseFormError({ ...blankRelease(), ...fields })).toBe(error)
  })

  it.each([
    ['version and minimum version trimmed', { version: ' 2.0.0\n', min_client_version: ' 1.5.0 ' }, { version: '2.0.0', min_client_version: '1.5.0' }],
    ['a pasted .sig content loses its line break', { signature: 'dW50cnVzdGVk\n' }, { signature: 'dW50cnVzdGVk' }],
    ['an empty signature is sent empty', { signature: '' }, { signature: '' }],
    ['notes as typed', { notes: '  Fixes\n' }, { notes: '  Fixes\n' }],
    ['force only when checked', { force: true }, { force: true }],
  ])('the body: %s', (_what, fields, want) => {
    const body = releaseBody({ ...blankRelease(), url: 'https://h/x.deb', size: 10, ...fields })
    expect(body).toMatchObject(want)
    expect(Object.keys(body).sort()).toEqual(['force', 'min_client_version', 'notes', 'platform', 'signature', 'size', 'url', 'version'])
  })

  it('starts from the defaults', () => {
    expect(blankRelease()).toEqual({ version: '', platform: 'windows', url: '', size: 0, signature: '', notes: '', force: false, min_client_version: '' })
  })
})

describe('the audit log', () => {
  it.each([
    [{ from: '', to: '', adminId: 0, events: '' }, 1, { from: '', to: '', admin_id: 0, events: '', page: 1 }],
    [{ from: '2024-05-01', to: '2024-05-31', adminId: 2, events: 'plan_change,pack_change' }, 3, { from: '2024-05-01', to: '2024-05-31', admin_id: 2, events: 'plan_change,pack_change', page: 3 }],
    [{ from: '', to: '2024-05-31', adminId: Number('x'), events: '' }, 2, { from: '', to: '2024-05-31', admin_id: 0, events: '', page: 2 }],
  ])('filter %j on page %i queries %j (always all five)', (filter, page, query) => {
    expect(auditQuery(filter, page)).toEqual(query)
  })

  it.each([
    [{ from: '', to: '' }, {}],
    [{ from: '2024-05-01', to: '' }, { from: '2024-05-01' }],
    [{ from: '2024-05-01', to: '2024-05-31' }, { from: '2024-05-01', to: '2024-05-31' }],
  ])('the export of %j asks only for the dates set: %j', (f, q) => {
    expect(auditExportQuery({ ...f, adminId: 3, events: 'order_refund' } as never)).toEqual(q)
  })

  it.each([
    ['tenant_status', 'amber', 'Workspace enabled/disabled'],
    ['reseller_disable', 'amber', 'Reseller disabled'],
    ['platform_admin_disable', 'amber', 'Admin disabled'],
    ['order_refund', 'red', 'Order refunded'],
    ['withdrawal_review', 'green', 'Withdrawal reviewed'],
    ['plan_change', 'grey', 'Plan changed'],
    ['custom_probe', 'grey', 'custom_probe'],
  ])('%s: %s badge labelled %s', (code, tone, label) => {
    expect(auditTone(code)).toBe(tone)
    expect(auditEventLabel(code)).toBe(label)
  })

  it.each([
    [{ event: 'plan_change', detail: { target: 'Pro' } }, 'Plan changed: Pro'],
    [{ event: 'plan_change', detail: { target: '' } }, 'Plan changed'],
    [{ event: 'plan_change', detail: null }, 'Plan changed'],
    [{ event: 'odd', detail: { target: 7 } }, 'odd: 7'],
  ])('detail of %j: %s', (entry, text) => {
    expect(auditDetail(entry)).toBe(text)
  })
})

describe('the platform report', () => {
  it.each([
    ['en', 25000, '30k'],
    ['zh-CN', 25000, '3 万'],
    ['en', 9999, '9,999'],
    ['en', 10000, '10k'],
    ['en', 14999, '10k'],
    ['en', 15000, '20k'],
  ])('in %s a token count of %i reads %s', async (lang, n, text) => {
    await setLang(lang)
    expect(bigCount(n)).toBe(text)
    await setLang('en')
  })

  it.each([
    [1, 'AI chat', '1,200'],
    [4, 'Live translation', '-'],
    [6, 'Embedding', '-'],
    [9, 'Type 9', '-'],
  ])('kind %i is %s with credits %s', (kind, label, credits) => {
    const scenes = [{ scene: 'chat', credits: 1200 }, { scene: 'embed', credits: 5 }]
    expect(kindLabel(kind)).toBe(label)
    expect(kindCredits(kind, scenes)).toBe(credits)
  })

  it('adds revenue lines only for currencies other than CNY, codes trimmed', () => {
    expect(otherCurrencies([{ currency: 'CNY ', cents: 100 }, { currency: ' USD', cents: 250 }, { currency: '', cents: 1 }])).toEqual([['USD', 250]])
  })
})

describe('the model test body', () => {
  it.each([
    ['a new model', { ...blankModel(1), base_url: 'https://a/v1', api_key: 'k', model: 'm' }, { kind: 1, base_url: 'https://a/v1', api_key: 'k', model: 'm' }],
    ['an edit without a typed key: the fields as edited, with the stored key', { ...blankModel(2), id: 7, base_url: 'https://a/v1', api_key: '', model: 'm' }, { id: 7, kind: 2, base_url: 'https://a/v1', api_key: '', model: 'm' }],
    ['an edit with a typed key', { ...blankModel(1), id: 7, base_url: 'https://b/v1', api_key: 'new', model: 'm2' }, { kind: 1, base_url: 'https://b/v1', api_key: 'new', model: 'm2' }],
  ])('%s', (_what, form, body) => {
    expect(modelTestBody(form)).toEqual(body)
  })
})

describe('saving an announcement', () => {
  let http: FakeHttp
  beforeEach(() => {
    http = installFakeHttp(apiClient)
    http.on('POST', '/platform/announcements', { body: { id: 41 } })
    http.on('PUT', '/platform/announcements/41', {})
  })

  it('a retried "save and publish" publishes the draft made by the failed attempt instead of creating another', async () => {
    let fails = 1
    http.on('POST', '/platform/announcements/41/publish', () => (fails-- > 0 ? { status: 500, body: { message: 'down' } } : {}))
    const memo: AnnouncementMemo = {}
    await expect(saveAnnouncement(null, { title: 'T', content: 'C' }, true, memo)).rejects.toThrow()
    expect(memo.createdId).toBe(41)
    await saveAnnouncement(null, { title: 'T', content: 'C' }, true, memo)
    expect(http.requests.map((r) => r.method + ' ' + r.url)).toEqual([
      'POST /platform/announcements',
      'POST /platform/announcements/41/publish',
      'POST /platform/announcements/41/publish',
    ])
  })

  it('text changed between the attempts is stored on that draft first', async () => {
    http.on('POST', '/platform/announcements/41/publish', { status: 500 })
    const memo: AnnouncementMemo = {}
    await expect(saveAnnouncement(null, { title: 'T', content: 'C' }, true, memo)).rejects.toThrow()
    http.on('POST', '/platform/announcements/41/publish', {})
    await saveAnnouncement(null, { title: 'T2', content: 'C' }, true, memo)
    expect(http.requests.map((r) => r.method + ' ' + r.url)).toEqual([
      'POST /platform/announcements',
      'POST /platform/announcements/41/publish',
      'PUT /platform/announcements/41',
      'POST /platform/announcements/41/publish',
    ])
    expect(http.requests[2].data).toEqual({ title: 'T2', content: 'C' })
  })

  it('an edited draft is PUT as typed, and a draft save does not publish', async () => {
    http.on('PUT', '/platform/announcements/5', {})
    await saveAnnouncement(5, { title: ' T ', content: 'C' }, false, {})
    expect(http.requests.map((r) => [r.method, r.url, r.data])).toEqual([['PUT', '/platform/announcements/5', { title: ' T ', content: 'C' }]])
  })
})
