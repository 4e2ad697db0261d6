// Ticket rules: the list query from the filters, the overdue rule, the badge
// classes, and the edit form's due time, which goes back as the instant it
// was unless the agent changed it (two fixed time zones).
import { afterAll, describe, expect, it } from 'vitest'
import {
  blankTicketFilters,
  editBody,
  editFormOf,
  isOverdue,
  priorityClass,
  priorityKey,
  statusClass,
  ticketQuery,
  type Ticket,
  type TicketFilters,
} from '@/api/tickets'

const f = (o: Partial<TicketFilters>): TicketFilters => ({ ...blankTicketFilters(), ...o })

describe('ticket list query', () => {
  it.each<[string, Partial<TicketFilters>, string, Record<string, string | number>]>([
    ['no filter', {}, '7', { page: 2 }],
    ['status 0 and priority 0 are filters', { status: '0', priority: '0' }, '7', { page: 2, status: '0', priority: '0' }],
    ['"me" is the signed-in user', { assignee: 'me' }, '7', { page: 2, assignee: '7' }],
    ['"me" without a stored user id sends an empty assignee', { assignee: 'me' }, '', { page: 2, assignee: '' }],
    ['"none" is 0', { assignee: 'none' }, '7', { page: 2, assignee: '0' }],
    ['an agent', { assignee: '12' }, '7', { page: 2, assignee: '12' }],
    ['a search of blanks is not sent', { kw: '   ' }, '7', { page: 2 }],
    ['a search is sent as typed', { kw: ' refund ' }, '7', { page: 2, kw: ' refund ' }],
  ])('%s', (_n, filters, userId, query) => {
    expect(ticketQuery(f(filters), 2, userId)).toEqual(query)
  })
})

describe('overdue', () => {
  const now = Date.parse('2024-05-02T12:00:00Z')
  const yesterday = '2024-05-01T12:00:00Z'
  it.each<[string | null, number, boolean]>([
    [yesterday, 0, true],
    [yesterday, 2, true],
    [yesterday, 3, false],
    [yesterday, 4, false],
    ['2024-05-03T12:00:00Z', 0, false],
    [null, 0, false],
    ['', 1, false],
    ['not a time', 1, false],
  ])('due %j, status %i → %s', (due, status, overdue) => {
    expect(isOverdue({ due_at: due, status }, now)).toBe(overdue)
  })
})

describe('badges', () => {
  it.each([
    [0, 'p-low', 'ticket.pri.0'],
    [3, 'p-urgent', 'ticket.pri.3'],
    [7, '', ''],
    [-1, '', ''],
    [1.5, '', ''],
  ])('priority %s', (p, cls, key) => {
    expect(priorityClass(p)).toBe(cls)
    expect(priorityKey(p)).toBe(key)
  })
  it.each([
    [0, 'st-open'],
    [4, 'st-closed'],
    [5, ''],
  ])('status %s', (s, cls) => {
    expect(statusClass(s)).toBe(cls)
  })
})

describe('edit form due time', () => {
  const savedTz = process.env.TZ
  afterAll(() => {
    process.env.TZ = savedTz
  })
  const ticket = (due: string | null) => ({ id: 1, title: 'T', description: '', priority: 2, due_at: due }) as Ticket

  it.each([
    ['Asia/Shanghai', '2024-05-01T10:00'],
    ['America/Los_Angeles', '2024-04-30T19:00'],
  ])('in %s an untouched due time is saved as the same instant', (tz, local) => {
    process.env.TZ = tz
    const t = ticket('2024-05-01T02:00:00Z')
    const form = editFormOf(t)
    expect(form.due).toBe(local)
    expect(editBody(t, form)).toEqual({ title: 'T', description: '', priority: 2, due_at: '2024-05-01T02:00:00Z' })
    expect(editBody(t, { ...form, due: local.slice(0, 11) + '23:30' }).due_at).toBe(
      new Date(local.slice(0, 11) + '23:30').toISOString(),
    )
    expect(editBody(t, { ...form, due: '' }).due_at).toBeNull()
  })

  it('no due time stays none; a new one is sent in UTC', () => {
    process.env.TZ = 'Asia/Shanghai'
    const t = ticket(null)
    const form = editFormOf(t)
    expect(form.due).toBe('')
    expect(editBody(t, form).due_at).toBeNull()
    expect(editBody(t, { ...form, due: '2024-06-01T08:00' }).due_at).toBe('2024-06-01T00:00:00.000Z')
  })
})
