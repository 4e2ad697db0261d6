// Shared steps of the CRM, ticket and visitor browser tests: one fake server
// serving the console, one browser, a signed-in page at a route, and waiting
// for the page or the server to reach a state.
import { consoleDist, launchBrowser, mounted, seedStorage } from './support.mjs'
import { startFakeServer } from '../server/fake-server.mjs'

export async function startRig() {
  const api = await startFakeServer({ port: 0, staticDir: consoleDist() })
  const browser = await launchBrowser()
  return {
    api,
    browser,
    async close() {
      await browser.close()
      await api.close()
    },
  }
}

/** A page of `user` (1 the tenant administrator, 2 an agent) at `hash`, in English. */
export async function openAt(rig, hash, { user = 1 } = {}) {
  const context = await rig.browser.newContext({ locale: 'en-US', viewport: { width: 1400, height: 900 } })
  await seedStorage(context, {
    token: rig.api.mintToken({ userId: user }),
    role: user === 1 ? '1' : '2',
    user_id: String(user),
    user_name: user === 1 ? 'Ada Admin' : 'Alex Agent',
    lang: 'en',
  })
  const page = await context.newPage()
  const errors = []
  page.on('pageerror', (e) => errors.push(e))
  await page.goto(rig.api.url + '/' + hash)
  await mounted(page)
  return { context, page, errors }
}

/** Waits until `cond` holds (the fake server runs in this process). */
export async function until(cond, what = 'condition', ms = 10_000) {
  const end = Date.now() + ms
  while (!(await cond())) {
    if (Date.now() > end) throw new Error('timed out waiting for ' + what)
    await new Promise((r) => setTimeout(r, 20))
  }
}

/** Answers the console's question dialog: types `value` (prompts) and presses OK, or cancels. */
export async function answerDialog(page, { ok = true, value } = {}) {
  await page.locator('.ui-dlg').waitFor()
  const message = await page.locator('.ui-dlg-msg').innerText()
  if (value !== undefined) await page.locator('.ui-dlg-input').fill(value)
  await page.locator(ok ? '.ui-dlg .ui-btn-primary' : '.ui-dlg .ui-btn-ghost').click()
  // Gone, or replaced by the next question (the same box shows it).
  await page.waitForFunction((m) => document.querySelector('.ui-dlg-msg')?.textContent !== m, message)
  return message
}

export const requestsOf = (api, method, path) => api.requests.filter((r) => r.method === method && r.path === path)
