import { beforeAll, describe, expect, it } from 'vitest'
import { setLang } from '@/i18n'
import {
  browserLabel,
  deviceLabel,
  leaveText,
  planLabel,
  renderContent,
  renderTitle,
  resellerLabel,
  visitorName,
  type KeyedText,
} from '@/ui/serverText'

beforeAll(async () => {
  await setLang('en')
})

describe('renderContent', () => {
  const table: [string, KeyedText | null | undefined, string][] = [
    ['one key with its argument', { content_key: 'sys.claim', content_args: { agent: 'Ann' }, content: 'x' }, 'Ann is here to help'],
    [
      'two keys one after the other',
      { content_key: 'sys.handoff.byButton,sys.handoff.queued', content: 'x' },
      'The visitor asked for a human agent — now waiting in the queue',
    ],
    ['empty pieces are ignored', { content_key: ',sys.resolved,,', content: 'x' }, 'Conversation resolved'],
    ['blanks around a key', { content_key: ' sys.resolved ', content: 'x' }, 'Conversation resolved'],
    ['a key the catalogue lacks: the whole fallback', { content_key: 'sys.claim,sys.nope', content_args: { agent: 'A' }, content: 'plain' }, 'plain'],
    ['an unknown single key', { content_key: 'sys.nope', content: 'plain' }, 'plain'],
    ['no key: the content', { content: 'only text' }, 'only text'],
    ['no key and no content', { content_key: '' }, ''],
    ['nothing at all', null, ''],
    ['a placeholder without argument stays', { content_key: 'sys.claim', content: 'x' }, '{agent} is here to help'],
    ['"@key" stands for that text', { content_key: 'sys.claim', content_args: { agent: '@top.busy' } }, 'Busy is here to help'],
    ['"@" and an unknown key stays as it is', { content_key: 'sys.claim', content_args: { agent: '@no.such' } }, '@no.such is here to help'],
    ['a lone "@"', { content_key: 'sys.claim', content_args: { agent: '@' } }, '@ is here to help'],
    [
      'an argument containing a placeholder is not filled again',
      { content_key: 'sys.transfer', content_args: { agent: '{agent} & {x}' } },
      'The conversation was transferred to {agent} & {x}',
    ],
    ['a number argument', { content_key: 'notify.ticket.overdue', content_args: { no: 42 } }, 'Ticket #42 is overdue — please handle it soon'],
    ['a zero argument', { content_key: 'notify.ticket.overdue', content_args: { no: 0 } }, 'Ticket #0 is overdue — please handle it soon'],
    ['arguments that are no object', { content_key: 'sys.claim', content_args: 'x' as unknown as Record<string, unknown> }, '{agent} is here to help'],
    ['markup stays text', { content: '<img src=x onerror=alert(1)>' }, '<img src=x onerror=alert(1)>'],
  ]
  it.each(table)('%s', (_n, record, want) => {
    expect(renderContent(record)).toBe(want)
  })

  it('follows the reader language', async () => {
    await setLang('zh-CN')
    expect(renderContent({ content_key: 'sys.claim', content_args: { agent: 'Ann' } })).toBe('客服 Ann 开始为您服务')
    expect(renderContent({ content_key: 'sys.handoff.byButton,sys.handoff.queued' })).toBe('访客请求转人工，已进入排队')
    await setLang('en')
  })

  it('renderTitle uses the title fields', () => {
    expect(renderTitle({ title_key: 'notify.ticket.overdue', title_args: { no: 7 }, title: 'fallback' })).toBe(
      'Ticket #7 is overdue — please handle it soon',
    )
    expect(renderTitle({ title_key: 'ntf.unknown', title: 'fallback' })).toBe('fallback')
    expect(renderTitle({})).toBe('')
  })
})

describe('labels', () => {
  it.each([
    [{ visitor_name: 'Ann', name: 'B', visitor_seq: 3 }, 'Ann'],
    [{ visitor_name: '', name: 'Bo' }, 'Bo'],
    [{ visitor_seq: 12 }, 'Visitor #12'],
    [{ display_seq: 5 }, 'Visitor #5'],
    [{ visitor_seq: 0 }, 'Visitor #0'],
    [{ name: '' }, 'Visitor '],
    [null, 'Visitor '],
  ])('visitorName %j', (rec, want) => {
    expect(visitorName(rec)).toBe(want)
  })

  it.each([
    [0, 'Unknown'],
    [1, 'Desktop'],
    [2, 'Phone'],
    [3, 'Tablet'],
    [undefined, 'Unknown'],
    [null, 'Unknown'],
  ])('deviceLabel %j', (code, want) => {
    expect(deviceLabel(code)).toBe(want)
  })

  it.each([
    ['', '-'],
    [null, '-'],
    ['chrome', 'Chrome'],
    ['wechat', 'WeChat'],
    ['other', 'Other'],
    ['opera', 'opera'],
  ])('browserLabel %j', (code, want) => {
    expect(browserLabel(code)).toBe(want)
  })

  it('reseller and plan fall back to Direct and Trial', () => {
    expect(resellerLabel('Acme')).toBe('Acme')
    expect(resellerLabel('')).toBe('Direct')
    expect(resellerLabel(null)).toBe('Direct')
    expect(planLabel('Pro')).toBe('Pro')
    expect(planLabel(undefined)).toBe('Trial')
  })

  it.each([
    ['plain message', { content: 'hi' }, undefined, 'hi'],
    ['given text wins', { content: 'hi' }, 'translated', 'translated'],
    ['left message', { content: 'call me', attrs: { leave: true } }, undefined, '[Message] call me'],
    [
      'left message with contact',
      { content: 'call me', attrs: { leave: true, contact: '+1 555' } },
      undefined,
      '[Message] call me (contact: +1 555)',
    ],
    ['contact without leave', { content: 'x', attrs: { contact: 'c' } }, undefined, 'x'],
    ['leave as text is no flag', { content: 'x', attrs: { leave: 'true' } }, undefined, 'x'],
    ['nothing', null, undefined, ''],
  ])('leaveText: %s', (_n, msg, text, want) => {
    expect(leaveText(msg, text)).toBe(want)
  })
})
