// The console's start in a browser and in the (fake) desktop shell: first
// start, right to left, document title, offline bar.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { ls, useRig } from './rig.mjs'
import { mounted, TEST_DEFAULT_SERVER } from './support.mjs'

// The console alone, as a plain web server or the desktop shell serves it.
const { consoleOnly: server, open: openPage } = useRig({ api: false, consoleOnly: true })

/** A fresh page; `storage` is put into localStorage before the console runs, once. */
const open = ({ locale = 'en-US', shell, storage, hash = '' } = {}) => openPage(hash, { shell, storage, context: { locale } })

const hashOf = (page) => page.evaluate(() => location.hash)

describe('desktop start', () => {
  it('first start with an empty settings file lands on the set-up page, the default stored in both places', async () => {
    const { context, page, errors } = await open({ shell: {} })
    try {
      await page.waitForFunction(() => location.hash === '#/desktop-setup')
      assert.equal(await ls(page, 'server_addr'), TEST_DEFAULT_SERVER)
      const fake = await page.evaluate(() => window.__fakeShell)
      assert.equal(fake.settings.server_addr, TEST_DEFAULT_SERVER)
      assert.equal(fake.saves, 1)
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains('is-desktop')), true)
      // the set-up screen is drawn after the mount, once the address is there to prefill it
      await page.locator('#setup-addr').waitFor()
      assert.equal(await page.locator('#setup-addr').inputValue(), TEST_DEFAULT_SERVER)

      // the next start goes straight to the sign-in page
      await page.goto(server.url)
      await mounted(page)
      await page.waitForFunction(() => location.hash === '#/login')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('an address in the settings file is copied without its trailing "/" and the file is left alone', async () => {
    const { context, page } = await open({ shell: { server_addr: 'https://chat.example.com//', sound_volume: 35 } })
    try {
      await page.waitForFunction(() => location.hash === '#/desktop-setup')
      assert.equal(await ls(page, 'server_addr'), 'https://chat.example.com')
      assert.equal(await ls(page, 'sound_volume'), '35')
      const fake = await page.evaluate(() => window.__fakeShell)
      assert.equal(fake.settings.server_addr, 'https://chat.example.com//')
      assert.equal(fake.saves, 0)
    } finally {
      await context.close()
    }
  })

  it('paths the shell does not route go to the sign-in page', async () => {
    const { context, page } = await open({
      shell: { server_addr: 'https://chat.example.com' },
      storage: { server_addr: 'https://chat.example.com' },
      hash: '#/platform/login',
    })
    try {
      await page.waitForFunction(() => location.hash === '#/login')
    } finally {
      await context.close()
    }
  })
})

describe('right to left', () => {
  it('Arabic mirrors the page: toasts at the top left, dialog buttons at the left', async () => {
    const { context, page } = await open({
      shell: { server_addr: 'https://chat.example.com' },
      storage: { server_addr: 'https://chat.example.com', lang: 'ar' },
    })
    try {
      await page.waitForFunction(() => location.hash === '#/login')
      assert.equal(await page.evaluate(() => document.documentElement.getAttribute('dir')), 'rtl')
      assert.equal(await page.evaluate(() => document.documentElement.getAttribute('lang')), 'ar')
      assert.equal(await page.title(), 'ov-rix للدعم المباشر')
      const width = await page.evaluate(() => innerWidth)

      await page.evaluate(() => window.__OVRIX_SHELL__.__deliver('update:none', 'null'))
      const toast = await page.locator('.ui-toast').boundingBox()
      assert.ok(Math.abs(toast.x - 18) < 1, `toast at the left edge, x = ${toast.x}`)
      assert.equal(await page.locator('.ui-toast').innerText(), 'أنت تستخدم أحدث إصدار')

      await page.evaluate(() =>
        window.__OVRIX_SHELL__.__deliver('update:ready', JSON.stringify({ force: false, notes: '', version: '1.2.0' })),
      )
      const ok = await page.locator('.ui-btn-primary').boundingBox()
      const later = await page.locator('.ui-btn-ghost').boundingBox()
      assert.ok(ok.x < later.x, 'OK sits at the inline end, which is the left')
      assert.ok(ok.x < width / 2)
      assert.equal(await page.locator('.ui-btn-ghost').innerText(), 'لاحقًا')
      // the version number stays left to right inside the Arabic text
      assert.match(await page.locator('.ui-dlg-msg').innerText(), /1\.2\.0/)

      // numbers, keys and code stay left to right; a direction icon is mirrored
      const styles = await page.evaluate(() => {
        const out = {}
        for (const cls of ['num', 'ltr-keep', 'api-key', 'dir-icon', 'card']) {
          const el = document.createElement('span')
          el.className = cls
          document.body.appendChild(el)
          const cs = getComputedStyle(el)
          out[cls] = [cs.direction, cs.unicodeBidi, cs.transform]
          el.remove()
        }
        return out
      })
      for (const cls of ['num', 'ltr-keep', 'api-key']) assert.deepEqual(styles[cls].slice(0, 2), ['ltr', 'isolate'])
      assert.equal(styles['dir-icon'][2], 'matrix(-1, 0, 0, 1, 0, 0)')
      assert.equal(styles.card[0], 'rtl')

      await page.keyboard.press('Escape')
      await page.locator('.ui-mask').waitFor({ state: 'detached' })
      const fake = await page.evaluate(() => window.__fakeShell)
      assert.deepEqual(fake.emitted, [])
    } finally {
      await context.close()
    }
  })

  it('other languages stay left to right', async () => {
    const { context, page } = await open({ storage: { lang: 'de' } })
    try {
      await page.waitForFunction(() => document.documentElement.getAttribute('dir') === 'ltr')
      assert.equal(await page.evaluate(() => document.documentElement.getAttribute('lang')), 'de')
    } finally {
      await context.close()
    }
  })
})

describe('title and language', () => {
  const cases = [
    { name: 'British English browser, nothing stored', locale: 'en-GB', storage: undefined, lang: 'en', title: 'ov-rix Live Support' },
    { name: 'Chinese browser, nothing stored', locale: 'zh-CN', storage: undefined, lang: 'zh-CN', title: 'ov-rix 智能客服' },
    { name: 'Hong Kong browser', locale: 'zh-HK', storage: undefined, lang: 'zh-TW', title: 'ov-rix 智慧客服' },
    { name: 'stored Japanese wins over the browser', locale: 'en-US', storage: { lang: 'ja' }, lang: 'ja', title: 'ov-rix ライブサポート' },
    { name: 'unsupported browser language', locale: 'pt-BR', storage: undefined, lang: 'zh-CN', title: 'ov-rix 智能客服' },
  ]
  for (const c of cases) {
    it(c.name, async () => {
      const { context, page } = await open({ locale: c.locale, storage: c.storage })
      try {
        await page.waitForFunction((t) => document.title === t, c.title)
        assert.equal(await ls(page, 'lang'), c.lang)
        assert.equal(await page.evaluate(() => document.documentElement.lang), c.lang)
        // The redirect to the sign-in page may finish after the catalogue (its page is fetched on demand).
        await page.waitForFunction(() => location.hash === '#/login')
      } finally {
        await context.close()
      }
    })
  }
})

describe('fonts of the desktop build', () => {
  // Families that the font packages of a Debian desktop provide (fonts-noto-core,
  // fonts-noto-cjk, fonts-dejavu): the desktop build names no other, so the
  // engine never looks for the families of other systems.
  const LINUX_FAMILIES = new Set([
    'Noto Sans', 'Noto Sans Arabic', 'Noto Sans CJK SC', 'Noto Sans CJK TC', 'Noto Sans CJK JP', 'Noto Sans CJK KR',
    'DejaVu Sans', 'sans-serif',
  ])
  // the interface language → the font its Han characters and its Latin letters are drawn with
  // (Noto Sans takes the Latin letters where fonts-noto-core is installed)
  const cases = [
    ['zh-CN', 'Noto Sans CJK SC', ['Noto Sans', 'Noto Sans CJK SC']],
    ['zh-TW', 'Noto Sans CJK TC', ['Noto Sans', 'Noto Sans CJK TC']],
    ['ja', 'Noto Sans CJK JP', ['Noto Sans', 'Noto Sans CJK JP']],
    ['ko', 'Noto Sans CJK KR', ['Noto Sans', 'Noto Sans CJK KR']],
    ['en', 'Noto Sans CJK SC', ['Noto Sans', 'DejaVu Sans']],
    ['ar', 'Noto Sans CJK SC', ['Noto Sans', 'DejaVu Sans']],
  ]

  it('name only families a Linux desktop has, and give each language its own Han glyphs', async () => {
    const { context, page } = await open({ hash: '#/login' })
    try {
      await page.locator('#login-account').waitFor()
      const cdp = await context.newCDPSession(page)
      await cdp.send('DOM.enable')
      await cdp.send('CSS.enable')
      await page.evaluate(() => {
        for (const [id, text] of [['han', '骨直'], ['latin', 'Agent 42']]) {
          const span = document.createElement('span')
          span.id = `font-probe-${id}`
          span.textContent = text
          document.body.append(span)
        }
      })
      const usedFont = async (id) => {
        const { root } = await cdp.send('DOM.getDocument')
        const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: `#font-probe-${id}` })
        const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId })
        return fonts.map((f) => f.familyName)
      }
      // The fonts a node was drawn with come from its last layout: after the
      // language changes, wait for the frame that lays the probes out again
      // (a busy machine may take several) until the Han probe's font follows.
      const settledFont = async (id, want) => {
        let fonts = []
        for (let frame = 0; frame < 100; frame++) {
          await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(document.body.offsetHeight))))
          fonts = await usedFont(id)
          if (fonts.length === 1 && fonts[0] === want) break
        }
        return fonts
      }
      for (const [lang, han, latin] of cases) {
        await page.evaluate((l) => (document.documentElement.lang = l), lang)
        const stack = await page.evaluate(() => getComputedStyle(document.body).fontFamily)
        const families = stack.split(',').map((f) => f.trim().replace(/^["']|["']$/g, ''))
        assert.deepEqual(families.filter((f) => !LINUX_FAMILIES.has(f)), [], `${lang}: ${stack}`)
        assert.equal(families.at(-1), 'sans-serif', `${lang}: ${stack}`)
        assert.deepEqual(await settledFont('han', han), [han], lang)
        const latinFonts = await usedFont('latin')
        assert.ok(latinFonts.length === 1 && latin.includes(latinFonts[0]), `${lang}: Latin in ${latinFonts}`)
      }
    } finally {
      await context.close()
    }
  })
})

describe('browser routes', () => {
  it('the set-up page is not for browsers', async () => {
    const { context, page } = await open({ hash: '#/desktop-setup' })
    try {
      await page.waitForFunction(() => location.hash === '#/login')
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains('is-desktop')), false)
    } finally {
      await context.close()
    }
  })

  it('an area sub-path that no screen matches shows the placeholder in the area', async () => {
    const { context, page } = await open({ locale: 'en-US', hash: '#/platform/nothing-here' })
    try {
      // inside the platform console's frame, under its default title
      await page.locator('.shell .content .placeholder-view').waitFor()
      assert.equal(await page.locator('.topbar .title').innerText(), 'Admin console')
      assert.equal(
        await page.locator('.el-empty__description').innerText(),
        'This page is implemented in a later task, following the design doc',
      )
    } finally {
      await context.close()
    }
  })
})

describe('offline bar', () => {
  it('appears when the network goes and goes when it comes back', async () => {
    const { context, page } = await open({ locale: 'en-US' })
    try {
      assert.equal(await page.locator('.offline-bar').count(), 0)
      await context.setOffline(true)
      const bar = page.locator('.offline-bar')
      await bar.waitFor()
      assert.equal(await bar.innerText(), "You're offline. Waiting for the network to come back…")
      const box = await bar.boundingBox()
      assert.equal(box.y, 0)
      assert.equal(box.width, await page.evaluate(() => document.documentElement.clientWidth))
      await context.setOffline(false)
      await bar.waitFor({ state: 'detached' })
    } finally {
      await context.close()
    }
  })
})
