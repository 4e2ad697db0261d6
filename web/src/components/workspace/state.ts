// The workspace page's state and the work on it: the three conversation
// lists with their counters and filters, opening a conversation, the message
// thread, the live frames and the dashboard figures. One instance per mount
// of WorkspaceView, handed to its parts with provide/inject (`useWorkspace`);
// nothing outlives the page.
//
// Loads that belong to one conversation (detail, thread, older pages, and
// whatever a part adds: side panel, translations…) check when their answer
// arrives that the conversation they were made for is still the one open
// (`guard()`), so a slow answer for A never lands after B was opened.
// Reloads that pushed frames cause are coalesced: one in flight, at most one
// queued behind it, and the last one starts after the last frame. The frames
// themselves are applied in batches, one per animation frame (all types in
// one queue, in arrival order), so a burst costs one page update per frame.
import { inject, markRaw, reactive, type InjectionKey } from 'vue'
import * as api from '@/api/workspace'
import type { ChannelItem, Conversation, Message, MyStats, NamedItem, ThreadMessage, TrendDay } from '@/api/workspace'
import { listAgentChoices, listCustomerStages, listCustomerTags, type AgentChoice } from '@/api/crm'
import { errorText } from '@/api/http'
import { wsClient, type WsClient } from '@/api/ws'
import { translate } from '@/i18n'
import { LS, SS, lsGet, lsSet, ssGet, ssRemove } from '@/storage'
import { confirmDialog, dialog, toast } from '@/ui/host'
import { prepareDateFormats } from '@/ui/format'
import { coalesced } from '@/composables/coalesce'
import { useKeyedAction } from '@/kit/action'
import { createFrameBatch } from '@/composables/frames'
import { repeatWhileShown } from '@/composables/shownRepeat'
import { MSG_PAGE, TYPING_MS, closeTopLayer, customerOf, fileIdOf, idKey, isServerId, keywordFilter, positiveId, safeAddress, withFlags, type Layer } from './model'
import { createTranslator } from './translation'
import { createAnnouncer } from './announce'
import { visitorName } from '@/ui/serverText'

export type Tab = 'my' | 'queue' | 'all'

export interface ListFilters {
  /** -1: every status */
  status: number
  /** "": every agent; else an agent id as text */
  assignee: string
  /** 0: every channel */
  channel: number
  /** filters the loaded rows on the client; never sent */
  keyword: string
  page: number
}

export interface ThreadState {
  /** oldest first */
  messages: ThreadMessage[]
  hasMore: boolean
  /** the first page is being loaded */
  loading: boolean
  loadingOlder: boolean
  /** the visitor is typing */
  typing: boolean
  /** raised whenever the thread should scroll to its end after the next render */
  scrollTick: number
}

export interface ComposerState {
  text: string
  /** conversation id → unsent text, for the life of the page */
  drafts: Map<number, string>
  noteMode: boolean
  /** a text quoted from the knowledge-base search, held until a conversation opens; "" when none */
  kbQuote: string
  /** the canned-reply panel is open */
  cannedOpen: boolean
}

export interface TranslationState {
  workLang: string
  translateOn: boolean
  paused: boolean
}

/** The dialogs of the conversation header's actions. */
export interface DialogFlags {
  transfer: boolean
  assign: boolean
  ticket: boolean
  groupMembers: boolean
}

export interface PanelState {
  /** the open conversation's linked customer, from its detail record */
  customer: Record<string, unknown> | null
  /** the customer's stage as text, "" for none */
  stageChoice: string
  revealedPhone: string
  revealedEmail: string
  labelPicker: boolean
}

export interface DashboardState {
  /** null until the figures have loaded */
  stats: MyStats | null
  /** null until loaded; [] when the report call failed */
  trend: TrendDay[] | null
}

export interface WorkspaceState {
  tab: Tab
  /** the current tab's rows in the server's order (replaced whole by each load) */
  rows: readonly Conversation[]
  /** the tab the rows were loaded for: while another tab's list loads, its rows are not shown */
  rowsTab: Tab | null
  /** errorText of the failed load that emptied the list ("" after a load that succeeded) */
  listError: string
  /** the newest list load is on its way (the list's Reload is inert meanwhile) */
  listBusy: boolean
  /**
   * Raised (`tick`) once the list's first load after a closing action
   * (resolve, requeue, transfer) has landed: the focus, which left with the
   * header or dialog, goes to the row now at `index` — the one that takes
   * the place of the row that left — or, with none there (-1), to the list.
   */
  listFocus: { tick: number; index: number }
  counts: { mine: number; queue: number }
  filters: ListFilters
  open: Conversation | null
  /** milliseconds, renewed every second while the page is visible */
  clock: number
  agents: readonly AgentChoice[]
  channels: readonly ChannelItem[]
  customerStages: readonly NamedItem[]
  customerTags: readonly NamedItem[]
  isAdmin: boolean
  myId: number
  isLeader: boolean
  dashboard: DashboardState
  thread: ThreadState
  composer: ComposerState
  translation: TranslationState
  dialogs: DialogFlags
  panel: PanelState
}

export interface WorkspaceOptions {
  /** the live channel (tests pass their own) */
  ws?: WsClient
}

export type Workspace = ReturnType<typeof createWorkspace>

export const WORKSPACE: InjectionKey<Workspace> = Symbol('workspace')

/** The page's workspace, inside WorkspaceView's parts. */
export function useWorkspace(): Workspace {
  const ws = inject(WORKSPACE)
  if (!ws) throw new Error('useWorkspace outside WorkspaceView')
  return ws
}

const sameId = (a: unknown, b: unknown) => a !== undefined && a !== null && a !== '' && String(a) === String(b)

export function createWorkspace(options: WorkspaceOptions = {}) {
  const live = options.ws ?? wsClient
  const myIdRaw = Number(lsGet(LS.userId))

  const state = reactive<WorkspaceState>({
    tab: 'my',
    rows: markRaw([]),
    rowsTab: null,
    listError: '',
    listBusy: false,
    listFocus: { tick: 0, index: -1 },
    counts: { mine: 0, queue: 0 },
    filters: { status: -1, assignee: '', channel: 0, keyword: '', page: 1 },
    open: null,
    clock: Date.now(),
    agents: markRaw([]),
    channels: markRaw([]),
    customerStages: markRaw([]),
    customerTags: markRaw([]),
    isAdmin: lsGet(LS.role) === '1',
    myId: Number.isFinite(myIdRaw) ? myIdRaw : 0,
    isLeader: false,
    dashboard: { stats: null, trend: null },
    thread: { messages: [], hasMore: false, loading: false, loadingOlder: false, typing: false, scrollTick: 0 },
    composer: { text: '', drafts: new Map(), noteMode: false, kbQuote: '', cannedOpen: false },
    translation: { workLang: lsGet(LS.workLang) || 'zh-CN', translateOn: false, paused: false },
    dialogs: { transfer: false, assign: false, ticket: false, groupMembers: false },
    panel: { customer: null, stageChoice: '', revealedPhone: '', revealedEmail: '', labelPicker: false },
  })

  /** what a screen reader is told of new messages (WorkspaceView's live regions) */
  const announcer = createAnnouncer()

  // ---- guards ----

  /** Raised by every opening and closing: answers for an earlier conversation are dropped. */
  let openSeq = 0
  /** Raised whenever the thread is replaced: older-page and first-page answers check it. */
  let threadGen = 0
  /** Raised by every list load: only the latest one's answer is shown. */
  let listSeq = 0
  let counterSeq = 0
  /** The list's place of a conversation a closing action ended, for the list's next load (see `listFocus`). */
  let focusAfterClose: { index: number; after: number } | null = null
  /** Ids of live messages appended while the first page was loading (kept when it lands). */
  let arrivedDuringLoad = new Set<string>()
  /** Ids of the loaded messages (the thread never shows one twice). */
  let loadedIds = new Set<string>()

  /**
   * For a load that belongs to the open conversation: call before the
   * request, and ask the result after the answer whether it may still be
   * applied (the same conversation is open, and it was not reopened).
   */
  function guard(): () => boolean {
    const seq = openSeq
    const id = state.open?.id
    return () => seq === openSeq && state.open !== null && state.open.id === id
  }

  // ---- lists and counters ----

  /**
   * Loads the current tab's list. `keepOnFailure`: filter, pager and keyword
   * reloads leave the rows as they were when they fail; the other loads empty them.
   */
  async function loadList(keepOnFailure = false): Promise<void> {
    const seq = ++listSeq
    const tab = state.tab
    const f = state.filters
    state.listBusy = true
    try {
      const rows =
        tab === 'my'
          ? await api.listMine()
          : tab === 'queue'
            ? await api.listQueue()
            : await api.listAll({ status: f.status, page: f.page, assignee: f.assignee, channel: f.channel })
      if (seq !== listSeq) return
      state.rows = markRaw(rows)
      state.rowsTab = tab
      state.listError = ''
      if (tab === 'my') state.counts.mine = rows.length
      else if (tab === 'queue') state.counts.queue = rows.length
      focusListAfterClose(seq, true)
    } catch (e) {
      if (seq !== listSeq) return
      focusListAfterClose(seq, false)
      if (keepOnFailure) return
      // no rows, and not "nothing here": the list says it could not be read
      state.rows = markRaw([])
      state.rowsTab = tab
      state.listError = errorText(e)
    } finally {
      if (seq === listSeq) state.listBusy = false
    }
  }

  /** The rows the list shows now (the "all" tab's keyword filters them), none while another tab's load runs. */
  function shownRows(): readonly Conversation[] {
    if (state.rowsTab !== state.tab) return []
    return state.tab === 'all' ? keywordFilter(state.rows, state.filters.keyword) : state.rows
  }

  /** A load that started after a closing action landed: the focus goes to the list (see `listFocus`). */
  function focusListAfterClose(seq: number, loaded: boolean): void {
    if (!focusAfterClose || seq <= focusAfterClose.after) return
    const { index } = focusAfterClose
    focusAfterClose = null
    state.listFocus = { tick: state.listFocus.tick + 1, index: loaded ? index : -1 }
  }

  /** Both counters from the two lists; any failure leaves both. */
  async function refreshCounters(): Promise<void> {
    const seq = ++counterSeq
    try {
      const [mine, queue] = await Promise.all([api.listMine(), api.listQueue()])
      if (seq !== counterSeq) return
      state.counts.mine = mine.length
      state.counts.queue = queue.length
    } catch {
      /* the counters stay */
    }
  }

  /** false once the page is gone: queued reloads then do nothing */
  let alive = true
  const reloadListLater = coalesced(async () => {
    if (alive) await loadList()
  })
  const refreshCountersLater = coalesced(async () => {
    if (alive) await refreshCounters()
  })

  function setTab(tab: Tab): void {
    state.tab = tab
    void loadList()
  }

  /** A select of the "all" tab changed: the same page of the new filter; a failed load empties the list, as a tab load does (no rows of the filter before stay). */
  function filtersChanged(): void {
    void loadList()
  }

  function goPage(delta: number): void {
    state.filters.page = Math.max(1, state.filters.page + delta)
    void loadList(true)
  }

  // ---- dashboard and mount-time lists ----

  async function loadDashboard(): Promise<void> {
    try {
      const [stats, trend] = await Promise.all([api.readMyStats(), api.readMyTrend().catch(() => [] as TrendDay[])])
      state.dashboard.stats = markRaw(stats)
      state.dashboard.trend = markRaw(trend)
    } catch {
      /* nothing new to show */
    }
  }

  async function loadMe(): Promise<void> {
    try {
      const me = await api.readMe()
      const lang = typeof me.work_lang === 'string' && me.work_lang !== '' ? me.work_lang : 'zh-CN'
      if (lang !== lsGet(LS.workLang)) lsSet(LS.workLang, lang)
      state.translation.workLang = lang
      state.isLeader = me.is_leader === true
      state.translation.translateOn = me.translate_on === true
    } catch {
      /* defaults stay */
    }
  }

  function loadReferenceLists(): void {
    listCustomerStages().then((v) => (state.customerStages = markRaw(v)), () => {})
    listCustomerTags().then((v) => (state.customerTags = markRaw(v)), () => {})
  }

  function loadAgentsAndChannels(): void {
    listAgentChoices().then((v) => (state.agents = markRaw(v)), () => {})
    api.listChannels().then((v) => (state.channels = markRaw(v)), () => {})
  }

  // ---- the thread ----

  function setMessages(list: ThreadMessage[]): void {
    loadedIds = new Set(list.map((m) => idKey(m.id)))
    state.thread.messages = list
  }

  /** A new thread generation: running first-page and older-page loads no longer apply. */
  function newThreadGen(): number {
    state.thread.loadingOlder = false
    arrivedDuringLoad = new Set()
    return ++threadGen
  }

  function resetThread(): void {
    newThreadGen()
    setMessages([])
    state.thread.hasMore = false
    state.thread.loading = false
    state.thread.typing = false
    announcer.clear()
  }

  function scrollToEnd(): void {
    state.thread.scrollTick++
  }

  /** Server messages, oldest first, each id once and none of `skip`. */
  function entering(newestFirst: Message[], skip: Set<string>): ThreadMessage[] {
    const out: ThreadMessage[] = []
    const seen = new Set(skip)
    for (let i = newestFirst.length - 1; i >= 0; i--) {
      const m = newestFirst[i]
      if (!m || typeof m !== 'object') continue
      const key = idKey(m.id)
      if (seen.has(key)) continue
      seen.add(key)
      out.push(withFlags(m))
    }
    return out
  }

  /** Loads the first page of the open conversation (opening, and reloads). */
  async function loadThread(): Promise<void> {
    const conv = state.open
    if (!conv) return
    const ok = guard()
    const gen = newThreadGen()
    const arrived = arrivedDuringLoad
    const t = state.thread
    t.loading = true
    try {
      const items = await api.listMessages(conv.id)
      if (gen !== threadGen || !ok()) return
      const page = entering(items, new Set())
      const pageIds = new Set(page.map((m) => idKey(m.id)))
      // Live messages that came in while the page was on its way stay.
      const kept = t.messages.filter((m) => arrived.has(idKey(m.id)) && !pageIds.has(idKey(m.id)))
      setMessages(page.concat(kept))
      t.hasMore = items.length >= MSG_PAGE
      for (const m of items) live.noteMsgID(m?.id)
      scrollToEnd()
    } catch {
      if (gen !== threadGen || !ok()) return
      setMessages(t.messages.filter((m) => arrived.has(idKey(m.id))))
      t.hasMore = false
    } finally {
      if (gen === threadGen) t.loading = false
    }
  }

  /** Loads the page before the oldest loaded message; true when messages were added. */
  async function loadOlder(): Promise<boolean> {
    const t = state.thread
    const conv = state.open
    if (!conv || t.loadingOlder || t.messages.length === 0) return false
    const oldest = t.messages.find((m) => isServerId(m.id))
    if (!oldest) return false
    const gen = threadGen
    const ok = guard()
    t.loadingOlder = true
    try {
      const items = await api.listMessages(conv.id, oldest.id)
      if (gen !== threadGen || !ok()) return false
      const older = entering(items, loadedIds)
      setMessages(older.concat(t.messages))
      t.hasMore = items.length >= MSG_PAGE
      return older.length > 0
    } catch {
      if (gen === threadGen && ok()) t.hasMore = false
      return false
    } finally {
      if (gen === threadGen) t.loadingOlder = false
    }
  }

  /**
   * Adds a message at the end of the thread unless one with its id is
   * there; returns whether it was added. Used for live frames and for the
   * composer's sent messages and placeholders.
   */
  function appendMessage(m: Message | ThreadMessage, flags?: Partial<ThreadMessage>): boolean {
    if (!m || typeof m !== 'object' || m.id === undefined || m.id === null || m.id === '') return false
    const key = idKey(m.id)
    if (loadedIds.has(key)) return false
    const entry: ThreadMessage = { ...withFlags(m), ...flags }
    loadedIds.add(key)
    state.thread.messages.push(entry)
    if (state.thread.loading) arrivedDuringLoad.add(key)
    scrollToEnd()
    return true
  }

  /** Removes a message from the thread (the composer's resend of a failed placeholder). */
  function removeMessage(id: number | string): void {
    const key = idKey(id)
    const i = state.thread.messages.findIndex((m) => idKey(m.id) === key)
    if (i < 0) return
    state.thread.messages.splice(i, 1)
    loadedIds.delete(key)
  }

  // ---- live translation ----

  const translator = createTranslator({ state, reloadThread: () => loadThread(), guard })

  // ---- file addresses ----

  const fileUrls = reactive(new Map<number, string>())
  const fileLoading = new Set<number>()

  /** Where an image or file message points; "" while its address is being fetched or when it has none. */
  function fileAddress(m: Message): string {
    const fid = fileIdOf(m)
    if (!fid) return safeAddress(m.content)
    const cached = fileUrls.get(fid)
    if (cached !== undefined) return safeAddress(cached)
    if (!fileLoading.has(fid)) {
      fileLoading.add(fid)
      api
        .fileUrl(fid)
        .then((url) => fileUrls.set(fid, url))
        .catch(() => {
          /* asked again at the next display */
        })
        .finally(() => fileLoading.delete(fid))
    }
    return ''
  }

  // ---- message actions ----

  /**
   * Requests on their way, by what and for which record ("claim:4",
   * "takeover:4", "revoke:88", "hide:88"): a second click (from the row, the
   * header or the thread) sends nothing until the first is answered.
   */
  const acts = useKeyedAction()
  const busy = (key: string): boolean => acts.busy(key)

  async function revoke(m: ThreadMessage): Promise<void> {
    await acts.run(`revoke:${m.id}`, async () => {
      await api.revokeMessage(m.id)
      m.revoked_at = new Date().toISOString()
    })
  }

  async function hide(m: ThreadMessage): Promise<void> {
    if (busy(`hide:${m.id}`) || !(await confirmDialog(translate('ws.hideConfirm'), { danger: true }))) return
    await acts.run(`hide:${m.id}`, async () => {
      await api.blockMessage(m.id)
      m.blocked_at = new Date().toISOString()
    })
  }

  // ---- opening and closing ----

  /** The side panel's loads for the conversation just opened (its part adds them). */
  const panelLoaders: ((conv: Conversation, stillOpen: () => boolean) => Promise<unknown>)[] = []

  /**
   * Opens a conversation: from a row (its data stand in when the detail
   * read fails), or by id (the `conv` query).
   */
  async function open(target: Conversation | number): Promise<void> {
    const row = typeof target === 'object' && target !== null ? target : null
    const id = positiveId(row ? row.id : target)
    if (!id) return
    const seq = ++openSeq
    let conv: Conversation
    let detail = true
    try {
      conv = await api.getConversation(id)
    } catch {
      conv = row ? { ...row } : { id }
      detail = false
    }
    if (seq !== openSeq) return
    // The text of the conversation being left becomes its draft (taken now,
    // not at the click, so nothing typed while the detail loaded is lost).
    if (state.open) state.composer.drafts.set(state.open.id, state.composer.text)
    state.open = { ...conv, id }
    setCustomer(detail ? customerOf(conv) : null)
    if (state.composer.kbQuote !== '') {
      state.composer.text = state.composer.kbQuote
      state.composer.kbQuote = ''
    } else {
      state.composer.text = state.composer.drafts.get(id) ?? ''
    }
    state.panel.revealedPhone = ''
    state.panel.revealedEmail = ''
    resetThread()
    const ok = guard()
    const opened = state.open
    await Promise.all([loadThread(), ...panelLoaders.map((load) => load(opened, ok).catch(() => {}))])
    if (!ok()) return
    live.send('seen', { conversation_id: id })
  }

  /** The side panel's customer card and its stage select. */
  function setCustomer(c: Record<string, unknown> | null): void {
    state.panel.customer = c
    const stage = c?.stage_id
    state.panel.stageChoice = stage === undefined || stage === null || stage === '' ? '' : String(stage)
  }

  /**
   * Ends the open conversation on this page (resolve, requeue, transfer): the
   * dashboard returns, and once the list has loaded again the focus goes to it.
   */
  function closeConversation(): void {
    const id = state.open?.id
    focusAfterClose = { index: shownRows().findIndex((r) => r.id === id), after: listSeq }
    openSeq++
    state.open = null
    state.panel.customer = null
    resetThread()
  }

  /** Claims a queued conversation from its row. */
  const claiming = (id: unknown): boolean => busy(`claim:${Number(id)}`)

  async function claim(row: Conversation): Promise<void> {
    const id = Number(row.id)
    if (!(await acts.run(`claim:${id}`, () => api.claimConversation(id)))) return
    if (state.open?.id === id) {
      const ok = guard()
      try {
        const conv = await api.getConversation(id)
        if (ok()) state.open = { ...conv, id }
      } catch {
        /* the open conversation stays as it was */
      }
    }
    void loadList()
    void refreshCounters()
  }

  /** Takes the open conversation over from the AI; true when it succeeded. */
  async function takeOver(): Promise<boolean> {
    const conv = state.open
    if (!conv) return false
    const ok = guard()
    const taken = await acts.run(`takeover:${conv.id}`, async () => {
      const fields = await api.takeOver(conv.id)
      if (ok() && state.open) state.open = { ...state.open, ...fields, id: conv.id }
    })
    if (!taken) return false
    void loadList()
    void refreshCounters()
    return true
  }

  // ---- live frames ----

  function isOpenConv(d: unknown): boolean {
    return !!state.open && !!d && typeof d === 'object' && sameId((d as { conversation_id?: unknown }).conversation_id, state.open.id)
  }

  function onMsgNew(d: unknown): void {
    if (isOpenConv(d)) {
      const conv = state.open!
      const m = d as Message
      const flags = translator.liveFlags(m)
      if (appendMessage(m, flags)) {
        if (flags?._trWait) translator.startWait(m.id)
        live.send('seen', { conversation_id: conv.id })
        announceOpen(m)
      }
      state.thread.typing = false
    } else announceElsewhere(d)
    reloadListLater()
    refreshCountersLater()
  }

  /** A new message in the open thread, for the log: the visitor's, the AI's and notices (the agents' side is their own). */
  function announceOpen(m: Message): void {
    if (Number(m.sender_kind ?? -1) === 1) return
    const notice = m.content_type === 4 || Number(m.sender_kind) === 3
    announcer.message(m, notice ? '' : Number(m.sender_kind) === 2 ? translate('ws.aiLabel') : visitorName(state.open))
  }

  /** A visitor's message in a conversation that is not open: one status line, with the visitor's name when the list holds the row. */
  function announceElsewhere(d: unknown): void {
    if (!d || typeof d !== 'object') return
    const m = d as Message
    if (Number(m.sender_kind ?? -1) !== 0 || m.conversation_id === undefined || m.conversation_id === null) return
    const row = state.rows.find((r) => sameId(r.id, m.conversation_id))
    announcer.elsewhere(row ? visitorName(row) : '')
  }

  const typingTimers = new Set<ReturnType<typeof setTimeout>>()

  function onTyping(d: unknown): void {
    if (!isOpenConv(d) || (d as { from?: unknown }).from !== 'visitor') return
    state.thread.typing = true
    const timer = setTimeout(() => {
      typingTimers.delete(timer)
      state.thread.typing = false
    }, TYPING_MS)
    typingTimers.add(timer)
  }

  function onMsgStatus(d: unknown): void {
    if (!state.open || !d || typeof d !== 'object') return
    const f = d as { status?: unknown; conversation_id?: unknown }
    // A frame that names another conversation is not about this thread.
    const named = f.conversation_id
    if (named !== undefined && named !== null && named !== '' && !sameId(named, state.open.id)) return
    if (f.status === 'read') {
      for (const m of state.thread.messages) if (m._me && !m._failed) m._read = true
    } else if (f.status === 'revoked' || f.status === 'blocked') {
      void loadThread()
    }
  }

  function onListFrame(): void {
    reloadListLater()
    refreshCountersLater()
  }

  // ---- Escape ----

  /** The layers Escape closes, topmost first. */
  function layers(): Layer[] {
    const d = state.dialogs as unknown as Record<string, boolean>
    return [
      { owner: d, flag: 'transfer' },
      { owner: d, flag: 'assign' },
      { owner: d, flag: 'ticket' },
      { owner: d, flag: 'groupMembers' },
      { owner: state.panel as unknown as Record<string, boolean>, flag: 'labelPicker' },
      { owner: state.composer as unknown as Record<string, boolean>, flag: 'cannedOpen' },
    ]
  }

  function onKeydown(e: KeyboardEvent): void {
    // The page's message dialog answers Escape itself, as does any layer
    // that prevents the key's default.
    if (e.key !== 'Escape' || e.defaultPrevented || dialog.value) return
    if (closeTopLayer(layers())) e.preventDefault()
  }

  // ---- mount and unmount ----

  const unsubscribe: (() => void)[] = []
  const frames = createFrameBatch()
  let dateTimer: ReturnType<typeof setTimeout> | undefined
  function mount(): void {
    void loadDashboard()
    loadReferenceLists()
    void loadMe()
    void loadList()
    void refreshCounters()
    // The rows' times are formatted while the lists are on their way (once the requests are out).
    dateTimer = setTimeout(() => prepareDateFormats('time', 'date'), 0)
    loadAgentsAndChannels()
    live.connect()
    const batched = frames.wrap
    unsubscribe.push(
      live.on('msg.new', batched(onMsgNew)),
      live.on('typing', batched(onTyping)),
      live.on('msg.status', batched(onMsgStatus)),
      live.on('conv.update', batched(onListFrame)),
      live.on('queue.pos', batched(() => refreshCountersLater())),
      live.on('msg.translated', batched(translator.onTranslated)),
      live.on('msg.translate_failed', batched(translator.onFailed)),
      live.on('translate.paused', batched(translator.onPaused)),
    )
    // The clock (the queue's waiting times) ticks each second only while the
    // page can be seen, and is set afresh when it shows again a second or more later.
    unsubscribe.push(repeatWhileShown(() => (state.clock = Date.now()), 1000))
    const quote = ssGet(SS.kbQuote)
    if (quote !== '') {
      ssRemove(SS.kbQuote)
      state.composer.text = quote
      state.composer.kbQuote = quote
    }
    window.addEventListener('keydown', onKeydown)
  }

  function unmount(): void {
    alive = false
    for (const off of unsubscribe.splice(0)) off()
    frames.dispose()
    clearTimeout(dateTimer)
    for (const t of typingTimers) clearTimeout(t)
    typingTimers.clear()
    translator.dispose()
    window.removeEventListener('keydown', onKeydown)
    // Answers still on their way find nothing open.
    openSeq++
    threadGen++
    listSeq++
    counterSeq++
  }

  return {
    state,
    /** the live regions' lines (announce.ts) */
    live: announcer.live,
    guard,
    mount,
    unmount,
    loadList,
    refreshCounters,
    setTab,
    filtersChanged,
    goPage,
    open,
    closeConversation,
    setCustomer,
    claim,
    claiming,
    busy,
    takeOver,
    loadThread,
    loadOlder,
    appendMessage,
    removeMessage,
    scrollToEnd,
    fileAddress,
    revoke,
    hide,
    panelLoaders,
    onKeydown,
    translator,
  }
}
