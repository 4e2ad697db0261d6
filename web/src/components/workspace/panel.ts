// The workspace's side panel: the visitor of the open conversation (details,
// masked contacts and their reveal, name, trail, note, block), the linked
// customer (stage, tags, a quick follow-up, or making one), the AI's recap,
// the conversation's labels and the visitor's tickets. One instance per
// mount of WorkspaceView (`SIDE_PANEL`, `useSidePanel()`).
//
// The panel's loads run at every opening through `ws.panelLoaders`, next to
// the thread and under the same guard: an answer for A never fills the panel
// of B. Each opening first clears what the previous conversation showed.
// Every change the panel sends is inert while it runs (per conversation: the
// next one's controls are free at once), and the note can be saved only once
// the panel's reads succeeded (a note shown empty after a failed read would
// replace the stored one). Of reads that overlap (the Reload of a failed read,
// the reload after a ticket) only the newest one's answer or failure counts,
// and the Reload is inert while a read runs.
import { inject, reactive, type InjectionKey } from 'vue'
import * as wsApi from '@/api/workspace'
import type { Conversation, ConvLabel } from '@/api/workspace'
import * as visitors from '@/api/visitors'
import type { Visitor, VisitorTicket } from '@/api/visitors'
import { getCustomer, saveProfile, tagCustomer, addFollowUp } from '@/api/crm'
import { translate } from '@/i18n'
import { errorText } from '@/api/http'
import { useKeyedAction, type RunOptions } from '@/kit/action'
import { latestRead } from '@/kit/latest'
import { confirmDialog, promptDialog } from '@/ui/host'
import { customerOf, positiveId } from './model'
import type { Workspace } from './state'

/** What the panel loads for the open conversation (the linked customer is `ws.state.panel`'s). */
export interface PanelData {
  visitor: Visitor | null
  /** the visitor's conversations, counted */
  historyCount: number
  allLabels: ConvLabel[]
  labels: ConvLabel[]
  tickets: VisitorTicket[]
  /** the visitor note being edited */
  note: string
  /** the quick follow-up being typed */
  followText: string
  /** the tag select ("" = its first option) */
  tagChoice: string
  /** the reads of the open conversation succeeded (the note may be saved) */
  loaded: boolean
  /** errorText of the failed read ("" when none) */
  loadError: string
  /** the panel's reads are on their way (its Reload is inert) */
  busy: boolean
}

/** The panel's changes, each inert while its request for the open conversation runs. */
export type PanelAct = 'reveal' | 'name' | 'note' | 'block' | 'customer' | 'stage' | 'tag' | 'follow' | `label:${string}`

/** The customer card's fields the panel reads (from the conversation's detail record). */
export interface CustomerCard {
  id: number
  name?: string | null
  display_seq?: number | string | null
  suspect_dup?: boolean
  stage_id?: number | null
  owner_id?: number | null
  owner_name?: string | null
  last_follow?: string | null
  todo_count?: number | null
  tags?: { id: number; name: string }[] | null
  company?: string | null
  title?: string | null
}

/** A label's tag colours: the text in the label's colour, the background that colour with alpha "22". */
export function labelStyle(color: unknown): Record<string, string> {
  const c = typeof color === 'string' ? color : ''
  return /^#[0-9a-fA-F]{6}$/.test(c) ? { color: c, background: c + '22' } : {}
}

/** The tags a customer can still get: the tenant's tags it does not carry. */
export function tagsToAdd<T extends { id: number }>(all: readonly T[], carried: readonly { id: number }[] | null | undefined): T[] {
  const have = new Set((carried ?? []).map((t) => Number(t.id)))
  return all.filter((t) => !have.has(Number(t.id)))
}

const visitorIdOf = (conv: Conversation | null | undefined): number => positiveId(conv?.visitor_id)

export type SidePanel = ReturnType<typeof createSidePanel>

export const SIDE_PANEL: InjectionKey<SidePanel> = Symbol('sidePanel')

export function useSidePanel(): SidePanel {
  const p = inject(SIDE_PANEL)
  if (!p) throw new Error('useSidePanel outside WorkspaceView')
  return p
}

export function createSidePanel(ws: Workspace) {
  const state = ws.state
  const ps = state.panel
  const data = reactive<PanelData>({
    visitor: null,
    historyCount: 0,
    allLabels: [],
    labels: [],
    tickets: [],
    note: '',
    followText: '',
    tagChoice: '',
    loaded: false,
    loadError: '',
    busy: false,
  })
  const acts = useKeyedAction()
  const keyOf = (what: PanelAct, convId: unknown = state.open?.id) => `${what}:${String(convId)}`
  /** A change of the open conversation is on its way. */
  const busy = (what: PanelAct): boolean => acts.busy(keyOf(what))
  /** Runs one of the panel's changes for the open conversation, once at a time. */
  const act = (what: PanelAct, task: () => Promise<unknown>, options?: RunOptions): Promise<boolean> =>
    acts.run(keyOf(what), task, options)

  function clear(): void {
    data.visitor = null
    data.historyCount = 0
    data.allLabels = []
    data.labels = []
    data.tickets = []
    data.note = ''
    data.loaded = false
  }

  /**
   * The five reads of the panel, together; all or nothing; only the newest
   * call's answer or failure lands, and only while its conversation is open.
   */
  const reads = latestRead(
    (vid: number, convId: number, _stillOpen: () => boolean) =>
      Promise.all([
        visitors.getVisitor(vid),
        visitors.listVisitorConversations(vid),
        wsApi.listLabels(),
        wsApi.listConversationLabels(convId),
        visitors.listVisitorTickets(vid),
      ]),
    ([visitor, history, allLabels, labels, tickets], _vid, _convId, stillOpen) => {
      if (!stillOpen()) return
      data.visitor = visitor && typeof visitor === 'object' ? visitor : null
      data.note = typeof visitor?.note === 'string' ? visitor.note : ''
      data.historyCount = history.length
      data.allLabels = allLabels
      data.labels = labels
      data.tickets = tickets
      data.loaded = true
      data.loadError = ''
    },
    (e, _vid, _convId, stillOpen) => {
      if (!stillOpen()) return
      clear()
      data.loadError = errorText(e)
    },
  )
  let runs = 0

  /**
   * Loads the panel of `conv`. `fresh`: an opening (what the previous
   * conversation showed goes at once).
   */
  async function load(conv: Conversation, stillOpen: () => boolean, fresh: boolean): Promise<void> {
    if (fresh) {
      clear()
      data.followText = ''
      data.tagChoice = ''
      data.loadError = ''
      ps.labelPicker = false
    }
    data.loaded = false
    const mine = ++runs
    const vid = visitorIdOf(conv)
    if (!vid) {
      reads.cancel()
      data.busy = false
      if (stillOpen()) clear()
      return
    }
    data.busy = true
    try {
      await reads(vid, conv.id, stillOpen)
    } finally {
      if (mine === runs) data.busy = false
    }
  }

  ws.panelLoaders.push((conv, stillOpen) => load(conv, stillOpen, true))

  /** Loads the panel of the open conversation again (after a ticket was made from it). */
  async function reload(): Promise<void> {
    const conv = state.open
    if (conv) await load(conv, ws.guard(), false)
  }

  // ---- the visitor (a failed change says so in an error toast) ----

  async function reveal(): Promise<void> {
    const vid = visitorIdOf(state.open)
    if (!vid) return
    const ok = ws.guard()
    await act('reveal', async () => {
      const shown = await visitors.revealVisitor(vid)
      if (!ok()) return
      ps.revealedPhone = shown.phone
      ps.revealedEmail = shown.email
    })
  }

  async function editName(): Promise<void> {
    const conv = state.open
    const vid = visitorIdOf(conv)
    if (!conv || !vid || busy('name')) return
    const ok = ws.guard()
    const name = await promptDialog(translate('ws.editNamePrompt'), conv.visitor_name ?? '')
    if (name === null || name.trim() === '' || !ok()) return
    if (!(await act('name', () => visitors.updateVisitor(vid, { name })))) return
    if (ok() && state.open) state.open = { ...state.open, visitor_name: name }
  }

  async function saveNote(): Promise<void> {
    const vid = visitorIdOf(state.open)
    if (!vid || !data.loaded) return
    const note = data.note
    await act('note', () => visitors.updateVisitor(vid, { note }), { success: 'ws.noteSaved' })
  }

  async function block(): Promise<void> {
    const vid = visitorIdOf(state.open)
    if (!vid || busy('block')) return
    const ok = ws.guard()
    const reason = (await promptDialog(translate('vs.blockReasonPh'))) ?? ''
    if (!ok() || !(await confirmDialog(translate('ws.blockConfirm'), { danger: true })) || !ok()) return
    await act('block', () => visitors.blockVisitor(vid, reason), { success: 'ws.blockedOk' })
  }

  // ---- the customer ----

  /** The customer card from the conversation's detail record (none when absent or when the read fails). */
  async function reloadCustomer(ok: () => boolean = ws.guard()): Promise<void> {
    const conv = state.open
    if (!conv) return
    const customer = await wsApi.getConversation(conv.id).then(customerOf, () => null)
    if (ok()) ws.setCustomer(customer)
  }

  function customerId(): number {
    return positiveId((ps.customer as CustomerCard | null)?.id)
  }

  async function toCustomer(): Promise<void> {
    const vid = visitorIdOf(state.open)
    if (!vid) return
    const ok = ws.guard()
    if ((await act('customer', () => visitors.visitorToCustomer(vid))) && ok()) await reloadCustomer(ok)
  }

  /** The stage select: the stored record with only its stage changed; the select shows the stored stage again after a failure. */
  async function changeStage(choice: string): Promise<void> {
    const id = customerId()
    if (!id) return
    const ok = ws.guard()
    const saved = await act('stage', async () => {
      const c = await getCustomer(id)
      await saveProfile(id, {
        name: c.name,
        gender: Number(c.gender) || 0,
        company: c.company,
        title: c.title,
        stage_id: choice === '' ? null : Number(choice),
        owner_id: c.owner_id,
        note: c.note,
        custom: c.custom,
      })
    })
    if (!ok()) return
    if (saved) await reloadCustomer(ok)
    else ws.setCustomer(ps.customer)
  }

  async function addTag(choice: string): Promise<void> {
    const id = customerId()
    data.tagChoice = ''
    if (!id || choice === '') return
    const ok = ws.guard()
    if ((await act('tag', () => tagCustomer(id, Number(choice)))) && ok()) await reloadCustomer(ok)
  }

  async function addFollow(): Promise<void> {
    const id = customerId()
    const content = data.followText.trim()
    if (!id || content === '') return
    const ok = ws.guard()
    if (!(await act('follow', () => addFollowUp(id, { kind: 5, content }))) || !ok()) return
    data.followText = ''
    await reloadCustomer(ok)
  }

  // ---- labels (their failures say nothing) ----

  const silent: RunOptions = { onError: () => {} }

  async function addLabel(label: ConvLabel): Promise<void> {
    const conv = state.open
    if (!conv) return
    const ok = ws.guard()
    if (!(await act(`label:${String(label.id)}`, () => wsApi.addConversationLabel(conv.id, Number(label.id)), silent)) || !ok()) return
    ps.labelPicker = false
    try {
      const labels = await wsApi.listConversationLabels(conv.id)
      if (ok()) data.labels = labels
    } catch {
      /* the labels stay as they were */
    }
  }

  async function removeLabel(label: ConvLabel): Promise<void> {
    const conv = state.open
    if (!conv) return
    const ok = ws.guard()
    if (!(await act(`label:${String(label.id)}`, () => wsApi.removeConversationLabel(conv.id, Number(label.id)), silent))) return
    if (ok()) data.labels = data.labels.filter((l) => String(l.id) !== String(label.id))
  }

  return {
    data,
    busy,
    reload,
    reveal,
    editName,
    saveNote,
    block,
    reloadCustomer,
    toCustomer,
    changeStage,
    addTag,
    addFollow,
    addLabel,
    removeLabel,
  }
}
