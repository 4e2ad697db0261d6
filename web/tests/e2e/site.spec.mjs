// The public website editor in Chromium against the fake server (browser
// only): an operator uploads a logo and saves it (an oversized one is
// refused), edits the about text, and one content block in two languages;
// a failed settings read keeps the tab's save off until a read succeeds.
import { after, before, beforeEach, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { startFakeServer } from '../server/fake-server.mjs'
import { consoleDist, launchBrowser, mounted, seedStorage } from './support.mjs'

let api
let browser

before(async () => {
  api = await startFakeServer({ port: 0, staticDir: consoleDist() })
  browser = await launchBrowser()
})

after(async () => {
  await browser?.close()
  await api?.close()
})

beforeEach(() => api.reset())

async function onPage(hash, body) {
  const context = await browser.newContext({ locale: 'en-US', viewport: { width: 1400, height: 900 } })
  await seedStorage(context, { lang: 'en', platform_token: api.mintToken({ userId: 1, realm: 'platform' }), platform_name: 'Rita Root' })
  const page = await context.newPage()
  const errors = []
  page.on('pageerror', (e) => errors.push(e))
  try {
    await page.goto(api.url + '/' + hash)
    await mounted(page)
    await body(page)
    assert.deepEqual(errors, [])
  } finally {
    await context.close()
  }
}

// A 1×1 PNG, padded to the size wanted (a PNG reader stops at IEND).
const PIXEL = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==', 'base64')
const png = (bytes) => Buffer.concat([PIXEL, Buffer.alloc(Math.max(0, bytes - PIXEL.length))])
const settings = () => api.state.platformSettings

describe('website editor', () => {
  it('uploads a logo, edits the about text and a highlight block in two languages', async () => {
    await onPage('#/platform/site', async (page) => {
      await page.locator('.sb-card[data-loaded="1"]').waitFor()
      await page.locator('.sb-logo-mark').waitFor()

      await page.locator('.sb-logo-file').setInputFiles({ name: 'huge.png', mimeType: 'image/png', buffer: png(100 * 1024 + 1) })
      await page.locator('.sb-error', { hasText: 'The logo file must be under 100 KB' }).waitFor()
      assert.equal(await page.locator('.sb-logo-img').count(), 0)
      await page.locator('.sb-logo-file').setInputFiles({ name: 'logo.png', mimeType: 'image/png', buffer: png(100 * 1024) })
      await page.locator('.sb-logo-img').waitFor()
      assert.equal(await page.locator('.sb-error').count(), 0)
      await page.locator('.sb-save').click()
      await page.locator('.sb-live', { hasText: 'Saved — live on the website now' }).waitFor()
      const logo = settings().site_basic.logo
      assert.match(logo, /^data:image\/png;base64,/)
      assert.equal(Buffer.from(logo.split(',')[1], 'base64').length, 100 * 1024)
      assert.equal(settings().site_basic.hotline, '400-800-1234（工作日 9:00-18:00）')

      await page.locator('.st-tab[data-tab=about]').click()
      await page.locator('.sa-card[data-loaded="1"]').waitFor()
      await page.locator('#sa-body').fill('We build customer service that starts with AI.\n\nPeople handle the rest.')
      await page.locator('#sa-support').fill('help@example.com')
      await page.locator('.sa-save').click()
      await page.locator('.sa-status', { hasText: 'Saved' }).waitFor()
      assert.equal(settings().site_about.body, 'We build customer service that starts with AI.\n\nPeople handle the rest.')
      assert.equal(settings().site_about.reseller_note, '联系商务开通代理账号，专属推广链接拿佣金')

      await page.locator('.st-tab[data-tab=home]').click()
      await page.locator('.bk-list[data-loaded="1"][data-lang="zh-CN"]').waitFor()
      const first = page.locator('.bk-row').first()
      await first.locator('.bk-edit').click()
      await page.locator('#bk-content').fill('知识库自动回答常见问题，7×24 小时')
      await page.locator('.bk-save').click()
      await page.locator('.modal[data-modal=block]').waitFor({ state: 'detached' })
      await page.locator('.bk-row', { hasText: '7×24 小时' }).waitFor()

      await page.locator('.cl-lang[data-lang=ja]').click()
      await page.locator('.bk-list[data-loaded="1"][data-lang="ja"]').waitFor()
      await page.locator('.bk-list .empty-row').waitFor()
      await page.locator('.bk-add').click()
      await page.locator('#bk-icon').fill('ai')
      await page.locator('#bk-title').fill('AI がまず対応')
      await page.locator('#bk-content').fill('ナレッジベースでよくある質問に自動回答')
      await page.locator('.bk-save').click()
      await page.locator('.bk-row', { hasText: 'AI がまず対応' }).waitFor()

      const blocks = api.state.siteContents.filter((c) => c.kind === 1)
      assert.equal(blocks.find((c) => c.lang === 'zh-CN' && c.sort === 1).content, '知识库自动回答常见问题，7×24 小时')
      const ja = blocks.filter((c) => c.lang === 'ja')
      assert.deepEqual(ja.map((c) => [c.title, c.sort, c.attrs.icon, c.enabled]), [['AI がまず対応', 1, 'ai', true]])
    })
  })

  it('a failed settings read keeps the save off until a read succeeds', async () => {
    api.setAnswer('GET', '/api/platform/settings', { status: 500, body: { message: 'Settings store offline' }, times: 1 })
    await onPage('#/platform/site', async (page) => {
      await page.locator('.st-load-error', { hasText: 'Settings store offline' }).waitFor()
      assert.equal(await page.locator('.sb-save').isDisabled(), true)
      // the form shows the defaults, which must not reach the live site
      assert.equal(await page.locator('#sb-hotline').inputValue(), '')
      await page.locator('.st-load-error .reload').click()
      await page.locator('.sb-card[data-loaded="1"]').waitFor()
      assert.equal(await page.locator('#sb-hotline').inputValue(), '400-800-1234（工作日 9:00-18:00）')
      assert.equal(await page.locator('.sb-save').isDisabled(), false)
      assert.equal(api.requests.filter((r) => r.method === 'PUT' && r.path === '/api/platform/settings').length, 0)
    })
  })
})
