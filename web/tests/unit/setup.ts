// Waits in the unit tests often cover a page or catalogue loaded on demand,
// which the first time means transforming its modules; on a busy machine that
// takes longer than vi.waitFor's default of one second. Ten seconds unless a
// test says otherwise.
import { vi } from 'vitest'

const waitFor = vi.waitFor.bind(vi)
vi.waitFor = ((callback: Parameters<typeof waitFor>[0], options?: Parameters<typeof waitFor>[1]) =>
  waitFor(callback, typeof options === 'number' ? options : { timeout: 10_000, ...(options ?? {}) })) as typeof vi.waitFor

// jsdom draws nothing: its canvas has no context, and the chart library's
// painting would then fail on a later frame, after the test that drew it
// (its own test passes, the next one gets the error), depending on whether
// the library had loaded before the page was left. A context that takes
// every call and draws nothing lets charts come and go as in a browser.
const noop = (): void => {}
HTMLCanvasElement.prototype.getContext = function (this: HTMLCanvasElement) {
  const held: Record<string | symbol, unknown> = {
    canvas: this,
    measureText: (text: string) => ({ width: String(text).length * 6, actualBoundingBoxAscent: 8, actualBoundingBoxDescent: 2 }),
    createLinearGradient: () => ({ addColorStop: noop }),
    createRadialGradient: () => ({ addColorStop: noop }),
    createPattern: () => ({ setTransform: noop }),
    getImageData: (_x: number, _y: number, w = 1, h = 1) => ({ data: new Uint8ClampedArray(Math.max(1, w * h) * 4), width: w, height: h }),
    getLineDash: () => [],
    getTransform: () => ({ a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 }),
    isPointInPath: () => false,
    isPointInStroke: () => false,
  }
  return new Proxy(held, {
    get: (t, k) => (k in t ? t[k] : noop),
    set: (t, k, v) => {
      t[k] = v
      return true
    },
  })
} as unknown as typeof HTMLCanvasElement.prototype.getContext
