import { describe, expect, it } from 'vitest'
import { coalesced } from '@/composables/coalesce'
import { settle } from './fake-shell'

function deferredTask() {
  const runs: { seen: number; finish: (ok?: boolean) => void }[] = []
  let state = 0
  const source = { value: 0 }
  const task = () =>
    new Promise<void>((resolve, reject) => {
      const seen = source.value
      runs.push({
        seen,
        finish: (ok = true) => {
          if (ok) {
            state = seen
            resolve()
          } else reject(new Error('x'))
        },
      })
    })
  return { runs, task, source, state: () => state }
}

describe('coalesced', () => {
  it('a burst of 200 triggers: one run in flight, one after it, ending with the latest state', async () => {
    const t = deferredTask()
    const reload = coalesced(t.task)
    for (let i = 1; i <= 200; i++) {
      t.source.value = i
      reload()
    }
    expect(t.runs).toHaveLength(1)
    t.runs[0].finish()
    await settle()
    expect(t.runs).toHaveLength(2)
    expect(t.runs[1].seen).toBe(200)
    t.runs[1].finish()
    await settle()
    expect(t.runs).toHaveLength(2)
    expect(t.state()).toBe(200)
  })

  it('a trigger after the run ended starts a new one; a failed run does not stop the next', async () => {
    const t = deferredTask()
    const reload = coalesced(t.task)
    reload()
    reload()
    t.runs[0].finish(false)
    await settle()
    expect(t.runs).toHaveLength(2)
    t.runs[1].finish()
    await settle()
    reload()
    expect(t.runs).toHaveLength(3)
  })

  it('a task that throws at once does not break later triggers', async () => {
    let n = 0
    const reload = coalesced(() => {
      n++
      throw new Error('sync')
    })
    reload()
    await settle()
    reload()
    await settle()
    expect(n).toBe(2)
  })
})
