// The workspace's rules without a page: queue waiting times, which message
// row is drawn, message attributes, addresses, the unsend window, the
// keyword filter, the pager, the satisfaction figure and the Escape order.
import { describe, expect, it } from 'vitest'
import type { Message, ThreadMessage } from '@/api/workspace'
import {
  canHide,
  canUnsend,
  closeTopLayer,
  csatText,
  fileIdOf,
  hasNextPage,
  initialOf,
  keywordFilter,
  parseAttrs,
  queueWait,
  rowVariant,
  safeAddress,
  statusKey,
  withFlags,
} from '@/components/workspace/model'

const NOW = Date.parse('2030-01-01T12:00:00Z')
const ago = (s: number) => new Date(NOW - s * 1000).toISOString()
const msg = (m: Partial<Message> & Record<string, unknown> = {}): ThreadMessage =>
  ({ ...withFlags({ id: 1, ...m } as Message), ...m }) as ThreadMessage

describe('queue waiting time', () => {
  // [queued_at, text, amber]
  const table: [unknown, string, boolean][] = [
    ['', '0s', false],
    [null, '0s', false],
    [undefined, '0s', false],
    ['not a time', '0s', false],
    [ago(0), '0s', false],
    [ago(59), '59s', false],
    [ago(60), '1min0s', false],
    [ago(180), '3min0s', false],
    [ago(181), '3min1s', true],
    [ago(185), '3min5s', true],
    [ago(3725), '62min5s', true],
    [ago(-30), '0s', false], // ahead of our clock
    [NOW - 59_999, '59s', false], // milliseconds are rounded down
  ]
  for (const [at, text, amber] of table) {
    it(`${JSON.stringify(at)} → ${text}${amber ? ' (amber)' : ''}`, () => {
      expect(queueWait(at, NOW)).toMatchObject({ text, amber })
    })
  }
})

describe('message row variant: the first that applies wins', () => {
  // [fields, variant]
  const table: [Record<string, unknown>, string][] = [
    [{ content_type: 4, sender_kind: 0, revoked_at: ago(1), blocked_at: ago(1) }, 'sys'],
    [{ content_type: 0, sender_kind: 3, private: true }, 'sys'],
    [{ sender_kind: 1, revoked_at: ago(1), blocked_at: ago(1), private: true }, 'revoked'],
    [{ sender_kind: 0, revoked_at: ago(1) }, 'revoked'],
    [{ sender_kind: 0, blocked_at: ago(1), private: true }, 'blocked'],
    [{ sender_kind: 1, private: true }, 'note'],
    [{ sender_kind: 2, private: true }, 'note'],
    [{ sender_kind: 1 }, 'me'],
    [{ sender_kind: 2 }, 'ai'],
    [{ sender_kind: 0 }, 'visitor'],
    [{ sender_kind: 0, revoked_at: '', blocked_at: null }, 'visitor'],
  ]
  for (const [fields, variant] of table) {
    it(`${JSON.stringify(fields)} → ${variant}`, () => {
      expect(rowVariant(msg(fields))).toBe(variant)
    })
  }

  it('client flags as a message enters', () => {
    expect(withFlags({ id: 3, sender_kind: 1, status: 'read' })).toMatchObject({
      _me: true,
      _sys: false,
      _read: true,
      _trWait: false,
      _trFailed: false,
      _trOpen: false,
    })
    expect(withFlags({ id: 4, sender_kind: 0, content_type: 4, status: 'sent' })).toMatchObject({ _me: false, _sys: true, _read: false })
  })
})

describe('attrs', () => {
  // [raw, parsed]
  const table: [unknown, Record<string, unknown>][] = [
    [{ file_id: 3, leave: true }, { file_id: 3, leave: true }],
    ['{"file_id":7,"contact":"a@b.c"}', { file_id: 7, contact: 'a@b.c' }],
    ['{}', {}],
    ['', {}],
    ['   ', {}],
    ['garbage', {}],
    ['{"file_id":', {}],
    ['[1,2]', {}],
    ['null', {}],
    ['42', {}],
    [[1, 2], {}],
    [null, {}],
    [undefined, {}],
    [17, {}],
  ]
  for (const [raw, parsed] of table) {
    it(`${JSON.stringify(raw) ?? 'undefined'} → ${JSON.stringify(parsed)}`, () => {
      expect(parseAttrs(raw)).toEqual(parsed)
    })
  }

  it('the file id is a positive whole number or none', () => {
    expect(fileIdOf({ attrs: '{"file_id":"12"}' })).toBe(12)
    expect(fileIdOf({ attrs: { file_id: 5 } })).toBe(5)
    for (const attrs of [{}, { file_id: 0 }, { file_id: -3 }, { file_id: 1.5 }, { file_id: 'x' }, 'oops', '']) {
      expect(fileIdOf({ attrs: attrs as Message['attrs'] }), JSON.stringify(attrs)).toBe(0)
    }
  })
})

describe('addresses that may become links or images', () => {
  // [content, address] — in a browser the server is the page's own origin
  const table: [unknown, string][] = [
    ['https://cdn.example.com/a.png', 'https://cdn.example.com/a.png'],
    ['http://cdn.example.com/a.png', 'http://cdn.example.com/a.png'],
    ['HTTPS://cdn.example.com/A.png', 'https://cdn.example.com/A.png'],
    ['  /files/3?sig=ab  ', '/files/3?sig=ab'],
    ['/files/my file.pdf', '/files/my file.pdf'],
    ['javascript:alert(1)', ''],
    ['JaVaScRiPt:alert(1)', ''],
    [' javascript:alert(1)', ''],
    ['java\tscript:alert(1)', ''],
    ['data:image/png;base64,iVBORw0KGgo=', ''],
    ['data:text/html,<script>alert(1)</script>', ''],
    ['vbscript:msgbox', ''],
    ['ftp://example.com/a', ''],
    ['file:///etc/passwd', ''],
    ['//evil.example/a.png', ''],
    ['/\\evil.example/a.png', ''],
    ['/\t/evil.example/a.png', ''],
    ['https://evil.example\\@good.example/', ''],
    ['photo.png', ''],
    ['files/3', ''],
    ['', ''],
    [null, ''],
    [42, ''],
  ]
  for (const [raw, address] of table) {
    it(`${JSON.stringify(raw)} → ${JSON.stringify(address)}`, () => {
      expect(safeAddress(raw)).toBe(address)
    })
  }
})

describe('unsend and hide', () => {
  // [fields, offered]
  const table: [string, Record<string, unknown>, boolean][] = [
    ['own message at 119 s', { sender_kind: 1, sender_id: 7, created_at: ago(119) }, true],
    ['another agent’s message at 119 s', { sender_kind: 1, sender_id: 9, created_at: ago(119) }, true],
    ['an internal note at 10 s', { sender_kind: 1, private: true, created_at: ago(10) }, true],
    ['exactly 120 s', { sender_kind: 1, created_at: ago(120) }, false],
    ['121 s', { sender_kind: 1, created_at: ago(121) }, false],
    ['already unsent', { sender_kind: 1, created_at: ago(5), revoked_at: ago(1) }, false],
    ['a visitor’s message', { sender_kind: 0, created_at: ago(5) }, false],
    ['an AI message', { sender_kind: 2, created_at: ago(5) }, false],
    ['no time', { sender_kind: 1, created_at: '' }, false],
    ['a failed send’s placeholder', { id: 'f1893499190000', sender_kind: 1, created_at: ago(1), _failed: true }, false],
    ['a placeholder id without the flag', { id: 'f1893499190000', sender_kind: 1, created_at: ago(1) }, false],
  ]
  for (const [what, fields, offered] of table) {
    it(`unsend: ${what} → ${offered}`, () => {
      expect(canUnsend(msg(fields), NOW)).toBe(offered)
    })
  }

  it('hide: administrators, visitors’ messages shown as bubbles', () => {
    expect(canHide(msg({ sender_kind: 0 }), true)).toBe(true)
    expect(canHide(msg({ sender_kind: 0 }), false)).toBe(false)
    expect(canHide(msg({ sender_kind: 1 }), true)).toBe(false)
    expect(canHide(msg({ sender_kind: 0, blocked_at: ago(1) }), true)).toBe(false)
    expect(canHide(msg({ sender_kind: 0, revoked_at: ago(1) }), true)).toBe(false)
    expect(canHide(msg({ sender_kind: 0, content_type: 4 }), true)).toBe(false)
  })
})

describe('lists and dashboard', () => {
  const rows = [
    { id: 1, visitor_name: 'Ann Lee', last_message_preview: 'hi' },
    { id: 2, visitor_name: 'ann', last_message_preview: 'hello' },
    { id: 3, visitor_name: 'Bob', last_message_preview: 'Ann said hi' },
    { id: 4, visitor_name: null, last_message_preview: null },
    { id: 5, visitor_name: 'Joanna', last_message_preview: 'ANN' },
  ]

  it('the keyword matches name or preview, case-sensitively; empty shows every row', () => {
    expect(keywordFilter(rows, 'Ann').map((r) => r.id)).toEqual([1, 3])
    expect(keywordFilter(rows, 'ann').map((r) => r.id)).toEqual([2, 5])
    expect(keywordFilter(rows, '')).toBe(rows)
  })

  it('the next-page link needs a full page', () => {
    expect([0, 49, 50, 51].map(hasNextPage)).toEqual([false, false, true, true])
  })

  it('satisfaction', () => {
    expect(csatText({ csat_good: 2, csat_total: 3 })).toBe('67%')
    expect(csatText({ csat_good: 1, csat_total: 8 })).toBe('13%')
    expect(csatText({ csat_good: 0, csat_total: 0 })).toBe('-')
    expect(csatText({})).toBe('-')
    expect(csatText(null)).toBe('-')
  })

  it('status labels exist for 0 to 3 only', () => {
    expect([0, 1, 2, 3, 4, -1, '2', null].map(statusKey)).toEqual([
      'conv.status.0',
      'conv.status.1',
      'conv.status.2',
      'conv.status.3',
      '',
      '',
      '',
      '',
    ])
  })
  it('an avatar shows the first character of the trimmed name, a whole emoji or none', () => {
    expect(['Ann', '  李雷', '😀 Joy', '', '   '].map(initialOf)).toEqual(['A', '李', '😀', '', ''])
  })
})

describe('Escape closes the topmost layer only', () => {
  it('in order, one per press', () => {
    const dialogs = { transfer: true, assign: false, ticket: true }
    const composer = { cannedOpen: true }
    const layers = [
      { owner: dialogs, flag: 'transfer' },
      { owner: dialogs, flag: 'assign' },
      { owner: dialogs, flag: 'ticket' },
      { owner: composer, flag: 'cannedOpen' },
    ]
    expect(closeTopLayer(layers)).toBe(true)
    expect([dialogs, composer]).toEqual([{ transfer: false, assign: false, ticket: true }, { cannedOpen: true }])
    expect(closeTopLayer(layers)).toBe(true)
    expect(dialogs.ticket).toBe(false)
    expect(composer.cannedOpen).toBe(true)
    expect(closeTopLayer(layers)).toBe(true)
    expect(composer.cannedOpen).toBe(false)
    expect(closeTopLayer(layers)).toBe(false)
  })
})
