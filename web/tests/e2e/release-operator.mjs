// An operator registering a desktop release on the release page of the
// browser console, as a person does it: "New version", choose the installer
// (uploaded at once, its platform guessed), version, notes, signature, save,
// then "Publish" on the new row. Used by the browser tests and, as a command,
// by the desktop update test (tests/integration/test_desktop_releases.py),
// which serves the console from the fake server over HTTPS with its own test
// CA:
//
//   node web/tests/e2e/release-operator.mjs --server https://127.0.0.1:PORT --token PLATFORM_TOKEN \
//     --file pkg.deb --version 2.0.0 [--signature-file pkg.sig] [--notes TEXT] [--publish]
//
// prints {"id": …, "url": …, "platform": …} of the registered release.
import { readFileSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import { parseArgs } from 'node:util'
import { launchBrowser, mounted, seedStorage } from './support.mjs'

/**
 * On an open release page: registers one release and publishes it when asked.
 * Answers the new row's {id, url, platform}.
 */
export async function registerRelease(page, { file, version, signature = '', notes = '', publish = false }) {
  await page.locator('.dr-add').click()
  await page.locator('#dr-file').setInputFiles(file)
  await page.locator('.dr-url').waitFor()
  await page.locator('#dr-version').fill(version)
  if (notes) await page.locator('#dr-notes').fill(notes)
  if (signature) await page.locator('#dr-signature').fill(signature)
  const platform = await page.locator('#dr-platform').inputValue()
  await page.locator('.dr-save').click()
  await page.locator('.modal[data-modal=release]').waitFor({ state: 'detached' })
  const row = page.locator(`.dr-row[data-version="${version}"][data-platform="${platform}"]`)
  await row.waitFor()
  if (publish) {
    await row.locator('[data-act=publish]').click()
    await row.locator('[data-status=published]').waitFor()
  }
  return {
    id: Number(await row.getAttribute('data-id')),
    url: await row.locator('.dr-file').innerText(),
    platform,
  }
}

/** Opens the release page of the console at `server` as the operator of `token`. */
export async function openReleasePage(browser, server, token, { ignoreHTTPSErrors = false } = {}) {
  const context = await browser.newContext({ locale: 'en-US', ignoreHTTPSErrors })
  await seedStorage(context, { platform_token: token, platform_name: 'Rita Root', lang: 'en' })
  const page = await context.newPage()
  await page.goto(server + '/#/platform/desktop')
  await mounted(page)
  await page.locator('.dr-add').waitFor()
  return { context, page }
}

async function main() {
  const { values: a } = parseArgs({
    options: {
      server: { type: 'string' },
      token: { type: 'string' },
      file: { type: 'string' },
      version: { type: 'string' },
      'signature-file': { type: 'string' },
      notes: { type: 'string', default: '' },
      publish: { type: 'boolean', default: false },
    },
  })
  if (!a.server || !a.token || !a.file || !a.version) {
    console.error('needs --server, --token, --file and --version')
    process.exit(2)
  }
  const signature = a['signature-file'] ? readFileSync(a['signature-file'], 'utf8') : ''
  const browser = await launchBrowser()
  try {
    // The fake server's certificate comes from the desktop tests' own CA, which this browser does not know.
    const { page } = await openReleasePage(browser, a.server, a.token, { ignoreHTTPSErrors: true })
    const errors = []
    page.on('pageerror', (e) => errors.push(String(e)))
    const made = await registerRelease(page, { file: a.file, version: a.version, signature, notes: a.notes, publish: a.publish })
    if (errors.length) throw new Error('page errors: ' + errors.join('; '))
    console.log(JSON.stringify(made))
  } finally {
    await browser.close()
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  main().catch((e) => {
    console.error(e?.stack ?? String(e))
    process.exit(1)
  })
}
