// The page kit's guards on what is sent: a form dialog and a dialog's action
// are bound to the opening they were started from (an answer for order A
// never closes, fills or toasts over the dialog opened since for order B, and
// B's buttons are usable at once), and a row action is inert per row while
// that row's request runs; a save's answer keeps what was typed while it ran.
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { useBoundAction, useKeyedAction } from '@/kit/action'
import { useFormDialog } from '@/kit/form'
import { keepEdits } from '@/kit/settings'
import { toasts } from '@/ui/host'
import { deferred } from './deferred'

const fail = (message: string) => Object.assign(new Error(message), { response: { data: { message } } })

beforeEach(() => toasts.splice(0))
afterEach(() => toasts.splice(0))

type Dialog = ReturnType<typeof makeDialog>
const makeDialog = () => useFormDialog(() => ({ no: '', note: '' }))

// What happens between A's submit and its answer.
const between: [string, (d: Dialog) => void, { visible: boolean; no: string }][] = [
  ['cancelled, then B opened', (d) => (d.close(), d.open({ no: 'B' })), { visible: true, no: 'B' }],
  ['B opened over A', (d) => d.open({ no: 'B' }), { visible: true, no: 'B' }],
  ['A opened again', (d) => d.open({ no: 'A' }), { visible: true, no: 'A' }],
  ['cancelled', (d) => d.close(), { visible: false, no: 'A' }],
]

describe('useFormDialog: an answer lands only in the opening it was asked from', () => {
  describe.each(between)('%s', (_, act, shown) => {
    it.each([
      ['succeeds', (g: ReturnType<typeof deferred<void>>) => g.resolve()],
      ['fails', (g: ReturnType<typeof deferred<void>>) => g.reject(fail('Order already paid'))],
    ])('A %s late: the dialog shown keeps its state, usable, with no message', async (how, settle) => {
      const d = makeDialog()
      d.open({ no: 'A' })
      const gate = deferred()
      let refreshed = 0
      let memoSeen: unknown
      // As a multi-step create does: the memo goes with the request.
      const memoA = d.memo
      const a = d.submit(
        async () => {
          await gate.promise
          memoA.id = 'A-made'
        },
        { refresh: () => refreshed++ },
      )
      expect(d.busy.value).toBe(true)
      act(d)
      // The new opening can be sent at once.
      expect(d.busy.value).toBe(false)
      memoSeen = d.memo
      settle(gate)
      expect(await a).toBe(false)
      expect(d.visible.value).toBe(shown.visible)
      expect(d.form.no).toBe(shown.no)
      expect(d.busy.value).toBe(false)
      expect(d.error.value).toBe('')
      expect(toasts).toEqual([])
      // A late answer's list side effects still happen (only after a success).
      expect(refreshed).toBe(how === 'succeeds' ? 1 : 0)
      // A's late step wrote nothing into the new opening's memo.
      expect(d.memo).toBe(memoSeen)
      expect(d.memo).toEqual({})
    })
  })

  it("B's own submit runs while A's is still on its way, and only B's answer closes B", async () => {
    const d = makeDialog()
    d.open({ no: 'A' })
    const gateA = deferred()
    const sent: string[] = []
    const a = d.submit(async () => {
      sent.push('A')
      await gateA.promise
    })
    d.open({ no: 'B' })
    const gateB = deferred()
    const b = d.submit(async () => {
      sent.push(d.form.no)
      await gateB.promise
    })
    expect(sent).toEqual(['A', 'B'])
    gateA.resolve()
    expect(await a).toBe(false)
    expect(d.visible.value).toBe(true)
    expect(d.busy.value).toBe(true)
    gateB.resolve()
    expect(await b).toBe(true)
    expect(d.visible.value).toBe(false)
  })

  it('a token taken for an upload goes stale when the dialog is opened for another record', async () => {
    const d = makeDialog()
    d.open({ no: 'A' })
    const live = d.token()
    expect(live()).toBe(true)
    d.open({ no: 'B' })
    expect(live()).toBe(false)
    expect(d.token()()).toBe(true)
  })
})

describe('useBoundAction: a dialog or panel action bound to its opening', () => {
  it('drops the answer of an earlier opening (no success, no error, no onError) but refreshes after a success', async () => {
    const act = useBoundAction()
    for (const outcome of ['ok', 'error'] as const) {
      toasts.splice(0)
      act.renew()
      const gate = deferred()
      const errors: string[] = []
      let refreshed = 0
      let shown = ''
      const run = act.run(
        async (live) => {
          await gate.promise
          if (live()) shown = 'new password of A'
        },
        { success: true, onError: (t) => errors.push(t), refresh: () => refreshed++ },
      )
      expect(act.busy.value).toBe(true)
      act.renew()
      expect(act.busy.value).toBe(false)
      if (outcome === 'ok') gate.resolve()
      else gate.reject(fail('No'))
      expect(await run).toBe(false)
      expect(shown).toBe('')
      expect(errors).toEqual([])
      expect(toasts).toEqual([])
      expect(refreshed).toBe(outcome === 'ok' ? 1 : 0)
      expect(act.busy.value).toBe(false)
    }
  })

  it('within one opening: one run at a time, the error to onError, success toasted', async () => {
    const act = useBoundAction()
    act.renew()
    const gate = deferred()
    let runs = 0
    const first = act.run(async () => {
      runs++
      await gate.promise
    }, { success: true })
    expect(await act.run(async () => runs++)).toBe(false)
    gate.resolve()
    expect(await first).toBe(true)
    expect(runs).toBe(1)
    expect(toasts.map((t) => t.type)).toEqual(['success'])
    const errors: string[] = []
    expect(await act.run(async () => Promise.reject(fail('Bad')), { onError: (t) => errors.push(t) })).toBe(false)
    expect(errors).toEqual(['Bad'])
  })
})

describe('useKeyedAction: a row action is inert per row while its request runs', () => {
  it.each([
    ['the same row twice', ['r1', 'r1'], 1],
    ['two rows', ['r1', 'r2'], 2],
    ['a row, another, the first again', ['r1', 'r2', 'r1'], 2],
  ])('%s while the first request is on its way', async (_, keys, sentCount) => {
    const rows = useKeyedAction()
    const gate = deferred()
    const sent: string[] = []
    const runs = keys.map((k) =>
      rows.run(k, async () => {
        sent.push(k)
        await gate.promise
      }),
    )
    expect(sent.length).toBe(sentCount)
    expect(rows.busy('r1')).toBe(true)
    expect(rows.busy('r3')).toBe(false)
    gate.resolve()
    const results = await Promise.all(runs)
    expect(results.filter(Boolean).length).toBe(sentCount)
    expect(rows.busy('r1')).toBe(false)
    // Once answered, the row can be sent again.
    expect(await rows.run('r1', async () => sent.push('again'))).toBe(true)
  })

  it('a failed run frees its row and shows the error', async () => {
    const rows = useKeyedAction()
    expect(await rows.run(7, async () => Promise.reject(fail('Gone')))).toBe(false)
    expect(rows.busy(7)).toBe(false)
    expect(toasts.map((t) => t.text)).toEqual(['Gone'])
  })
})

describe("keepEdits: a save's answer over a copy edited while the save ran", () => {
  const start = { title: 'Hi', welcome: 'Hello', color: '#111111', invite: { delay: 5 } }
  it.each<[string, Record<string, unknown>, Record<string, unknown>, Record<string, unknown>]>([
    ['nothing typed: the answer', start, { title: 'Hi', welcome: 'Hello (stored)', color: '#111111', invite: { delay: 5 } }, { welcome: 'Hello (stored)' }],
    ['typed meanwhile: kept', { ...start, title: 'Typed later' }, { ...start, title: 'Hi' }, { title: 'Typed later' }],
    ['a nested member changed: kept whole', { ...start, invite: { delay: 9 } }, { ...start, invite: { delay: 5, extra: 1 } }, { invite: { delay: 9 } }],
    ['a member the answer lacks, typed meanwhile: kept', { ...start, note: 'new' }, { ...start }, { note: 'new' }],
  ])('%s', (_, now, answer, expected) => {
    expect(keepEdits(answer, start, now)).toMatchObject(expected)
  })
})
