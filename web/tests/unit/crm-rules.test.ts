// The CRM record pages' rules: days left in the trash, the to-do groups around
// midnight, guessing and mapping import columns, the failed-rows file (byte
// order mark, quoting, formula cells, every row), the custom field values of
// a profile save, profile change texts, timeline paging and split snapshots.
import { beforeAll, describe, expect, it } from 'vitest'
import { setLang } from '@/i18n'
import type { AgentChoice, CustomerStage, CustomField, ImportRowResult, TimelineItem } from '@/api/crm'
import {
  appendTimeline,
  buildCustom,
  buildMapping,
  customWorkingValues,
  daysLeft,
  failedRowsCsv,
  formulaSafe,
  groupTodos,
  guessField,
  notImported,
  profileChangeText,
  shownFields,
  snapshotVisitorIds,
} from '@/components/crm/rules'

beforeAll(() => setLang('en'))

const DAY = 86_400_000
const HOUR = 3_600_000

describe('days left in the trash', () => {
  const now = Date.UTC(2024, 4, 31, 12, 0, 0)
  it.each<[string, unknown, number | null]>([
    ['deleted a moment ago', new Date(now - 1000).toISOString(), 30],
    ['deleted right now', new Date(now).toISOString(), 30],
    ['deleted 1 day and 1 ms ago', new Date(now - DAY - 1).toISOString(), 29],
    ['deleted 29 days and 1 hour ago', new Date(now - 29 * DAY - HOUR).toISOString(), 1],
    ['deleted exactly 30 days ago', new Date(now - 30 * DAY).toISOString(), 0],
    ['deleted 31 days ago, not yet purged', new Date(now - 31 * DAY).toISOString(), 0],
    ['a server time without a zone is UTC', '2024-05-30 12:00:00', 29],
    ['no time', null, null],
    ['an unreadable time', 'yesterday', null],
  ])('%s', (_n, deletedAt, days) => expect(daysLeft(deletedAt, now)).toBe(days))
})

describe('to-do groups around midnight', () => {
  // Local times: the page groups by the agent's own day.
  const now = new Date(2024, 4, 31, 23, 58, 30)
  const at = (d: Date) => d.toISOString()
  it.each<[string, Date, 'overdue' | 'today' | 'future']>([
    ['a minute ago', new Date(2024, 4, 31, 23, 57, 30), 'overdue'],
    ['earlier the same day', new Date(2024, 4, 31, 8, 0), 'overdue'],
    ['days ago', new Date(2024, 4, 20, 9, 0), 'overdue'],
    ['this very moment', now, 'today'],
    ['23:59 today', new Date(2024, 4, 31, 23, 59), 'today'],
    ['the last second of today', new Date(2024, 4, 31, 23, 59, 59, 999), 'today'],
    ['00:00 tomorrow', new Date(2024, 5, 1, 0, 0), 'future'],
    ['next week', new Date(2024, 5, 7, 10, 0), 'future'],
  ])('due %s → %s', (_n, due, group) => {
    const g = groupTodos([{ id: 1, next_at: at(due) }], now)
    expect(g[group].map((t) => t.id)).toEqual([1])
  })

  it('keeps the server order within each group; an unreadable time counts as upcoming', () => {
    const morning = new Date(2024, 4, 31, 9, 0)
    const list = [
      { id: 1, next_at: at(new Date(2024, 5, 2)) },
      { id: 2, next_at: at(new Date(2024, 4, 30)) },
      { id: 3, next_at: 'soon' },
      { id: 4, next_at: at(new Date(2024, 5, 1, 0, 0)) },
      { id: 5, next_at: at(new Date(2024, 4, 29)) },
      { id: 6, next_at: at(new Date(2024, 4, 31, 18, 0)) },
    ]
    const g = groupTodos(list, morning)
    expect([g.overdue, g.today, g.future].map((x) => x.map((t) => t.id))).toEqual([[2, 5], [6], [1, 3, 4]])
  })
})

const field = (o: Partial<CustomField>): CustomField => ({ id: 1, key: 'k', label: 'L', type: 1, options: [], required: false, sort: 0, enabled: true, ...o })

describe('import mapping', () => {
  const fields = [field({ key: 'birthday', label: '生日' }), field({ id: 2, key: 'region', label: 'Region', enabled: false })]
  it.each<[string, string]>([
    ['Company Name', 'name'],
    ['Hotel', 'phone'],
    ['E-Mail', 'email'],
    ['联系电话', 'phone'],
    ['公司名称', 'company'],
    ['客户名称', 'name'],
    ['  MOBILE ', 'phone'],
    ['Job Title', 'title'],
    ['Remarks', 'note'],
    ['单位', 'company'],
    ['生日', 'custom:birthday'],
    [' Birthday ', 'custom:birthday'],
    ['birthday date', ''],
    ['region', ''],
    ['Order total', ''],
    ['', ''],
  ])('the header %j maps to %j', (header, fieldCode) => expect(guessField(header, fields)).toBe(fieldCode))

  it('the label must match as typed; the key is compared lower-cased', () => {
    expect(guessField('BIRTHDAY', fields)).toBe('custom:birthday')
    expect(guessField('Zodiac', [field({ key: 'sign', label: 'zodiac' })])).toBe('')
  })

  it.each<[string[], Record<string, string>]>([
    [['name', '', 'phone'], { '0': 'name', '2': 'phone' }],
    [['', '', ''], {}],
    [[], {}],
    [['email', 'email', 'custom:birthday'], { '0': 'email', '1': 'email', '2': 'custom:birthday' }],
  ])('mapping of %j', (choices, mapping) => expect(buildMapping(choices)).toEqual(mapping))
})

describe('failed-rows CSV', () => {
  const row = (line: number, status: string, reason?: string): ImportRowResult => ({ line, status, reason: reason as string })
  const BOM = '\ufeff'
  const HEAD = 'Row,Result,Details\n'

  it.each<[string, ImportRowResult[], string]>([
    ['no rows: the header and its line feed only', [], BOM + HEAD],
    ['only ok rows: the same', [row(2, 'ok'), row(3, 'ok', 'Merged')], BOM + HEAD],
    ['a failed and a skipped row, no line feed at the end', [row(2, 'fail', 'Bad'), row(3, 'ok'), row(4, 'skip', 'Dup')], BOM + HEAD + '2,Failed,"Bad"\n4,Skipped,"Dup"'],
    ['a reason of digit, quote, digit: four quotes in all', [row(5, 'fail', '1"2')], BOM + HEAD + '5,Failed,"1""2"'],
    ['a missing reason is empty', [row(6, 'skip')], BOM + HEAD + '6,Skipped,""'],
    ['commas and line breaks stay inside the quotes', [row(7, 'fail', 'a,b\nc')], BOM + HEAD + '7,Failed,"a,b\nc"'],
    ['a reason starting with "=" gets an apostrophe', [row(8, 'fail', '=HYPERLINK("http://x")')], BOM + HEAD + '8,Failed,"\'=HYPERLINK(""http://x"")"'],
    ['… and with "+", "-", "@"', [row(9, 'fail', '+1'), row(10, 'fail', '-2+3'), row(11, 'fail', '@SUM(A1)')], BOM + HEAD + '9,Failed,"\'+1"\n10,Failed,"\'-2+3"\n11,Failed,"\'@SUM(A1)"'],
    ['… and with a tab or a carriage return', [row(12, 'fail', '\tx'), row(13, 'fail', '\rx')], BOM + HEAD + '12,Failed,"\'\tx"\n13,Failed,"\'\rx"'],
    ['a formula character later in the cell changes nothing', [row(14, 'fail', 'Invalid e-mail "=x"')], BOM + HEAD + '14,Failed,"Invalid e-mail ""=x"""'],
  ])('%s', (_n, rows, text) => expect(failedRowsCsv(rows)).toBe(text))

  it('holds every row not imported, not only the first 200', () => {
    const rows = Array.from({ length: 260 }, (_, i) => row(i + 2, i < 10 ? 'ok' : 'fail', 'r' + i))
    const lines = failedRowsCsv(rows).split('\n')
    expect(notImported(rows)).toHaveLength(250)
    expect(lines).toHaveLength(251)
    expect(lines.at(-1)).toBe('261,Failed,"r259"')
  })

  it('the header is in the UI language', async () => {
    await setLang('zh-CN')
    try {
      expect(failedRowsCsv([row(2, 'skip', 'x')])).toBe(BOM + '行号,结果,说明\n2,跳过,"x"')
    } finally {
      await setLang('en')
    }
  })

  it.each<[string, string]>([
    ['=1+2', "'=1+2"],
    ['plain', 'plain'],
    ['', ''],
    [' =1', ' =1'],
    ["'=1", "'=1"],
  ])('formulaSafe(%j) = %j', (cell, out) => expect(formulaSafe(cell)).toBe(out))
})

describe('custom fields of a profile save', () => {
  const fields = [
    field({ key: 'txt', type: 1 }),
    field({ key: 'num', type: 3 }),
    field({ key: 'multi', type: 6, options: ['A', 'B', 'C'] }),
    field({ key: 'yes', type: 7 }),
    field({ key: 'old', type: 1, enabled: false }),
    field({ key: 'gone', type: 1, enabled: false }),
  ]
  const stored = { txt: 'hello', num: '12', multi: 'B', yes: '1', old: 'legacy', orphan: 'no field' }

  it('working values: multi-select as ticked options, everything else as text', () => {
    expect(customWorkingValues(fields, stored)).toEqual({ txt: 'hello', num: '12', multi: ['B'], yes: '1', old: 'legacy', gone: '' })
    expect(customWorkingValues(fields, null).multi).toEqual([])
  })

  it.each<[string, Record<string, string | string[]>, Record<string, string | number>]>([
    ['unchanged', {}, { txt: 'hello', num: 12, multi: 'B', yes: '1', old: 'legacy' }],
    ['a cleared text field is left out', { txt: '' }, { num: 12, multi: 'B', yes: '1', old: 'legacy' }],
    ['options ticked C then A are sent as "C,A"', { multi: ['C', 'A'] }, { txt: 'hello', num: 12, multi: 'C,A', yes: '1', old: 'legacy' }],
    ['no option ticked clears it', { multi: [] }, { txt: 'hello', num: 12, yes: '1', old: 'legacy' }],
    ['a number as a number', { num: '2.50' }, { txt: 'hello', num: 2.5, multi: 'B', yes: '1', old: 'legacy' }],
    ['yes/no unticked clears it', { yes: '' }, { txt: 'hello', num: 12, multi: 'B', old: 'legacy' }],
    ['a disabled field keeps its stored value whatever its working copy says', { old: '' }, { txt: 'hello', num: 12, multi: 'B', yes: '1', old: 'legacy' }],
  ])('%s', (_n, change, sent) => {
    const working = { ...customWorkingValues(fields, stored), ...change }
    expect(buildCustom(fields, working, stored)).toEqual(sent)
  })

  it('shows enabled fields and disabled ones holding a value', () => {
    expect(shownFields(fields, stored).map((f) => f.key)).toEqual(['txt', 'num', 'multi', 'yes', 'old'])
  })
})

describe('profile change texts', () => {
  const stages = [{ id: 1, name: 'Lead' }, { id: 2, name: 'Won' }] as CustomerStage[]
  const agents = [{ id: 7, name: 'alex', display_name: 'Alex' }] as AgentChoice[]
  const item = (summary: string, extra: unknown) => ({ summary, extra: typeof extra === 'string' ? extra : JSON.stringify(extra) })
  it.each<[string, { summary: string; extra: string }, string]>([
    ['a stage change', item('customer_stage_changed', { from: 1, to: 2 }), 'Stage Lead → Won'],
    ['from no stage to a deleted one', item('customer_stage_changed', { from: null, to: 9 }), 'Stage — → #9'],
    ['an owner change, by agent name', item('customer_owner_changed', { from: null, to: 7 }), 'Owner Unowned → alex'],
    ['to an unknown agent', item('customer_owner_changed', { from: 7, to: 8 }), 'Owner alex → #8'],
    ['a merge', item('customer_merged', { merged_id: 42 }), 'Merged customer #42'],
    ['a split', item('customer_split', { from: 3 }), 'Split from customer #3'],
    ['unreadable details', item('customer_stage_changed', '{oops'), 'Stage — → —'],
    ['an unknown code as it is', item('address_changed', ''), 'address_changed'],
  ])('%s', (_n, it2, text) => expect(profileChangeText(it2, stages, agents)).toBe(text))
})

describe('timeline and snapshots', () => {
  const t = (kind: string, id: number) => ({ kind, id, created_at: '', actor: '', summary: '', extra: '' }) as TimelineItem
  it('appending leaves out entries already shown (same kind and id)', () => {
    const list = appendTimeline([t('follow', 1), t('conversation', 1)], [t('follow', 1), t('ticket', 1), t('ticket', 1)])
    expect(list.map((x) => `${x.kind}:${x.id}`)).toEqual(['follow:1', 'conversation:1', 'ticket:1'])
  })

  it.each<[string, unknown, number[] | 'throws']>([
    ['an object', { visitors: [{ id: 5 }, { id: 6 }] }, [5, 6]],
    ['JSON text', '{"visitors":[{"id":7}]}', [7]],
    ['no visitors', { name: 'x' }, []],
    ['unusable ids are dropped', { visitors: [{ id: 'x' }, null, { id: 3 }] }, [3]],
    ['unreadable text', '{oops', 'throws'],
    ['null', null, 'throws'],
  ])('snapshot visitors of %s', (_n, snapshot, ids) => {
    if (ids === 'throws') expect(() => snapshotVisitorIds(snapshot)).toThrow()
    else expect(snapshotVisitorIds(snapshot)).toEqual(ids)
  })
})
