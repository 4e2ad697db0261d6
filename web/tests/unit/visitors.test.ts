// Visitor display masks and the list query.
import { describe, expect, it } from 'vitest'
import { maskEmail, maskPhone } from '@/ui/mask'
import { visitorQuery } from '@/api/visitors'

describe('masks', () => {
  it.each([
    ['', ''],
    ['123456', '123456'],
    ['1234567', '123****4567'],
    ['13812345678', '138****5678'],
    ['+86 138 1234 5678', '+86****5678'],
  ])('phone %j → %j', (phone, shown) => {
    expect(maskPhone(phone)).toBe(shown)
  })

  it.each([
    ['', ''],
    ['ab@example.com', 'a***@example.com'],
    ['anna.lee@example.com', 'a***@example.com'],
    ['@example.com', '@example.com'],
    ['no-at-sign', 'n***@'],
    ['李雷@example.cn', '李***@example.cn'],
    ['a@b.example@c.example', 'a***@b.example'],
  ])('email %j → %j', (email, shown) => {
    expect(maskEmail(email)).toBe(shown)
  })
  it('absent values are empty', () => {
    expect(maskPhone(null)).toBe('')
    expect(maskEmail(undefined)).toBe('')
  })
})

describe('visitor list query', () => {
  it.each<[string, number, number, Record<string, string | number>]>([
    ['', 0, 1, { kw: '', page: 1 }],
    ['ann', 0, 2, { kw: 'ann', page: 2 }],
    ['', 3, 1, { kw: '', page: 1, channel: 3 }],
  ])('kw %j channel %i page %i', (kw, channel, page, q) => {
    expect(visitorQuery(kw, channel, page)).toEqual(q)
  })
})
