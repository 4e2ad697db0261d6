// A read of which only the newest answer counts: each call starts a read; an
// answer (or failure) that arrives after a later call started is dropped, so
// a slow earlier read never overwrites a later one. A failure changes nothing
// unless `onError` says what (e.g. keep the errorText to show).

export interface LatestRead<A extends unknown[]> {
  /** Reads; true when this read's answer was applied. */
  (...args: A): Promise<boolean>
  /** Drops the answers still on their way (the page or dialog is left). */
  cancel(): void
}

export function latestRead<A extends unknown[], T>(
  read: (...args: A) => Promise<T>,
  apply: (answer: T, ...args: A) => void,
  onError?: (error: unknown) => void,
): LatestRead<A> {
  let seq = 0
  const run = async (...args: A): Promise<boolean> => {
    const mine = ++seq
    let answer: T
    try {
      answer = await read(...args)
    } catch (e) {
      if (mine === seq) onError?.(e)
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
