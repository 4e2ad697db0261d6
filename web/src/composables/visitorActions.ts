// What the visitor list and the visitor profile do to a visitor: make a
// customer of it, block (reason, then a confirmation), unblock, and erase its
// personal data after the word "DELETE" was typed. One action at a time;
// `after` reloads the page's data after a success (never after a failure).
import { useRouter } from 'vue-router'
import * as api from '@/api/visitors'
import type { Visitor } from '@/api/visitors'
import { translate } from '@/i18n'
import { useAction } from '@/kit/action'
import { confirmDialog, promptDialog, toast } from '@/ui/host'

/** The word an administrator types to erase a visitor's personal data (exactly, case-sensitive). */
export const PURGE_WORD = 'DELETE'

/** The server's own message, else `fallbackKey`'s text. */
function messageOr(e: unknown, fallbackKey: string): string {
  const m = (e as { response?: { data?: { message?: unknown } } } | null)?.response?.data?.message
  return typeof m === 'string' && m !== '' ? m : translate(fallbackKey)
}

export interface VisitorActionOptions {
  /** reloads the list or the profile */
  after(): unknown
  /** block and unblock errors read "Something went wrong" when the server says nothing (the list) */
  listErrors?: boolean
}

type Who = Pick<Visitor, 'id' | 'name' | 'display_seq'>

export function useVisitorActions(options: VisitorActionOptions) {
  const action = useAction()
  const router = useRouter()

  /** The kit's action (errorText in the toast), or for block errors on the list the server's message or "Something went wrong". */
  function run(task: () => Promise<unknown>, blockError = false): Promise<boolean> {
    const onError = blockError && options.listErrors ? (_text: string, e: unknown) => toast(messageOr(e, 'common.opFailed'), 'error') : undefined
    return action.run(task, { onError })
  }

  async function toCustomer(v: Who): Promise<void> {
    let customerId = 0
    if (await run(async () => (customerId = await api.visitorToCustomer(v.id)))) {
      await router.push(`/app/customers/${customerId}`)
    }
  }

  async function block(v: Who, confirmKey: string): Promise<void> {
    // Cancelling the reason only leaves it empty; the confirmation decides.
    const reason = (await promptDialog(translate('vs.blockReasonPh'), '', { placeholder: translate('vs.blockReasonPh') })) ?? ''
    if (!(await confirmDialog(translate(confirmKey), { danger: true }))) return
    if (await run(() => api.blockVisitor(v.id, reason), true)) await options.after()
  }

  async function unblock(v: Who): Promise<void> {
    if (await run(() => api.unblockVisitor(v.id), true)) await options.after()
  }

  async function purge(v: Who, promptKey: string, doneKey: string): Promise<void> {
    const name = v.name || '#' + v.display_seq
    const answer = await promptDialog(translate(promptKey, { name }), '', { placeholder: PURGE_WORD })
    if (answer !== PURGE_WORD) return
    if (await run(() => api.purgeVisitor(v.id))) {
      toast(translate(doneKey), 'success')
      await options.after()
    }
  }

  return { busy: action.busy, toCustomer, block, unblock, purge }
}
