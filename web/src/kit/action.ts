// Running a change against the server the way every page does: one run at a
// time per action (a second click while the first is on its way does nothing),
// an error toast with errorText on failure, and a success toast only for a
// request that succeeded.
//
// Three shapes of guard:
// - `useAction()`: one control (or one group of controls) with one busy flag;
// - `useKeyedAction()`: a row action, inert per row while that row's request
//   runs (other rows stay usable);
// - `useBoundAction()`: the controls of a dialog or panel, bound to what it
//   was opened for (`renew()` at every opening): a run started for an earlier
//   opening is detached — the new opening's controls are usable at once, and
//   the old answer is dropped (no toast, nothing shown) apart from `refresh`,
//   so the lists it changed still reload.
import { reactive, ref, type Ref } from 'vue'
import { errorText } from '@/api/http'
import { translate } from '@/i18n'
import { toast } from '@/ui/host'

export interface RunOptions {
  /** a success toast (3000 ms): a catalogue key, or true for `common.saved`; none when absent */
  success?: string | true
  /** called with errorText instead of the error toast (e.g. an error shown inside a dialog) */
  onError?(text: string, error: unknown): void
}

function reportFailure(error: unknown, options: RunOptions): false {
  const text = errorText(error)
  if (options.onError) options.onError(text, error)
  else toast(text, 'error')
  return false
}

function reportSuccess(options: RunOptions): true {
  if (options.success) toast(translate(options.success === true ? 'common.saved' : options.success), 'success')
  return true
}

/** Runs `task`; true when it succeeded. Errors never escape. */
export async function runAction(task: () => Promise<unknown>, options: RunOptions = {}): Promise<boolean> {
  try {
    await task()
  } catch (e) {
    return reportFailure(e, options)
  }
  return reportSuccess(options)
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

export interface KeyedAction {
  /** a run for `key` is on its way */
  busy(key: unknown): boolean
  /** Runs the task unless a run for the same key is on its way (then false at once). */
  run(key: unknown, task: () => Promise<unknown>, options?: RunOptions): Promise<boolean>
}

/**
 * Row actions: one run at a time per key (a row's id, or "id:what" for rows
 * with several buttons). A double click on a row's button sends once; the
 * other rows stay usable meanwhile.
 */
export function useKeyedAction(): KeyedAction {
  const running = reactive(new Set<string>())
  return {
    busy: (key) => running.has(String(key)),
    async run(key, task, options) {
      const k = String(key)
      if (running.has(k)) return false
      running.add(k)
      try {
        return await runAction(task, options)
      } finally {
        running.delete(k)
      }
    },
  }
}

/** True while the opening it was taken from is still the current one. */
export type OpeningToken = () => boolean

/** What a dialog or panel was opened for: each `renew` makes every token taken before stale. */
export interface Opening {
  renew(): void
  token(): OpeningToken
}

export function useOpening(): Opening {
  let seq = 0
  return {
    renew() {
      seq++
    },
    token() {
      const mine = seq
      return () => mine === seq
    },
  }
}

export interface BoundRunOptions extends RunOptions {
  /** runs after a success even when the answer is dropped (the lists the change touched reload) */
  refresh?(): unknown
}

export interface BoundAction extends Opening {
  /** a run of the current opening is on its way */
  busy: Ref<boolean>
  /**
   * Runs the task (given its opening's token) unless a run of this opening is
   * on its way. True only when it succeeded and its opening is still current;
   * a run of an earlier opening shows nothing (no toast, no onError, no
   * success) but still calls `refresh` after a success.
   */
  run(task: (live: OpeningToken) => Promise<unknown>, options?: BoundRunOptions): Promise<boolean>
}

/** The guard of a dialog's or panel's controls: call `renew()` whenever it opens (or shows another record). */
export function useBoundAction(): BoundAction {
  const opening = useOpening()
  const busy = ref(false)
  return {
    busy,
    token: opening.token,
    renew() {
      opening.renew()
      busy.value = false
    },
    async run(task, options = {}) {
      if (busy.value) return false
      const live = opening.token()
      busy.value = true
      let failed = false
      let error: unknown
      try {
        await task(live)
      } catch (e) {
        failed = true
        error = e
      } finally {
        if (live()) busy.value = false
      }
      if (!failed) options.refresh?.()
      if (!live()) return false
      return failed ? reportFailure(error, options) : reportSuccess(options)
    },
  }
}
