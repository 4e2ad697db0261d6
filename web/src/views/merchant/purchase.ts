// Paying on the billing pages, the one way every sale goes: the user confirms
// the question, the order is made (or an unpaid one taken) and handed to the
// payment; only a payment that went through is toasted and has the page read
// its figures again. Failures escape to the caller's action (its error toast).
import { startPayment } from '@/composables/payflow'
import { translate } from '@/i18n'
import { confirmDialog, toast } from '@/ui/host'

export async function confirmAndPay(
  question: string,
  order: () => Promise<{ id: number }>,
  paidKey: string,
  reload: () => Promise<unknown>,
): Promise<void> {
  if (!(await confirmDialog(question))) return
  if ((await startPayment(await order())) === 'paid') {
    toast(translate(paidKey), 'success')
    await reload()
  }
}
