// Work that can wait until the page has nothing more urgent to do: the
// browser's next idle period (requestIdleCallback), or, where the browser
// cannot tell, a plain timer.

interface IdleWindow {
  requestIdleCallback?: (cb: () => void, options?: { timeout: number }) => number
  cancelIdleCallback?: (handle: number) => void
}

export interface IdleOptions {
  /** the browser runs the callback at the latest after this many ms, idle or not */
  timeout?: number
  /** where the browser has no idle callbacks: run after this many ms */
  fallbackMs?: number
}

/** Runs `cb` once, when the page is idle. Returns a function that cancels it (nothing once it ran). */
export function whenIdle(cb: () => void, { timeout = 5000, fallbackMs = 1000 }: IdleOptions = {}): () => void {
  const w = window as unknown as IdleWindow
  if (typeof w.requestIdleCallback === 'function') {
    const handle = w.requestIdleCallback(cb, { timeout })
    return () => w.cancelIdleCallback?.(handle)
  }
  const timer = setTimeout(cb, fallbackMs)
  return () => clearTimeout(timer)
}
