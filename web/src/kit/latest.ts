// A read of which only the newest answer counts: each call starts a read; an
// answer (or failure) that arrives after a later call started is dropped, so
// a slow earlier read never overwrites a later one. A failure changes nothing
// unless `onError` says what (e.g. keep the errorText to show); `apply` and
// `onError` get the call's arguments too.
// `usePageRead` adds what a page shows of it: the error, busy and loaded.
import { ref, type Ref } from 'vue'
import { errorText } from '@/api/http'
import type { ListPage } from './list'

export interface LatestRead<A extends unknown[]> {
  /** Reads; true when this read's answer was applied. */
  (...args: A): Promise<boolean>
  /** Drops the answers still on their way (the page or dialog is left). */
  cancel(): void
}

export function latestRead<A extends unknown[], T>(
  read: (...args: A) => Promise<T>,
  apply: (answer: T, ...args: A) => void,
  onError?: (error: unknown, ...args: A) => void,
): LatestRead<A> {
  let seq = 0
  const run = async (...args: A): Promise<boolean> => {
    const mine = ++seq
    let answer: T
    try {
      answer = await read(...args)
    } catch (e) {
      if (mine === seq) onError?.(e, ...args)
      return false
    }
    if (mine !== seq) return false
    apply(answer, ...args)
    return true
  }
  return Object.assign(run, {
    cancel() {
      seq++
    },
  })
}

/**
 * A page's read with its outcome for the page to show: `error` (errorText
 * of the failed read, "" after a success) for the kit's LoadError with its
 * reload, `busy` while a read runs, `loaded` once a read succeeded — an
 * empty state, a wizard or a zero is shown only then. Only the newest call's
 * answer counts (latestRead). `onError` says what else a failure changes
 * (e.g. a list under a filter shows no rows of the filter before).
 */
export interface PageRead<A extends unknown[]> {
  /** Reads; true when this read's answer was applied. */
  load(...args: A): Promise<boolean>
  error: Ref<string>
  busy: Ref<boolean>
  loaded: Ref<boolean>
  /** Another record is shown: its outcome is not known yet (answers on their way are dropped). */
  reset(): void
  /** Drops the answers still on their way (the page is left). */
  cancel(): void
}

export function usePageRead<A extends unknown[], T>(
  read: (...args: A) => Promise<T>,
  apply: (answer: T, ...args: A) => void,
  onError?: (error: unknown, ...args: A) => void,
): PageRead<A> {
  const error = ref('')
  const busy = ref(false)
  const loaded = ref(false)
  let runs = 0
  const latest = latestRead(
    read,
    (answer: T, ...args: A) => {
      apply(answer, ...args)
      error.value = ''
      loaded.value = true
    },
    (e: unknown, ...args: A) => {
      error.value = errorText(e)
      onError?.(e, ...args)
    },
  )
  const cancel = () => {
    latest.cancel()
    runs++
    busy.value = false
  }
  return {
    error,
    busy,
    loaded,
    async load(...args: A) {
      const mine = ++runs
      busy.value = true
      try {
        return await latest(...args)
      } finally {
        if (mine === runs) busy.value = false
      }
    },
    reset() {
      cancel()
      error.value = ''
      loaded.value = false
    },
    cancel,
  }
}

/** A list's read as the kit's rows, empty row and load error take it: a usePageRead read or a useList list. */
export type BoundRead = PageRead<[]> | ListPage<unknown>

/** What a bound read shows: answered (a read succeeded or failed), its failure, busy, and its reload. */
export interface ReadOutcome {
  answered: boolean
  error: string
  busy: boolean
  reload: () => void
}

export function readOutcome(r: BoundRead): ReadOutcome {
  const running = () => ('state' in r ? r.state.loading : r.busy.value)
  // inert while the read runs, also for a press that arrives before the button is drawn disabled
  const reload = () => {
    if (!running()) void r.load()
  }
  if ('state' in r) return { answered: r.state.loaded || !!r.state.error, error: r.state.error, busy: r.state.loading, reload }
  return { answered: r.loaded.value || !!r.error.value, error: r.error.value, busy: r.busy.value, reload }
}
