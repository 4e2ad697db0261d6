// Paying an order the server has just created (or an unpaid order picked
// again): a real payment page opened outside the console, the platform's
// simulated payment (its test mode), or nothing. `startPayment` says which;
// the calling page reloads its own data only after "paid".
//
// The console never polls for a real payment: the server credits the order
// when the channel calls back, and the user refreshes the page afterwards
// (`pay.redirected` says so). Until then the order stays unpaid and can be
// paid again from the order list.
import { errorText } from '@/api/http'
import { getPayConfig, getPayUrl, simulatePay, type PayConfig } from '@/api/billing'
import { translate } from '@/i18n'
import { openInPendingTab, openPendingTab } from '@/kit/links'
import { choiceDialog, confirmDialog, toast } from '@/ui/host'

export type PayOutcome = 'paid' | 'redirect' | 'none'

const NOT_CONFIGURED: PayConfig = { ready: false, simulate: false, providers: [] }

let cached: PayConfig = { ...NOT_CONFIGURED }

/** The configuration the last payment started with (never what decides a payment). */
export function payConfig(): PayConfig {
  return cached
}

/** The hint under a payment channel in the choice. */
export function payKindLabel(kind: string): string {
  if (kind === 'mor') return translate('pay.kindMor')
  if (kind === 'openpay') return translate('pay.kindOpenpay')
  return translate('pay.kindCnpay')
}

async function pickProvider(config: PayConfig): Promise<string | null> {
  const list = config.providers
  if (list.length === 0) return null
  if (list.length === 1) return list[0].code
  return choiceDialog(
    translate('pay.pickMethod'),
    list.map((p) => ({ value: p.code, label: p.name || p.code, hint: payKindLabel(p.kind) })),
    { title: translate('pay.pickTitle'), defaultValue: list[0].code },
  )
}

/**
 * Shows the payment page the browser blocked: after one more click of the
 * user's, which a browser lets open it. False when it was not opened.
 */
async function openBlockedPayPage(address: string): Promise<boolean> {
  if (!(await confirmDialog(translate('pay.blockedAsk'), { okText: translate('pay.openPage') }))) return false
  const retry = openPendingTab()
  if (!retry) {
    toast(translate('pay.blocked'), 'error', 6000)
    return false
  }
  retry.go(address)
  return true
}

/**
 * Carries `order` to payment. Never rejects: every failure has been shown as
 * a toast when it answers "none".
 */
export async function startPayment(order: { id: number }): Promise<PayOutcome> {
  try {
    cached = await getPayConfig()
  } catch {
    cached = { ...NOT_CONFIGURED }
  }
  const config = cached

  if (config.ready) {
    const provider = await pickProvider(config)
    if (provider !== null && (await confirmDialog(translate('pay.redirectConfirm')))) {
      // Still within the confirming click: a browser opens a tab only there,
      // not after the request that gives the page's address.
      const tab = openPendingTab()
      let url: unknown
      try {
        url = await getPayUrl(order.id, provider)
      } catch (e) {
        tab?.close()
        // A failed request never falls back to the simulated payment.
        toast(errorText(e), 'error')
        return 'none'
      }
      // Only a web address is opened; anything else is an error toast.
      const shown = await openInPendingTab(tab, url)
      if (shown.outcome === 'refused') return 'none'
      if (shown.outcome === 'blocked' && !(await openBlockedPayPage(shown.address))) return 'none'
      toast(translate('pay.redirected'), 'info')
      return 'redirect'
    }
    if (!config.simulate) return 'none'
  }

  if (config.simulate) {
    if (!(await confirmDialog(translate('pay.simConfirm'), { title: translate('pay.simTitle') }))) return 'none'
    try {
      await simulatePay(order.id)
    } catch (e) {
      toast(errorText(e), 'error')
      return 'none'
    }
    toast(translate('pay.simPaid'), 'success')
    return 'paid'
  }

  toast(translate('pay.unavailable'), 'error')
  return 'none'
}
