// The conversation header's actions and their dialogs: claim, assign (an
// administrator's or a group leader's), take over from the AI, transfer to an
// agent or into a group's queue, return to the queue, resolve, reopen and
// create a ticket; and the group-members view of a leader. One instance per
// mount of WorkspaceView (`ACTIONS`, `useActions()`), next to the workspace
// state it works on.
//
// Every answer acts on the conversation it was asked for: an answer that
// arrives after the agent opened another one still refreshes the lists, but
// never closes, reloads or changes the conversation now open. The dialogs of
// one conversation (transfer, assign, ticket) close when another one opens;
// their inputs stay for the life of the page.
import { inject, reactive, watch, type InjectionKey } from 'vue'
import * as api from '@/api/workspace'
import type { AgentGroup, Conversation, GroupMember, ThreadMessage } from '@/api/workspace'
import { createTicketFromConversation } from '@/api/tickets'
import { errorText } from '@/api/http'
import { translate } from '@/i18n'
import { runAction } from '@/kit/action'
import { promptDialog, toast } from '@/ui/host'
import { isPreview } from './model'
import type { Workspace } from './state'

/** The header's buttons (the translation head's "retranslate all" stands before them on its own). */
export type HeaderAction = 'claim' | 'assign' | 'reopen' | 'transfer' | 'resolve' | 'takeover' | 'requeue' | 'ticket'

export interface Who {
  isAdmin: boolean
  isLeader: boolean
}

/** The buttons of the header for the open conversation, in order; the last one of the list is the primary one, except in preview mode (claim). */
export function headerActions(conv: Pick<Conversation, 'status' | 'assignee_id'> | null | undefined, who: Who): HeaderAction[] {
  if (!conv) return []
  if (isPreview(conv)) return who.isAdmin || who.isLeader ? ['claim', 'assign'] : ['claim']
  if (conv.status === 3) return ['reopen']
  if (conv.status === 0) return ['transfer', 'resolve', 'takeover']
  return ['transfer', 'requeue', 'ticket', 'resolve']
}

/** The primary button of a header (drawn filled). */
export function primaryAction(actions: readonly HeaderAction[]): HeaderAction | '' {
  if (actions[0] === 'claim') return 'claim'
  return actions[actions.length - 1] ?? ''
}

/** The ticket dialog's proposed title: the first 50 characters of the newest visitor message, "" when there is none. */
export function ticketTitleFrom(messages: readonly Pick<ThreadMessage, 'sender_kind' | '_sys' | 'content'>[]): string {
  for (let i = messages.length - 1; i >= 0; i--) {
    const m = messages[i]
    if (m.sender_kind === 0 && !m._sys) return Array.from(typeof m.content === 'string' ? m.content : '').slice(0, 50).join('')
  }
  return ''
}

/** An agent of the transfer select: its name, with the administrator mark for role 1. */
export function agentChoiceLabel(a: { name: string; role?: number }): string {
  return a.role === 1 ? a.name + translate('ws.isAdmin') : a.name
}

/** A group of the group select: "name (n of m online)", its brackets as the language writes them. */
export function groupChoiceLabel(g: AgentGroup): string {
  const online = translate('ws.groupOnline', { online: Number(g.online_count) || 0, total: Number(g.member_count) || 0 })
  return g.name + translate('common.parens', { text: online })
}

/** A member's availability: its dot colour and catalogue key (anything unknown reads offline). */
export function availabilityOf(code: unknown): { color: string; key: string } {
  if (code === 0) return { color: '#22c55e', key: 'top.online' }
  if (code === 1) return { color: '#f59e0b', key: 'top.busy' }
  return { color: '#94a3b8', key: 'top.offline' }
}

export interface TicketForm {
  title: string
  description: string
  /** 0 low … 3 urgent */
  priority: number
  withFiles: boolean
}

export interface ActionsState {
  /** the transfer dialog's tab */
  transferTab: 'agent' | 'group'
  /** the chosen agent (transfer and assign share it): an id as text, "" for none */
  agentId: string
  note: string
  groups: AgentGroup[]
  /** the chosen group: an id as text, "" for none */
  groupId: string
  /** the assign dialog's agents */
  candidates: { id: number; name: string }[]
  members: GroupMember[]
  ticket: TicketForm
  /** the conversation the open transfer, assign or ticket dialog acts on */
  target: Conversation | null
  /** requests on their way, by action and conversation ("resolve:4"); a second click does nothing */
  running: string[]
}

export interface ActionsOptions {
  /** reloads the side panel of the open conversation (after a ticket was made) */
  reloadPanel?: () => Promise<unknown> | void
}

export type Actions = ReturnType<typeof createActions>

export const ACTIONS: InjectionKey<Actions> = Symbol('actions')

export function useActions(): Actions {
  const a = inject(ACTIONS)
  if (!a) throw new Error('useActions outside WorkspaceView')
  return a
}

export function createActions(ws: Workspace, options: ActionsOptions = {}) {
  const state = ws.state
  const dialogs = state.dialogs
  const a = reactive<ActionsState>({
    transferTab: 'agent',
    agentId: '',
    note: '',
    groups: [],
    groupId: '',
    candidates: [],
    members: [],
    ticket: { title: '', description: '', priority: 1, withFiles: true },
    target: null,
    running: [],
  })

  // The dialogs of a conversation go when another one opens (or it closes).
  watch(
    () => state.open?.id,
    (id) => {
      if (a.target && a.target.id === id) return
      dialogs.transfer = false
      dialogs.assign = false
      dialogs.ticket = false
    },
  )

  /** The error toast of an action whose answer is read (the others go through runAction). */
  const failed = (e: unknown) => toast(errorText(e), 'error')
  const refresh = (counters = true) => {
    void ws.loadList()
    if (counters) void ws.refreshCounters()
  }

  /** Runs an action for a conversation once at a time: a second click while it runs does nothing. */
  async function once(key: string, task: () => Promise<void>): Promise<void> {
    if (a.running.includes(key)) return
    a.running.push(key)
    try {
      await task()
    } finally {
      a.running.splice(a.running.indexOf(key), 1)
    }
  }

  function busy(action: string, conv: Conversation | null = state.open): boolean {
    // Claims and take-overs may also come from the list row or the thread's bar.
    return !!conv && (a.running.includes(`${action}:${conv.id}`) || ws.busy(`${action}:${conv.id}`))
  }

  // ---- the header's direct actions ----

  // Claims and take-overs are sent once at a time by the workspace itself
  // (the list row and the thread's bar send them too).
  async function claim(): Promise<void> {
    const conv = state.open
    if (conv) await ws.claim(conv)
  }

  async function takeover(): Promise<void> {
    if (state.open) await ws.takeOver()
  }

  async function resolve(): Promise<void> {
    const conv = state.open
    if (!conv) return
    await once(`resolve:${conv.id}`, async () => {
      const ok = ws.guard()
      if (!(await runAction(() => api.resolveConversation(conv.id)))) return
      if (ok()) ws.closeConversation()
      refresh()
    })
  }

  async function reopen(): Promise<void> {
    const conv = state.open
    if (!conv) return
    await once(`reopen:${conv.id}`, async () => {
      const ok = ws.guard()
      let fresh: Conversation
      try {
        fresh = await api.reopenConversation(conv.id)
      } catch (e) {
        return failed(e)
      }
      if (ok()) {
        state.open = { ...fresh, id: conv.id }
        void ws.loadThread()
      }
      void ws.loadList()
    })
  }

  /** Asks for an optional reason (a cancelled question returns it without one), then returns it to the queue. */
  async function requeue(): Promise<void> {
    const conv = state.open
    if (!conv) return
    await once(`requeue:${conv.id}`, async () => {
      const ok = ws.guard()
      const note = (await promptDialog(translate('ws.requeueReason'))) ?? ''
      if (!(await runAction(() => api.requeueConversation(conv.id, note)))) return
      if (ok()) ws.closeConversation()
      refresh()
    })
  }

  // ---- transfer ----

  function openTransfer(): void {
    if (!state.open) return
    a.target = state.open
    dialogs.transfer = true
    if (a.transferTab === 'group') void loadGroups()
  }

  /** The agents a conversation can go to: every agent but the user. */
  function transferAgents(): readonly { id: number; name: string; role?: number }[] {
    return state.agents.filter((x) => x.id !== state.myId)
  }

  async function loadGroups(): Promise<void> {
    try {
      a.groups = await api.listGroups()
    } catch {
      /* the groups shown stay */
    }
  }

  function showGroupTab(): void {
    a.transferTab = 'group'
    void loadGroups()
  }

  function chosenGroup(): AgentGroup | undefined {
    return a.groupId === '' ? undefined : a.groups.find((g) => String(g.id) === a.groupId)
  }

  async function confirmTransfer(): Promise<void> {
    const conv = a.target
    const to = Number(a.agentId)
    if (!conv || a.agentId === '' || !Number.isSafeInteger(to)) return
    await once(`transfer:${conv.id}`, async () => {
      const ok = ws.guard()
      if (!(await runAction(() => api.transferConversation(conv.id, to, a.note)))) return
      if (a.target === conv) dialogs.transfer = false
      if (ok() && state.open?.id === conv.id) ws.closeConversation()
      refresh(false)
    })
  }

  async function moveToGroup(): Promise<void> {
    const conv = a.target
    const group = Number(a.groupId)
    if (!conv || a.groupId === '' || !Number.isSafeInteger(group)) return
    await once(`transfer:${conv.id}`, async () => {
      const ok = ws.guard()
      let nobodyOnline: boolean
      try {
        nobodyOnline = await api.transferToGroup(conv.id, group)
      } catch (e) {
        return failed(e)
      }
      if (a.target === conv) dialogs.transfer = false
      a.transferTab = 'agent'
      if (nobodyOnline) toast(translate('ws.movedNoOnline'), 'success')
      if (ok() && state.open?.id === conv.id) ws.closeConversation()
      refresh()
    })
  }

  // ---- assign ----

  async function openAssign(): Promise<void> {
    const conv = state.open
    if (!conv) return
    if (state.isAdmin) {
      a.candidates = state.agents.map((x) => ({ id: x.id, name: x.name }))
    } else {
      const ok = ws.guard()
      let members: GroupMember[]
      try {
        members = await api.listGroupMembers()
      } catch (e) {
        return failed(e)
      }
      if (!ok()) return
      a.candidates = members.map((m) => ({ id: Number(m.id), name: String(m.name ?? '') }))
    }
    a.target = conv
    dialogs.assign = true
  }

  async function confirmAssign(): Promise<void> {
    const conv = a.target
    const to = Number(a.agentId)
    if (!conv || a.agentId === '' || !Number.isSafeInteger(to)) return
    await once(`assign:${conv.id}`, async () => {
      if (!(await runAction(() => api.assignConversation(conv.id, to, !state.isAdmin)))) return
      if (a.target === conv) dialogs.assign = false
      refresh()
    })
  }

  // ---- the leader's group ----

  async function openGroupMembers(): Promise<void> {
    const read = await runAction(async () => {
      a.members = await api.listGroupMembers()
    })
    if (read) dialogs.groupMembers = true
  }

  // ---- ticket ----

  function openTicket(): void {
    if (!state.open) return
    a.target = state.open
    a.ticket.title = ticketTitleFrom(state.thread.messages)
    a.ticket.description = ''
    dialogs.ticket = true
  }

  async function createTicket(): Promise<void> {
    const conv = a.target
    const t = a.ticket
    if (!conv || !state.open || t.title.trim() === '') {
      toast(translate('tk.titleRequired'), 'error')
      return
    }
    await once(`ticket:${conv.id}`, async () => {
      const ok = ws.guard()
      const made = await runAction(() =>
        createTicketFromConversation({
          title: t.title,
          description: t.description,
          priority: t.priority,
          conversation_id: conv.id,
          with_files: t.withFiles,
        }),
      )
      if (!made) return
      if (a.target === conv) dialogs.ticket = false
      if (!ok()) return
      void ws.loadThread()
      void options.reloadPanel?.()
    })
  }

  return {
    state: a,
    busy,
    claim,
    takeover,
    resolve,
    reopen,
    requeue,
    openTransfer,
    transferAgents,
    showGroupTab,
    loadGroups,
    chosenGroup,
    confirmTransfer,
    moveToGroup,
    openAssign,
    confirmAssign,
    openGroupMembers,
    openTicket,
    createTicket,
  }
}
