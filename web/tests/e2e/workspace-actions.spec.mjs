// The workspace's conversation header, its dialogs and the side panel, in
// Chromium against the fake server: transfer to an agent and into a group
// with nobody online, requeue, resolve (and a failed resolve) and reopen, a
// ticket from a conversation, taking over from the AI by sending, linking the
// visitor to a customer who already exists, and a slow transfer answer that
// arrives after the agent opened another conversation.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { tenantSession, texts, until, useRig } from './rig.mjs'

const { api, open, requestsTo } = useRig()

/** The agent (user 2) on the workspace. */
async function openWorkspace(hash = '#/app') {
  const opened = await open(hash, { storage: tenantSession(api, { userId: 2 }), context: { viewport: { width: 1500, height: 900 } } })
  await opened.page.locator('.ws-page').waitFor()
  return opened
}

const conv = (id) => api.state.conversations.find((c) => c.id === id)
const posted = (path) => requestsTo('POST', path)
const openConvId = (page) => page.locator('.ws-page').getAttribute('data-open-conv')
const buttons = (page) => page.$$eval('.hd-actions button', (els) => els.map((e) => e.getAttribute('data-action')))
async function openRow(page, id, tab = 'my') {
  await page.locator(`.ws-tab[data-tab="${tab}"]`).click()
  await page.locator(`.conv-row[data-conv-id="${id}"]`).click()
  await page.locator(`.thread[data-conv-id="${id}"][data-loading="0"]`).waitFor()
  await page.locator(`.chat-hd[data-conv-id="${id}"]`).waitFor()
}
async function answerPrompt(page, text) {
  await page.locator('.ui-dlg-input').waitFor()
  await page.locator('.ui-dlg-input').fill(text)
  await page.locator('.ui-dlg-ft .ui-btn-primary').click()
}
const toastTexts = (page) => texts(page, '.ui-toast')

describe('conversation actions', () => {
  it('transfer to an agent (nothing sent without a choice), then into a group with nobody online', async () => {
    api.reset({ availability: { 2: 2 } })
    const { context, page, errors } = await openWorkspace()
    try {
      await openRow(page, 1)
      await page.locator('.hd-actions [data-action="transfer"]').click()
      const dlg = page.locator('.modal[data-modal="transfer"]')
      await dlg.waitFor()
      const choices = await dlg.locator('.tf-agent option:not([disabled])').allTextContents()
      assert.deepEqual(choices, ['Ada Admin (admin)', 'Nora New', 'Tara Totp'], 'never the user')
      await dlg.locator('.tf-confirm').click()
      assert.equal(posted('/api/agent/conversations/1/transfer').length, 0)
      assert.equal(await dlg.isVisible(), true)
      await dlg.locator('.tf-agent').selectOption('1')
      await dlg.locator('.tf-note').fill('Asked for a manager')
      await dlg.locator('.tf-confirm').click()
      await until(async () => (await openConvId(page)) === '', 'the conversation closed')
      assert.equal(await dlg.count(), 0)
      assert.deepEqual(posted('/api/agent/conversations/1/transfer').map((r) => r.body), [{ to: 1, note: 'Asked for a manager' }])
      assert.equal(conv(1).assignee_id, 1)
      await until(async () => (await page.locator('.rows .conv-row[data-conv-id="1"]').count()) === 0, 'row 1 gone from "mine"')

      await openRow(page, 2)
      await page.locator('.hd-actions [data-action="transfer"]').click()
      await dlg.locator('.tf-tab[data-tab="group"]').click()
      await dlg.locator('.tf-group option[value="1"]').waitFor({ state: 'attached' })
      assert.equal(await dlg.locator('.tf-move').isDisabled(), true)
      assert.deepEqual(await dlg.locator('.tf-group option:not([disabled])').allTextContents(), ['Pre-sales (0 of 1 online)'])
      await dlg.locator('.tf-group').selectOption('1')
      assert.equal(
        (await dlg.locator('.tf-offline').innerText()).trim(),
        'Nobody in this group is online — the conversation will wait in their queue.',
      )
      await dlg.locator('.tf-move').click()
      await until(async () => (await openConvId(page)) === '', 'the conversation closed')
      await until(
        async () => (await toastTexts(page)).includes('Moved. Nobody in that group is online, so the conversation waits in their queue.'),
        'the toast',
      )
      assert.deepEqual([conv(2).status, conv(2).assignee_id], [1, 0])
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('requeue with a reason, resolve (a failed one first), reopen', async () => {
    const { context, page, errors } = await openWorkspace()
    try {
      await openRow(page, 1)
      assert.deepEqual(await buttons(page), ['transfer', 'requeue', 'ticket', 'resolve'])
      await page.locator('.hd-actions [data-action="requeue"]').click()
      await answerPrompt(page, 'Wrong department')
      await until(async () => (await openConvId(page)) === '', 'requeued and closed')
      assert.deepEqual(posted('/api/agent/conversations/1/requeue').map((r) => r.body), [{ note: 'Wrong department' }])
      assert.deepEqual([conv(1).status, conv(1).assignee_id], [1, 0])

      await openRow(page, 2)
      api.setAnswer('POST', '/api/agent/conversations/2/resolve', { status: 500, body: { message: 'Resolve failed' }, times: 1 })
      await page.locator('.hd-actions [data-action="resolve"]').click()
      await until(async () => (await toastTexts(page)).includes('Resolve failed'), 'the error toast')
      assert.equal(await openConvId(page), '2')
      await page.locator('.hd-actions [data-action="resolve"]').click()
      await until(async () => (await openConvId(page)) === '', 'resolved and closed')
      assert.equal(conv(2).status, 3)

      await page.evaluate(() => (location.hash = '#/app?conv=2'))
      await page.locator('.chat-hd[data-conv-id="2"][data-status="3"]').waitFor()
      assert.deepEqual(await buttons(page), ['reopen'])
      await page.locator('.hd-actions [data-action="reopen"]').click()
      await page.locator('.chat-hd[data-conv-id="2"][data-status="2"]').waitFor()
      assert.deepEqual(await buttons(page), ['transfer', 'requeue', 'ticket', 'resolve'])
      await page.locator('.thread .msg-row').last().waitFor()
      assert.match(await page.locator('.thread').innerText(), /Conversation reopened by Alex Agent/)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a ticket from the conversation shows in the thread and the side panel', async () => {
    const { context, page, errors } = await openWorkspace()
    try {
      await openRow(page, 1)
      await page.locator('.sp-ticket').first().waitFor()
      const before = await page.locator('.sp-ticket').count()
      await page.locator('.hd-actions [data-action="ticket"]').click()
      const dlg = page.locator('.modal[data-modal="conv-ticket"]')
      await dlg.waitFor()
      assert.equal(await dlg.locator('.m-title').innerText(), 'New ticket from conversation #100001')
      assert.equal(await dlg.locator('.ct-title').inputValue(), 'Any news?')
      await dlg.locator('.ct-title').fill('')
      await dlg.locator('.ct-create').click()
      await until(async () => (await toastTexts(page)).includes('Enter a title'), 'the title error')
      assert.equal(posted('/api/agent/tickets').length, 0)
      await dlg.locator('.ct-title').fill('Parcel late')
      await dlg.locator('.ct-desc').fill('Order 1001')
      await dlg.locator('.ct-priority').selectOption('2')
      await dlg.locator('.ct-create').click()
      await until(async () => (await dlg.count()) === 0, 'the dialog closed')
      assert.deepEqual(posted('/api/agent/tickets').map((r) => r.body), [
        { title: 'Parcel late', description: 'Order 1001', priority: 2, conversation_id: 1, with_files: true },
      ])
      const ticket = api.state.tickets.at(-1)
      await page.locator(`.sp-ticket[data-ticket-id="${ticket.id}"]`).waitFor()
      assert.equal(await page.locator('.sp-ticket').count(), before + 1)
      await until(async () => (await page.locator('.thread').innerText()).includes(`Ticket #${ticket.display_id} created`), 'the notice')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('sending into a conversation of the AI takes it over first', async () => {
    const { context, page, errors } = await openWorkspace('#/app?conv=5')
    try {
      await page.locator('.chat-hd[data-conv-id="5"][data-status="0"]').waitFor()
      assert.deepEqual(await buttons(page), ['transfer', 'resolve', 'takeover'])
      await page.locator('.cmp-box').fill('Hello, a person here')
      await page.locator('.cmp-send').click()
      await page.locator('.chat-hd[data-conv-id="5"][data-status="2"]').waitFor()
      assert.deepEqual(await buttons(page), ['transfer', 'requeue', 'ticket', 'resolve'])
      const order = () => api.requests.filter((r) => r.method === 'POST' && r.path.startsWith('/api/agent/conversations/5/')).map((r) => r.path)
      // the message goes once the take-over was answered: wait for it at the server
      await until(() => order().length >= 2, 'the message sent')
      assert.deepEqual(order(), ['/api/agent/conversations/5/takeover', '/api/agent/conversations/5/messages'])
      assert.deepEqual([conv(5).status, conv(5).assignee_id], [2, 2])
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a slow transfer answer after switching conversations leaves the open one alone', async () => {
    const { context, page, errors } = await openWorkspace()
    try {
      await openRow(page, 1)
      await page.locator('.hd-actions [data-action="transfer"]').click()
      const dlg = page.locator('.modal[data-modal="transfer"]')
      await dlg.locator('.tf-agent').selectOption('1')
      api.setAnswer('POST', '/api/agent/conversations/1/transfer', { delayMs: 1500, times: 1 })
      await dlg.locator('.tf-confirm').click()
      // an alert's link opens conversation 2 while the transfer is on its way
      await page.evaluate(() => (location.hash = '#/app?conv=2'))
      await page.locator('.thread[data-conv-id="2"][data-loading="0"]').waitFor()
      const messages = await page.locator('.thread').getAttribute('data-count')
      await until(() => posted('/api/agent/conversations/1/transfer').some((r) => r.status === 200), 'the slow answer')
      await until(async () => (await page.locator('.rows .conv-row[data-conv-id="1"]').count()) === 0, 'the list refreshed')
      assert.equal(await openConvId(page), '2')
      assert.equal(await page.locator('.chat-hd').getAttribute('data-conv-id'), '2')
      assert.equal(await page.locator('.thread').getAttribute('data-count'), messages)
      assert.equal(await page.locator('.side-panel').getAttribute('data-conv-id'), '2')
      assert.equal(conv(1).assignee_id, 1)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('the side panel', () => {
  it('links the visitor to a customer who already exists, then changes the stage and adds a follow-up', async () => {
    api.reset({
      customers: [
        { id: 1, name: 'Ann Lee', stage_id: 2, owner_id: 2, contacts: [{ kind: 1, value: '13912345678' }] },
        { id: 2, name: 'Ben Ortiz', company: 'Ortiz & Sons', stage_id: 1, note: 'Wholesale', contacts: [{ kind: 1, value: '13700001111' }] },
      ],
      follows: [],
    })
    const { context, page, errors } = await openWorkspace()
    try {
      await openRow(page, 3, 'queue')
      assert.deepEqual(await buttons(page), ['claim'])
      await page.locator('.preview-mode').waitFor()
      await page.locator('.sp-region').waitFor()
      assert.equal(await page.locator('.sp-customer .sp-cust-name').count(), 0)
      await page.locator('.sp-to-customer').click()
      await page.locator('.sp-cust-name').waitFor()
      assert.equal(await page.locator('.sp-cust-name').innerText(), 'Ben Ortiz')
      assert.equal(api.state.customers.length, 2, 'linked, not made again')
      assert.equal(api.state.visitors.find((v) => v.id === 5003).customer_id, 2)
      assert.equal(await page.locator('.sp-stage').inputValue(), '1')
      assert.equal(await page.locator('.sp-last-follow').count(), 0)

      await page.locator('.sp-stage').selectOption('2')
      await until(() => api.state.customers.find((c) => c.id === 2).stage_id === 2, 'the stage stored')
      assert.equal(api.state.customers.find((c) => c.id === 2).note, 'Wholesale')
      await page.locator('.sp-follow').fill('Called back about the order')
      await page.locator('.sp-follow').press('Enter')
      await until(async () => (await page.locator('.sp-last-follow').count()) === 1, 'the follow-up on the card')
      assert.equal(await page.locator('.sp-last-follow').innerText(), 'Called back about the order')
      assert.equal(await page.locator('.sp-follow').inputValue(), '')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})
