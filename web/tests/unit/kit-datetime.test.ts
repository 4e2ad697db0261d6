// Server timestamps in local date-and-time inputs: a time is read as the
// instant it is, shown in local time, and sent back unchanged when the input
// was not touched — in every time zone. The zone is fixed per case (Node
// applies a change of TZ at once).
import { afterAll, describe, expect, it } from 'vitest'
import { instantForSave, isBefore, localInputToIso, parseInstant, toLocalInput } from '@/kit/datetime'

const savedTz = process.env.TZ
afterAll(() => {
  process.env.TZ = savedTz
})

describe.each([
  ['Asia/Shanghai', '2024-05-01T02:00:00Z', '2024-05-01T10:00'],
  ['America/New_York', '2024-05-01T02:00:00Z', '2024-04-30T22:00'],
])('in %s', (tz, serverValue, localText) => {
  it('shows the instant in local time and reads the input back as the same instant', () => {
    process.env.TZ = tz
    expect(toLocalInput(serverValue)).toBe(localText)
    expect(localInputToIso(localText)).toBe('2024-05-01T02:00:00.000Z')
  })

  it.each([
    ['untouched keeps the exact server value (seconds included)', '2024-05-01T02:00:30Z', null, '2024-05-01T02:00:30Z'],
    ['cleared sends null', serverValue, '', null],
  ])('%s', (_name, original, typed, expected) => {
    process.env.TZ = tz
    const shown = toLocalInput(original)
    expect(instantForSave(original, shown, typed === null ? shown : typed)).toBe(expected)
  })

  it('a changed time is sent as the typed local time in UTC', () => {
    process.env.TZ = tz
    const shown = toLocalInput(serverValue)
    const next = localText.slice(0, 11) + String(Number(localText.slice(11, 13)) + 1).padStart(2, '0') + ':00'
    expect(instantForSave(serverValue, shown, next)).toBe('2024-05-01T03:00:00.000Z')
  })

  it('opening and saving again and again never moves the time', () => {
    process.env.TZ = tz
    let value: string | null = serverValue
    for (let i = 0; i < 3; i++) {
      const shown = toLocalInput(value)
      value = instantForSave(value, shown, shown)
    }
    expect(parseInstant(value)?.toISOString()).toBe('2024-05-01T02:00:00.000Z')
  })
})

describe('parseInstant', () => {
  it.each([
    ['2024-05-01T02:00:00Z', '2024-05-01T02:00:00.000Z'],
    ['2024-05-01T10:00:00+08:00', '2024-05-01T02:00:00.000Z'],
    ['2024-05-01T10:00:00+0800', '2024-05-01T02:00:00.000Z'],
    ['2024-05-01 02:00:00', '2024-05-01T02:00:00.000Z'],
    ['2024-05-01T02:00', '2024-05-01T02:00:00.000Z'],
    ['2024-05-01', '2024-05-01T00:00:00.000Z'],
  ])('%s is %s', (text, iso) => {
    process.env.TZ = 'America/New_York'
    expect(parseInstant(text)?.toISOString()).toBe(iso)
  })

  it.each([null, undefined, '', 'soon', '2024-13-45T99:00', 0])('%j is no time', (v) => {
    expect(parseInstant(v)).toBeNull()
    expect(toLocalInput(v)).toBe('')
  })

  it.each(['', '2024-02-30T10:00', 'tomorrow', '2024-05-01'])('the input %j gives no instant', (v) => {
    expect(localInputToIso(v)).toBeNull()
  })

  it('isBefore compares instants, not texts', () => {
    const now = Date.parse('2024-05-01T02:00:00Z')
    expect(isBefore('2024-05-01T09:59:00+08:00', now)).toBe(true)
    expect(isBefore('2024-05-01T10:01:00+08:00', now)).toBe(false)
    expect(isBefore(null, now)).toBe(false)
  })
})
