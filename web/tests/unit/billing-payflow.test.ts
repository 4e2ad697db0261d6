// startPayment against a fake REST server: which dialogs come in which order,
// what is requested and opened, and the outcome of each ending.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import { apiClient } from '@/api/http'
import { startPayment, type PayOutcome } from '@/composables/payflow'
import { setLang } from '@/i18n'
import { dialog, toasts } from '@/ui/host'
import { installFakeHttp, type FakeHttp } from './fake-http'

let http: FakeHttp
/** the addresses shown in tabs the page opened */
let opened: string[]
/** tabs opened and closed again without an address */
let closed: number
/** how many more tab openings the browser refuses (a pop-up blocker) */
let blocks: number

const ORDER = { id: 42 }
const OPEN_PAY = { code: 'openpay', name: 'Open Pay', kind: 'openpay' }
const MOR = { code: 'mor-eu', name: '', kind: 'mor' }

function serve(config: unknown, { payUrl = 'https://pay.example.test/c/42' as unknown, payUrlFails = false, simFails = false } = {}) {
  http = installFakeHttp(apiClient)
    .on('GET', '/admin/billing/pay-config', config instanceof Error ? { status: 500, body: { message: 'down' } } : { body: config })
    .on('POST', '/admin/billing/pay-url', payUrlFails ? { status: 400, body: { message: 'channel refused' } } : { body: { pay_url: payUrl } })
    .on('POST', '/admin/billing/simulate-pay', simFails ? { status: 409, body: { message: 'already paid' } } : { body: {} })
}

/** Answers the dialogs as they come ("ok", "cancel", or a choice's value); records what was asked. */
async function run(answers: string[]): Promise<{ outcome: PayOutcome; asked: string[]; titles: string[] }> {
  const asked: string[] = []
  const titles: string[] = []
  let outcome: PayOutcome | undefined
  const p = startPayment(ORDER).then((o) => (outcome = o))
  for (;;) {
    await flushPromises()
    if (outcome !== undefined) break
    const d = dialog.value
    if (!d) continue
    const r = d.request
    titles.push(r.title)
    asked.push(r.kind === 'choice' ? `choice:${r.options.map((o) => `${o.value}=${o.label}/${o.hint}`).join(',')}` : r.message)
    const a = answers.shift()
    if (a === undefined) throw new Error('unexpected dialog: ' + r.message)
    if (a === 'cancel') d.answer(false)
    else d.answer(true)
  }
  await p
  return { outcome: outcome!, asked, titles }
}

const posted = (path: string) => http.requests.filter((r) => r.method === 'POST' && r.url === path).map((r) => r.data)
const toastList = () => toasts.map((t) => `${t.type}:${t.text}`)

const REDIRECT = 'A payment page will open. Your balance updates automatically after payment. Continue?'
const SIM = 'Test mode: the simulated payment credits instantly with no real charge. For integration testing only. Proceed?'

beforeAll(() => setLang('en'))
beforeEach(() => {
  toasts.splice(0)
  opened = []
  closed = 0
  blocks = 0
  // A browser's tab: opened empty within the click, pointed at the address later.
  vi.spyOn(window, 'open').mockImplementation(() => {
    if (blocks > 0) {
      blocks--
      return null
    }
    const tab = {
      opener: {},
      close: () => closed++,
      location: {
        set href(url: string) {
          opened.push(url)
        },
      },
    }
    return tab as unknown as Window
  })
})
afterEach(() => {
  dialog.value?.answer(false)
  vi.restoreAllMocks()
})

describe('startPayment', () => {
  it('one ready channel: no choice, the redirect confirmation, then the page opens', async () => {
    serve({ ready: true, simulate: true, providers: [OPEN_PAY] })
    const { outcome, asked } = await run(['ok'])
    expect(outcome).toBe('redirect')
    expect(asked).toEqual([REDIRECT])
    expect(posted('/admin/billing/pay-url')).toEqual([{ order_id: 42, channel: 'alipay', provider: 'openpay' }])
    expect(opened).toEqual(['https://pay.example.test/c/42'])
    expect(toastList()).toEqual(['info:Payment page opened. Refresh here after paying.'])
  })

  it('several channels: a choice in list order, a nameless one under its code, the kind as hint', async () => {
    serve({ ready: true, simulate: false, providers: [OPEN_PAY, MOR, { code: 'epay', name: 'E', kind: 'cnpay' }] })
    http.on('POST', '/admin/billing/pay-url', (req) => ({ body: { pay_url: 'https://p.test/' + (req.data as { provider: string }).provider } }))
    const { outcome, asked } = await run(['ok', 'ok'])
    expect(asked[0]).toBe(
      'choice:openpay=Open Pay/Open Pay (HMAC-SHA256),mor-eu=mor-eu/Merchant of Record,epay=E/Aggregate gateway (MD5)',
    )
    expect(outcome).toBe('redirect')
    // the first option is preselected
    expect(opened).toEqual(['https://p.test/openpay'])
  })

  it.each([
    ['the channel choice is cancelled', [OPEN_PAY, MOR], ['cancel', 'ok'], ['choice', SIM]],
    ['the redirect is declined', [OPEN_PAY], ['cancel', 'ok'], [REDIRECT, SIM]],
  ])('ready and simulated, %s: the simulated payment follows', async (_what, providers, answers, want) => {
    serve({ ready: true, simulate: true, providers })
    const { outcome, asked } = await run(answers)
    expect(asked.map((a) => (a.startsWith('choice:') ? 'choice' : a))).toEqual(want)
    expect(outcome).toBe('paid')
    expect(posted('/admin/billing/simulate-pay')).toEqual([{ order_id: 42 }])
    expect(posted('/admin/billing/pay-url')).toEqual([])
    expect(toastList()).toEqual(['success:Simulated payment done (test only, no real charge)'])
  })

  it.each([
    ['no channel offered', [], []],
    ['the redirect declined', [OPEN_PAY], ['cancel']],
  ])('ready, not simulated, %s: "none" without a message', async (_what, providers, answers) => {
    serve({ ready: true, simulate: false, providers })
    const { outcome } = await run(answers)
    expect(outcome).toBe('none')
    expect(toastList()).toEqual([])
    expect(http.requests.filter((r) => r.method === 'POST')).toEqual([])
  })

  it('a failed pay-url request shows the error, closes the waiting tab and never falls back to the simulated payment', async () => {
    serve({ ready: true, simulate: true, providers: [OPEN_PAY] }, { payUrlFails: true })
    const { outcome, asked } = await run(['ok'])
    expect([outcome, asked.length, closed]).toEqual(['none', 1, 1])
    expect(toastList()).toEqual(['error:channel refused'])
    expect(posted('/admin/billing/simulate-pay')).toEqual([])
  })

  const BLOCKED_ASK = 'Your browser blocked the payment page. Open it now?'
  it.each([
    ['opened from the second click', 1, ['ok', 'ok'], 'redirect', ['https://pay.example.test/c/42'], ['info:Payment page opened. Refresh here after paying.']],
    ['blocked again', 2, ['ok', 'ok'], 'none', [], ['error:Your browser blocked the payment page. Allow pop-ups for this site and pay again from the order list.']],
    ['the second click declined', 1, ['ok', 'cancel'], 'none', [], []],
  ])('a blocked payment tab, %s: never says the page opened when it did not', async (_what, blocked, answers, want, pages, msgs) => {
    serve({ ready: true, simulate: true, providers: [OPEN_PAY] })
    blocks = blocked
    const { outcome, asked } = await run(answers)
    expect(asked).toEqual([REDIRECT, BLOCKED_ASK])
    expect(outcome).toBe(want)
    expect(opened).toEqual(pages)
    expect(toastList()).toEqual(msgs)
    expect(posted('/admin/billing/simulate-pay')).toEqual([])
  })

  it.each([
    ['javascript:alert(1)'],
    ['file:///etc/passwd'],
    [''],
    [null],
  ])('a payment address %j that is not a web address is refused with an error', async (payUrl) => {
    serve({ ready: true, simulate: true, providers: [OPEN_PAY] }, { payUrl })
    const { outcome } = await run(['ok'])
    expect(outcome).toBe('none')
    expect([opened, closed]).toEqual([[], 1])
    expect(toastList()).toEqual(["error:This link is not a valid web address and can't be opened"])
  })

  it('not ready but simulated: straight to the simulated confirmation with its own title', async () => {
    serve({ ready: false, simulate: true, providers: [OPEN_PAY] })
    const { outcome, asked, titles } = await run(['ok'])
    expect([outcome, asked, titles]).toEqual(['paid', [SIM], ['Simulated payment (testing)']])
  })

  it.each([
    ['declined', ['cancel'], false, 'none', []],
    ['failing', ['ok'], true, 'none', ['error:already paid']],
  ])('the simulated payment %s gives "none"', async (_what, answers, simFails, want, msgs) => {
    serve({ ready: false, simulate: true, providers: [] }, { simFails })
    const { outcome } = await run(answers)
    expect(outcome).toBe(want)
    expect(toastList()).toEqual(msgs)
  })

  it.each([
    ['neither ready nor simulated', { ready: false, simulate: false, providers: [OPEN_PAY] }],
    ['missing flags', {}],
    ['a failed configuration request', new Error('down')],
  ])('%s: "No payment channel configured"', async (_what, config) => {
    serve(config)
    const { outcome, asked } = await run([])
    expect([outcome, asked]).toEqual(['none', []])
    expect(toastList()).toEqual(['error:No payment channel configured. Contact the platform admin.'])
  })

  it('fetches the configuration anew every time', async () => {
    serve({ ready: false, simulate: true, providers: [] })
    await run(['ok'])
    http.on('GET', '/admin/billing/pay-config', { status: 500, body: {} })
    const { outcome } = await run([])
    expect(outcome).toBe('none')
    expect(http.count('GET', '/admin/billing/pay-config')).toBe(2)
  })
})
