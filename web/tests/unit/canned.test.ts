// Canned replies: the page's search over both tables, which replies count as
// shared, and the dialog's check.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { filterReplies, isShared, type CannedReply } from '@/api/canned'
import { toasts } from '@/ui/host'
import { installFakeHttp, type FakeHttp } from './fake-http'

const rows: CannedReply[] = [
  { id: 1, title: '退款说明', content: 'three days', owner_id: 7 },
  { id: 2, title: 'Greeting', content: '关于退款：请稍候', owner_id: 0 },
  { id: 3, title: 'Refund', content: 'refund soon', owner_id: null },
]

describe('search and shared', () => {
  it.each([
    ['退款', [1, 2]],
    ['Refund', [3]],
    ['refund', [3]],
    ['', [1, 2, 3]],
    ['nothing', []],
  ])('%j finds %j (title or content, case-sensitive)', (search, ids) => {
    expect(filterReplies(rows, search).map((r) => r.id)).toEqual(ids)
  })

  it.each([
    [0, true],
    ['', true],
    [null, true],
    [undefined, true],
    ['0', true],
    [7, false],
    ['7', false],
  ])('owner_id %j → shared %s', (owner, shared) => {
    expect(isShared({ owner_id: owner })).toBe(shared)
  })
})

describe('CannedView', () => {
  let http: FakeHttp
  let wrapper: VueWrapper | undefined

  beforeEach(async () => {
    localStorage.clear()
    localStorage.setItem('token', 'T')
    toasts.splice(0)
    const i18n = await import('@/i18n')
    await i18n.setLang('en')
    const { apiClient } = await import('@/api/http')
    http = installFakeHttp(apiClient)
      .on('GET', '/agent/canned/mine', { body: { items: [rows[0]] } })
      .on('GET', '/agent/canned', { body: { items: rows } })
      .on('POST', '/agent/canned', { body: {} })
  })

  afterEach(() => {
    wrapper?.unmount()
    document.body.innerHTML = ''
    vi.restoreAllMocks()
  })

  async function open() {
    const i18n = await import('@/i18n')
    const CannedView = (await import('@/views/app/CannedView.vue')).default
    wrapper = mount(CannedView, { global: { mocks: { $t: i18n.translate } }, attachTo: document.body })
    await flushPromises()
    return wrapper
  }
  const ids = (w: VueWrapper, list: string) => w.findAll(`[data-list="${list}"] tr[data-canned-id]`).map((r) => Number(r.attributes('data-canned-id')))

  it('both lists load at once; a reply with an owner never shows as shared; the search filters both tables', async () => {
    const w = await open()
    expect(ids(w, 'mine')).toEqual([1])
    expect(ids(w, 'shared')).toEqual([2, 3])
    await w.find('.cn-search').setValue('退款')
    expect(ids(w, 'mine')).toEqual([1])
    expect(ids(w, 'shared')).toEqual([2])
    await w.find('.cn-search').setValue('Refund')
    expect(ids(w, 'mine')).toEqual([])
    expect(w.find('[data-list="mine"] .empty-row').text()).toBe('No personal replies yet')
  })

  it('blanks are refused with the message and the dialog stays; the title field takes 60 characters', async () => {
    const w = await open()
    await w.find('.cn-add').trigger('click')
    const title = document.querySelector<HTMLInputElement>('.cn-title')!
    expect(title.maxLength).toBe(60)
    expect(document.querySelector<HTMLTextAreaElement>('.cn-content')!.maxLength).toBe(2000)
    title.value = 'Title'
    title.dispatchEvent(new Event('input'))
    const content = document.querySelector<HTMLTextAreaElement>('.cn-content')!
    content.value = '   '
    content.dispatchEvent(new Event('input'))
    document.querySelector<HTMLButtonElement>('.cn-save')!.click()
    await flushPromises()
    expect(toasts.map((t) => [t.text, t.type])).toEqual([['Title and content are required', 'error']])
    expect(http.count('POST', '/agent/canned')).toBe(0)
    expect(document.querySelector('[data-modal="canned"]')).not.toBeNull()
    content.value = ' spaced '
    content.dispatchEvent(new Event('input'))
    document.querySelector<HTMLButtonElement>('.cn-save')!.click()
    await flushPromises()
    expect(http.requests.find((r) => r.method === 'POST')?.data).toEqual({ title: 'Title', content: ' spaced ' })
    expect(document.querySelector('[data-modal="canned"]')).toBeNull()
    expect(http.count('GET', '/agent/canned/mine')).toBe(2)
  })
})
