// Work paced by the display: the first call of a quiet spell at once, the
// rest of the burst at the next animation frame, in order; a timer where no
// frames come.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { BATCH_BUDGET_MS, FRAME_FALLBACK_MS, createFrameBatch, perFrame } from '@/composables/frames'
import { fakeFrames, type FakeFrames } from './fake-shell'

let frames: FakeFrames

beforeEach(() => {
  frames = fakeFrames()
  // Frames come only when a test draws one: the fallback timer of a pending
  // frame never fires on its own (on a busy machine 100 ms can pass between
  // two steps of a test), and the clock stands still, so a batch never runs
  // out of its budget unless a test moves the clock.
  const realSetTimeout = globalThis.setTimeout
  vi.stubGlobal('setTimeout', ((fn: () => void, ms?: number, ...args: unknown[]) =>
    ms === FRAME_FALLBACK_MS ? realSetTimeout(() => {}, 2 ** 31 - 1) : realSetTimeout(fn, ms, ...args)) as typeof setTimeout)
  vi.spyOn(performance, 'now').mockReturnValue(1000)
})

afterEach(() => {
  vi.useRealTimers()
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

describe('createFrameBatch', () => {
  it('the first frame at once, the rest of the burst at the next frame, all handlers in one order', async () => {
    const batch = createFrameBatch()
    const log: string[] = []
    const a = batch.wrap((n: number) => log.push(`a${n}`))
    const b = batch.wrap((s: string) => log.push(`b${s}`))
    a(1)
    expect(log).toEqual(['a1'])
    b('x')
    a(2)
    b('y')
    expect(log).toEqual(['a1'])
    await frames.next()
    expect(log).toEqual(['a1', 'bx', 'a2', 'by'])
    // the burst goes on: still batched while frames bring work
    a(3)
    expect(log).toHaveLength(4)
    await frames.next()
    expect(log.at(-1)).toBe('a3')
    // a frame without work: quiet again, the next call runs at once
    await frames.next()
    b('z')
    expect(log.at(-1)).toBe('bz')
  })

  it('a frame takes the queue only as long as its budget allows; the rest follows at the next frames, in order', async () => {
    let now = 1000
    vi.mocked(performance.now).mockImplementation(() => now)
    const batch = createFrameBatch()
    const log: number[] = []
    // each handler takes a third of the budget
    const slow = batch.wrap((n: number) => {
      log.push(n)
      now += BATCH_BUDGET_MS / 3
    })
    for (let i = 0; i < 10; i++) slow(i)
    expect(log).toEqual([0])
    await frames.next()
    expect(log).toEqual([0, 1, 2, 3])
    await frames.next()
    expect(log).toEqual([0, 1, 2, 3, 4, 5, 6])
    slow(10) // comes meanwhile: behind the ones still waiting
    await frames.next(2)
    expect(log).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10])
  })

  it('a handler that throws does not keep the rest of the batch from running', async () => {
    const batch = createFrameBatch()
    const log: number[] = []
    const ok = batch.wrap((n: number) => log.push(n))
    const bad = batch.wrap(() => {
      throw new Error('boom')
    })
    ok(1)
    bad()
    ok(2)
    await frames.next()
    expect(log).toEqual([1, 2])
  })

  it('without animation frames (a hidden window) the timer applies the batch', () => {
    vi.stubGlobal('requestAnimationFrame', undefined)
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const batch = createFrameBatch()
    const log: number[] = []
    const f = batch.wrap((n: number) => log.push(n))
    f(1)
    f(2)
    vi.advanceTimersByTime(FRAME_FALLBACK_MS - 1)
    expect(log).toEqual([1])
    vi.advanceTimersByTime(1)
    expect(log).toEqual([1, 2])
  })

  it('dispose drops what waits and ignores later calls', async () => {
    const batch = createFrameBatch()
    const log: number[] = []
    const f = batch.wrap((n: number) => log.push(n))
    f(1)
    f(2)
    batch.dispose()
    f(3)
    await frames.next(2)
    expect(log).toEqual([1])
  })
})

describe('perFrame', () => {
  it('at most one call per frame: the first at once, then the last arguments at the frame', async () => {
    const seen: number[] = []
    const paced = perFrame((n: number) => seen.push(n))
    paced(1)
    paced(2)
    paced(3)
    expect(seen).toEqual([1])
    await frames.next()
    expect(seen).toEqual([1, 3])
    await frames.next() // a quiet frame
    paced(4)
    expect(seen).toEqual([1, 3, 4])
    paced(5)
    paced.cancel()
    await frames.next(2)
    expect(seen).toEqual([1, 3, 4])
  })
})
