// Work repeated only while someone can see its result: a hidden page (the
// window closed to the tray, a background tab) keeps no timer for it, and
// when the page shows again a round that fell due meanwhile runs at once.

/**
 * Runs `fn` now and then every `ms` while the page is shown. Hidden, no
 * round runs; shown again, it runs at once if `ms` has passed since the
 * last round, and every `ms` from then on. Returns a function that stops it.
 */
export function repeatWhileShown(fn: () => void, ms: number): () => void {
  let last = 0
  let timer: ReturnType<typeof setInterval> | undefined

  const run = (): void => {
    last = Date.now()
    fn()
  }
  const follow = (): void => {
    clearInterval(timer)
    timer = undefined
    if (document.visibilityState === 'hidden') return
    if (Date.now() - last >= ms) run()
    timer = setInterval(run, ms)
  }

  document.addEventListener('visibilitychange', follow)
  follow()
  return () => {
    clearInterval(timer)
    timer = undefined
    document.removeEventListener('visibilitychange', follow)
  }
}
