// A form dialog's state: shown or not, the fields, a busy flag and the error
// of the last attempt. A failed submit keeps the dialog open with everything
// typed; only a successful one closes it (and the next open starts afresh).
//
// `memo` lives from open to close: a create that takes several requests keeps
// what an earlier attempt already made there (the new record's id), so a retry
// after a partial failure continues instead of creating a second record.
import { reactive, ref, type Ref, type UnwrapRef } from 'vue'
import { errorText } from '@/api/http'
import { toast } from '@/ui/host'

export interface FormDialog<T extends object> {
  visible: Ref<boolean>
  form: UnwrapRef<T>
  busy: Ref<boolean>
  /** errorText of the last failed submit ("" when none) */
  error: Ref<string>
  /** per-opening scratch space for multi-step creates (cleared by open and close) */
  memo: Record<string, unknown>
  /** Opens with fresh fields, overlaid with `values`. */
  open(values?: Partial<T>): void
  close(): void
  /**
   * Runs the submit unless one is running. On success closes the dialog and
   * answers true; on failure shows the error (a toast, or only `error` when
   * `inline`) and keeps the dialog and its fields. A submit that returns
   * false stops without closing and without a message (its own check failed).
   */
  submit(task: () => Promise<unknown>, options?: { inline?: boolean; keepOpen?: boolean }): Promise<boolean>
}

export function useFormDialog<T extends object>(blank: () => T): FormDialog<T> {
  const visible = ref(false)
  const busy = ref(false)
  const error = ref('')
  const form = reactive(blank()) as UnwrapRef<T>
  const memo: Record<string, unknown> = {}

  function reset(values?: Partial<T>) {
    const fresh = { ...blank(), ...(values ?? {}) } as Record<string, unknown>
    const target = form as Record<string, unknown>
    for (const k of Object.keys(target)) if (!(k in fresh)) delete target[k]
    Object.assign(target, fresh)
    for (const k of Object.keys(memo)) delete memo[k]
    error.value = ''
  }

  return {
    visible,
    form,
    busy,
    error,
    memo,
    open(values) {
      reset(values)
      visible.value = true
    },
    close() {
      visible.value = false
      for (const k of Object.keys(memo)) delete memo[k]
      error.value = ''
    },
    async submit(task, options = {}) {
      if (busy.value) return false
      busy.value = true
      error.value = ''
      try {
        const r = await task()
        if (r === false) return false
        if (!options.keepOpen) {
          visible.value = false
          for (const k of Object.keys(memo)) delete memo[k]
        }
        return true
      } catch (e) {
        error.value = errorText(e)
        if (!options.inline) toast(error.value, 'error')
        return false
      } finally {
        busy.value = false
      }
    },
  }
}
