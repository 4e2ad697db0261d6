// A round of work repeated only while the page is shown.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { repeatWhileShown } from '@/composables/shownRepeat'
import { restoreVisibility, setVisibility } from './fake-shell'

describe('repeatWhileShown', () => {
  let stop: (() => void) | undefined
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => {
    stop?.()
    stop = undefined
    restoreVisibility()
    vi.useRealTimers()
  })

  it('runs at once and every interval while shown; hidden, no timer and no round', async () => {
    const fn = vi.fn()
    stop = repeatWhileShown(fn, 30000)
    expect(fn).toHaveBeenCalledTimes(1)
    await vi.advanceTimersByTimeAsync(60000)
    expect(fn).toHaveBeenCalledTimes(3)
    setVisibility('hidden')
    expect(vi.getTimerCount()).toBe(0)
    await vi.advanceTimersByTimeAsync(10 * 60000)
    expect(fn).toHaveBeenCalledTimes(3)
  })

  it.each([
    // hidden for, then: rounds at once on show, and the wait after the show until the next round
    ['a round fell due meanwhile: it runs on show, the next a full interval later', 40000, 1, 30000],
    ['shown again before the round is due: the next comes an interval after the show', 10000, 0, 30000],
  ])('%s', async (_what, hiddenFor, atOnce, next) => {
    const fn = vi.fn()
    stop = repeatWhileShown(fn, 30000)
    setVisibility('hidden')
    await vi.advanceTimersByTimeAsync(hiddenFor)
    setVisibility('visible')
    expect(fn).toHaveBeenCalledTimes(1 + atOnce)
    await vi.advanceTimersByTimeAsync(next - 1)
    expect(fn).toHaveBeenCalledTimes(1 + atOnce)
    await vi.advanceTimersByTimeAsync(1)
    expect(fn).toHaveBeenCalledTimes(2 + atOnce)
  })

  it('a page shown twice in a row keeps one timer; stopped, nothing runs and showing starts nothing', async () => {
    const fn = vi.fn()
    stop = repeatWhileShown(fn, 30000)
    setVisibility('visible')
    setVisibility('visible')
    expect(vi.getTimerCount()).toBe(1)
    stop()
    setVisibility('hidden')
    setVisibility('visible')
    await vi.advanceTimersByTimeAsync(120000)
    expect(fn).toHaveBeenCalledTimes(1)
    expect(vi.getTimerCount()).toBe(0)
  })
})
