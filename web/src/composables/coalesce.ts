// Reloads triggered by pushed frames. A burst of frames (a catch-up of 200
// messages) must not become 200 requests, yet the state after the burst must
// be what a reload after the last frame gives: so one run in flight and at
// most one more queued behind it, which starts after the last trigger.

/** Wraps a reload: call the result as often as you like; runs never overlap. */
export function coalesced(task: () => Promise<unknown>): () => void {
  let running = false
  let again = false
  const run = (): void => {
    running = true
    let p: Promise<unknown>
    try {
      p = Promise.resolve(task())
    } catch (e) {
      p = Promise.reject(e)
    }
    p.catch(() => {}).finally(() => {
      running = false
      if (again) {
        again = false
        run()
      }
    })
  }
  return () => {
    if (running) again = true
    else run()
  }
}
