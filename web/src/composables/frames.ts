// Work paced by the display: a burst of pushed frames (a reconnect's
// catch-up, a campaign) is applied in batches, one per animation frame,
// instead of one page update per frame.
//
// The first call after a quiet spell runs at once, so a lone message shows
// without delay; what comes while that frame is still being drawn waits for
// the next animation frame and runs there, together, in arrival order. A
// frame takes at most BATCH_BUDGET_MS of it (the page update it causes comes
// on top); a longer queue goes on at the frames after it.
// Where animation frames do not come (a window hidden in the tray), a timer
// stands in, so the state, the badge and the tray keep following.

/** How long a batch waits for an animation frame before the timer runs it. */
export const FRAME_FALLBACK_MS = 100
/** How much of a frame (ms) the queued work may take; the rest waits for the next frame. */
export const BATCH_BUDGET_MS = 6

/** Runs `cb` once at the next animation frame (or after the fallback timer); returns its cancellation. */
export function nextFrame(cb: () => void): () => void {
  let done = false
  let raf = 0
  let timer: ReturnType<typeof setTimeout> | undefined
  const run = (): void => {
    if (done) return
    done = true
    if (raf && typeof cancelAnimationFrame === 'function') cancelAnimationFrame(raf)
    clearTimeout(timer)
    cb()
  }
  if (typeof requestAnimationFrame === 'function') raf = requestAnimationFrame(run)
  timer = setTimeout(run, FRAME_FALLBACK_MS)
  return () => {
    done = true
    if (raf && typeof cancelAnimationFrame === 'function') cancelAnimationFrame(raf)
    clearTimeout(timer)
  }
}

export interface FrameBatch {
  /** The handler, applied through the batch: at once when nothing waits, else at the next frame, in order. */
  wrap<A extends unknown[]>(fn: (...args: A) => unknown): (...args: A) => void
  /** Applies what waits now. */
  flush(): void
  /** Drops what waits and stops (the page is gone). */
  dispose(): void
}

/**
 * One ordered queue for several handlers: frames of different types keep
 * their order (a "typing" after a "msg.new" is applied after it), so the
 * end state is the one the frames would give one at a time.
 */
export function createFrameBatch(): FrameBatch {
  let queue: (() => void)[] = []
  /** the next task of `queue` to run */
  let head = 0
  /** a frame is pending: calls wait for it */
  let cancel: (() => void) | null = null
  let disposed = false

  const apply = (task: () => void): void => {
    try {
      task()
    } catch {
      // one handler's failure is its own; the rest of the batch goes on
    }
  }

  /** Runs queued tasks in order until none is left or `until` (performance.now) has passed. */
  function run(until: number): void {
    while (head < queue.length) {
      apply(queue[head++])
      if (performance.now() >= until) break
    }
    if (head >= queue.length) {
      queue = []
      head = 0
    }
  }

  const onFrame = (): void => {
    cancel = null
    if (head >= queue.length) return // quiet: the next call runs at once again
    run(performance.now() + BATCH_BUDGET_MS)
    // What is left, and what comes meanwhile, goes at the next frame.
    if (!disposed) cancel = nextFrame(onFrame)
  }

  return {
    wrap(fn) {
      return (...args) => {
        if (disposed) return
        const task = () => void fn(...args)
        if (cancel) {
          queue.push(task)
          return
        }
        cancel = nextFrame(onFrame)
        apply(task)
      }
    },
    flush() {
      run(Infinity)
    },
    dispose() {
      disposed = true
      queue = []
      head = 0
      cancel?.()
      cancel = null
    },
  }
}

/** A call paced by perFrame; `cancel` drops the call still waiting for its frame. */
export type FramePaced<A extends unknown[]> = ((...args: A) => void) & { cancel(): void }

/**
 * `fn` at most once per animation frame: the first call of a quiet spell
 * runs at once, the calls that follow within the frame make one call at the
 * next frame, with the last arguments (the last value wins).
 */
export function perFrame<A extends unknown[]>(fn: (...args: A) => unknown): FramePaced<A> {
  let pending: A | null = null
  let cancelFrame: (() => void) | null = null
  const call = (args: A): void => {
    try {
      fn(...args)
    } catch {
      /* the caller's own */
    }
  }
  const onFrame = (): void => {
    cancelFrame = null
    if (!pending) return
    const args = pending
    pending = null
    cancelFrame = nextFrame(onFrame)
    call(args)
  }
  const paced = (...args: A): void => {
    if (cancelFrame) {
      pending = args
      return
    }
    cancelFrame = nextFrame(onFrame)
    call(args)
  }
  paced.cancel = () => {
    pending = null
    cancelFrame?.()
    cancelFrame = null
  }
  return paced
}
