// Running a change against the server the way every page does: one run at a
// time per action (a second click while the first is on its way does nothing),
// an error toast with errorText on failure, and a success toast only for a
// request that succeeded.
import { ref, type Ref } from 'vue'
import { errorText } from '@/api/http'
import { translate } from '@/i18n'
import { toast } from '@/ui/host'

export interface RunOptions {
  /** a success toast (3000 ms): a catalogue key, or true for `common.saved`; none when absent */
  success?: string | true
  /** called with errorText instead of the error toast (e.g. an error shown inside a dialog) */
  onError?(text: string, error: unknown): void
}

/** Runs `task`; true when it succeeded. Errors never escape. */
export async function runAction(task: () => Promise<unknown>, options: RunOptions = {}): Promise<boolean> {
  try {
    await task()
  } catch (e) {
    const text = errorText(e)
    if (options.onError) options.onError(text, e)
    else toast(text, 'error')
    return false
  }
  if (options.success) toast(translate(options.success === true ? 'common.saved' : options.success), 'success')
  return true
}

export interface Action {
  busy: Ref<boolean>
  /** Runs the task unless a run is in progress (then false at once). */
  run(task: () => Promise<unknown>, options?: RunOptions): Promise<boolean>
}

/** An action with its own busy flag, for a button that must not fire twice. */
export function useAction(): Action {
  const busy = ref(false)
  return {
    busy,
    async run(task, options) {
      if (busy.value) return false
      busy.value = true
      try {
        return await runAction(task, options)
      } finally {
        busy.value = false
      }
    },
  }
}
