// A form dialog's state: shown or not, the fields, a busy flag and the error
// of the last attempt. A failed submit keeps the dialog open with everything
// typed; only a successful one closes it (and the next open starts afresh).
//
// The dialog is bound to what it was opened for: `open()` and `close()` start
// a new opening, with the busy flag off. A submit (or any other request the
// dialog runs, through `token()`) still on its way from an earlier opening is
// detached: its answer neither closes nor fills the dialog shown now and
// shows no message; only its `refresh` runs, so the lists it changed reload.
//
// `memo` lives from open to close: a create that takes several requests keeps
// what an earlier attempt already made there (the new record's id), so a retry
// after a partial failure continues instead of creating a second record. Each
// opening has its own memo: a late answer of an earlier one writes into its own.
import { reactive, ref, type Ref, type UnwrapRef } from 'vue'
import { errorText } from '@/api/http'
import { toast } from '@/ui/host'
import { useOpening, type OpeningToken } from './action'

export interface SubmitOptions {
  /** the error only in `error` (shown in the dialog), no toast */
  inline?: boolean
  /** a success keeps the dialog open */
  keepOpen?: boolean
  /** runs after a success, also when the dialog has been closed or reopened meanwhile */
  refresh?(): unknown
}

export interface FormDialog<T extends object> {
  visible: Ref<boolean>
  form: UnwrapRef<T>
  /** a submit of the current opening is on its way */
  busy: Ref<boolean>
  /** errorText of the last failed submit ("" when none) */
  error: Ref<string>
  /** per-opening scratch space for multi-step creates (a fresh one at every open and close) */
  readonly memo: Record<string, unknown>
  /** Opens with fresh fields, overlaid with `values`. */
  open(values?: Partial<T>): void
  close(): void
  /** A token of the current opening, for the dialog's other requests (an upload that fills a field). */
  token(): OpeningToken
  /**
   * Runs the submit unless one of this opening is running. On success closes
   * the dialog and answers true; on failure shows the error (a toast, or only
   * `error` when `inline`) and keeps the dialog and its fields. A submit that
   * returns false stops without closing and without a message (its own check
   * failed). An answer that comes after the dialog was closed or opened again
   * answers false and changes nothing in it.
   */
  submit(task: (live: OpeningToken) => Promise<unknown>, options?: SubmitOptions): Promise<boolean>
}

export function useFormDialog<T extends object>(blank: () => T): FormDialog<T> {
  const visible = ref(false)
  const busy = ref(false)
  const error = ref('')
  const form = reactive(blank()) as UnwrapRef<T>
  const opening = useOpening()
  let memo: Record<string, unknown> = {}

  function renew() {
    opening.renew()
    busy.value = false
    memo = {}
    error.value = ''
  }

  function reset(values?: Partial<T>) {
    const fresh = { ...blank(), ...(values ?? {}) } as Record<string, unknown>
    const target = form as Record<string, unknown>
    for (const k of Object.keys(target)) if (!(k in fresh)) delete target[k]
    Object.assign(target, fresh)
  }

  return {
    visible,
    form,
    busy,
    error,
    get memo() {
      return memo
    },
    open(values) {
      renew()
      reset(values)
      visible.value = true
    },
    close() {
      renew()
      visible.value = false
    },
    token: opening.token,
    async submit(task, options = {}) {
      if (busy.value) return false
      const live = opening.token()
      busy.value = true
      error.value = ''
      try {
        const r = await task(live)
        if (r === false) return false
        void options.refresh?.()
        if (!live()) return false
        if (!options.keepOpen) {
          visible.value = false
          renew()
        }
        return true
      } catch (e) {
        if (!live()) return false
        error.value = errorText(e)
        if (!options.inline) toast(error.value, 'error')
        return false
      } finally {
        if (live()) busy.value = false
      }
    },
  }
}
