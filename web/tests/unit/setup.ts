// Waits in the unit tests often cover a page or catalogue loaded on demand,
// which the first time means transforming its modules; on a busy machine that
// takes longer than vi.waitFor's default of one second. Ten seconds unless a
// test says otherwise.
import { vi } from 'vitest'

const waitFor = vi.waitFor.bind(vi)
vi.waitFor = ((callback: Parameters<typeof waitFor>[0], options?: Parameters<typeof waitFor>[1]) =>
  waitFor(callback, typeof options === 'number' ? options : { timeout: 10_000, ...(options ?? {}) })) as typeof vi.waitFor
