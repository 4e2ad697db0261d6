// The workspace's composer: text replies and internal notes, uploads (the
// file picker and files dropped onto the chat pane), the draft table, the
// canned-reply panel opened with "/", the AI's suggested reply, taking a
// conversation over from the AI on send, the blocked-word warning and the
// resend of a failed message.
//
// Every answer belongs to the conversation it was asked for: a send, a
// warning or a suggestion that comes back after the agent opened another
// conversation never clears or fills that other conversation's box, and a
// sent message lands only in its own thread.
//
// One instance per workspace page (WorkspaceView creates it next to the
// workspace and provides it as COMPOSER); the text, drafts, note mode, KB
// quote and the panel's open flag live in the workspace's `composer` slot.
import { inject, reactive, watch, type InjectionKey } from 'vue'
import * as api from '@/api/workspace'
import type { Message, ThreadMessage } from '@/api/workspace'
import { listUsable, type CannedReply } from '@/api/canned'
import { errorText } from '@/api/http'
import { latestRead } from '@/kit/latest'
import { toast } from '@/ui/host'
import { isPreview } from './model'
import type { Workspace } from './state'

/** What the text box's input means for the canned-reply panel. */
export type SlashStep = 'open' | 'filter' | 'close' | 'none'

/**
 * After each input in the text box: exactly "/" opens the panel; a text
 * beginning with "/" filters an open panel with what follows it; any other
 * text closes it.
 */
export function slashStep(text: string, panelOpen: boolean): SlashStep {
  if (text === '/') return 'open'
  if (text.startsWith('/')) return panelOpen ? 'filter' : 'none'
  return panelOpen ? 'close' : 'none'
}

/** The highlight moved by `delta` rows, stopping at the first and the last row. */
export function moveHighlight(index: number, delta: number, count: number): number {
  if (count <= 0) return 0
  return Math.min(count - 1, Math.max(0, index + delta))
}

/** A panel row's preview of a reply: its first 40 characters, followed by "…" when it is longer. */
export function cannedSnippet(content: unknown): string {
  const chars = Array.from(typeof content === 'string' ? content : '')
  return chars.length > 40 ? chars.slice(0, 40).join('') + '…' : chars.join('')
}

/** Where the composer stands for the open conversation. */
export type ComposerMode = 'none' | 'preview' | 'resolved' | 'compose'

export function composerMode(conv: { status?: number; assignee_id?: unknown } | null): ComposerMode {
  if (!conv) return 'none'
  if (isPreview(conv)) return 'preview'
  if (conv.status === 3) return 'resolved'
  return 'compose'
}

/** A drag that carries files (not a text selection or a link). */
export function dragHasFiles(e: Pick<DragEvent, 'dataTransfer'>): boolean {
  const types = e.dataTransfer?.types
  return !!types && Array.from(types).includes('Files')
}

export interface CannedPanel {
  filter: string
  rows: CannedReply[]
  highlight: number
}

export interface ComposerUi {
  /** the blocked-word warning from the server; "" when none */
  warning: string
  /** drag-enter events over the chat pane not yet matched by drag-leave */
  dragDepth: number
  /** an AI suggestion is on its way */
  suggesting: boolean
  /** raised when the text box should take the focus */
  focusBox: number
  /** raised when the panel's filter box should take the focus */
  focusFilter: number
}

let failedSeq = 0
/** The id of a failed send's placeholder: "f" and the time in milliseconds (unique within the page). */
function placeholderId(): string {
  const now = Date.now()
  failedSeq = now > failedSeq ? now : failedSeq + 1
  return 'f' + failedSeq
}

export function createComposer(ws: Workspace) {
  const state = ws.state
  const c = state.composer
  const panel = reactive<CannedPanel>({ filter: '', rows: [], highlight: 0 })
  const ui = reactive<ComposerUi>({ warning: '', dragDepth: 0, suggesting: false, focusBox: 0, focusFilter: 0 })
  /** conversation id → the text being sent to it (the same text is not sent twice at once) */
  const inFlight = new Map<number, string>()
  /** the conversation the shown warning is about */
  let warningFor = 0

  const isOpen = (id: number) => state.open !== null && state.open.id === id

  // A warning belongs to the conversation it came for: it goes when another one opens.
  watch(
    () => state.open?.id,
    () => cancelWarning(),
  )

  /**
   * Sends the composer's text to the open conversation (the button, Enter,
   * resend, and "send anyway" with `force`).
   */
  async function send(force = false): Promise<void> {
    const conv = state.open
    if (!conv || c.text.trim() === '') return
    const id = conv.id
    if (inFlight.get(id) === c.text) return
    inFlight.set(id, c.text)
    try {
      if (conv.status === 0) {
        // The AI handles it: take it over first; nothing is sent unless that worked.
        if (!(await ws.takeOver())) return
        if (!isOpen(id) || state.open!.status !== 2) return
      }
      const text = c.text
      const note = c.noteMode
      ui.warning = ''
      let answer: api.SendAnswer
      try {
        answer = await api.sendText(id, text, note, force)
      } catch {
        if (isOpen(id)) {
          const placeholder: Message = {
            id: placeholderId(),
            conversation_id: id,
            content: text,
            content_type: 0,
            sender_kind: 1,
            private: note,
            created_at: new Date().toISOString(),
          }
          ws.appendMessage(placeholder, { _failed: true })
        }
        return
      }
      if (answer.warning !== undefined) {
        // The text stays in the box; the agent decides. A warning about a
        // conversation left meanwhile is dropped: its text waits in its draft.
        if (isOpen(id)) {
          warningFor = id
          ui.warning = answer.warning
        }
        return
      }
      if (isOpen(id)) {
        // Text typed while the message was on its way stays.
        if (c.text === text) c.text = ''
        c.drafts.delete(id)
        ws.appendMessage(answer.message)
        ws.scrollToEnd()
      } else if (c.drafts.get(id) === text) {
        c.drafts.delete(id)
      }
      void ws.loadList()
    } finally {
      inFlight.delete(id)
    }
  }

  /** "Don't send": the warning goes, nothing is sent. */
  function cancelWarning(): void {
    ui.warning = ''
    warningFor = 0
  }

  /** "Send anyway": the same text once more, with force. */
  async function confirmWarning(): Promise<void> {
    const id = warningFor
    cancelWarning()
    if (id && isOpen(id)) await send(true)
  }

  /** The resend link of a failed message: its text back into the box, and sent again. */
  async function resend(m: ThreadMessage): Promise<void> {
    if (!m._failed) return
    ws.removeMessage(m.id)
    c.text = String(m.content ?? '')
    await send(false)
  }

  function toggleNote(): void {
    c.noteMode = !c.noteMode
  }

  // ---- uploads ----

  /** Uploads the files in order into the open conversation; a failure stops the rest. */
  async function upload(files: readonly File[]): Promise<void> {
    const conv = state.open
    if (!conv || files.length === 0) return
    const id = conv.id
    for (const file of files) {
      try {
        const stored = await api.uploadFile(file)
        await api.sendFile(id, stored)
      } catch (e) {
        toast(errorText(e), 'error')
        break
      }
    }
    if (isOpen(id)) await ws.loadThread()
  }

  function dragEnter(e: DragEvent): void {
    if (!state.open || !dragHasFiles(e)) return
    e.preventDefault()
    ui.dragDepth++
  }

  function dragLeave(e: DragEvent): void {
    if (!dragHasFiles(e)) return
    if (ui.dragDepth > 0) ui.dragDepth--
  }

  function dragOver(e: DragEvent): void {
    if (!dragHasFiles(e)) return
    e.preventDefault()
    if (e.dataTransfer) e.dataTransfer.dropEffect = state.open ? 'copy' : 'none'
  }

  function drop(e: DragEvent): void {
    if (!dragHasFiles(e)) return
    e.preventDefault()
    ui.dragDepth = 0
    if (!state.open) return
    const files = Array.from(e.dataTransfer?.files ?? [])
    if (files.length) void upload(files)
  }

  // ---- the AI's suggestion ----

  /** Asks the AI for a reply; it replaces the text, but only in the conversation it was asked for. */
  async function suggest(): Promise<void> {
    const conv = state.open
    if (!conv || ui.suggesting) return
    const ok = ws.guard()
    ui.suggesting = true
    try {
      const text = await api.suggestReply(conv.id)
      if (ok()) c.text = text
    } catch (e) {
      toast(errorText(e), 'error')
    } finally {
      ui.suggesting = false
    }
  }

  // ---- the canned-reply panel ----

  /** Loads the replies for the filter; the newest load wins, a failure gives an empty list. */
  const loadReplies = latestRead(
    () => listUsable(panel.filter).catch((): CannedReply[] => []),
    (rows) => {
      panel.rows = rows
      panel.highlight = 0
    },
  )

  function openPanel(): void {
    c.cannedOpen = true
    panel.filter = ''
    panel.highlight = 0
    void loadReplies()
    ui.focusFilter++
  }

  function closePanel(): void {
    c.cannedOpen = false
    loadReplies.cancel()
  }

  /** After each input in the text box. */
  function onInput(): void {
    switch (slashStep(c.text, c.cannedOpen)) {
      case 'open':
        openPanel()
        break
      case 'filter':
        panel.filter = c.text.slice(1)
        void loadReplies()
        break
      case 'close':
        closePanel()
        break
    }
  }

  function moveHighlightBy(delta: number): void {
    panel.highlight = moveHighlight(panel.highlight, delta, panel.rows.length)
  }

  /** Puts a reply's whole text into the box (the highlighted one by default) and closes the panel. */
  function insert(reply: CannedReply | undefined = panel.rows[panel.highlight]): void {
    if (!reply) return
    c.text = String(reply.content ?? '')
    closePanel()
    ui.focusBox++
  }

  /** The canned-reply panel's Escape: closes it, and the focus returns to the text box. */
  function escapePanel(): void {
    closePanel()
    ui.focusBox++
  }

  return {
    panel,
    ui,
    mode: () => composerMode(state.open),
    send,
    resend,
    cancelWarning,
    confirmWarning,
    toggleNote,
    upload,
    dragEnter,
    dragLeave,
    dragOver,
    drop,
    suggest,
    openPanel,
    closePanel,
    loadReplies,
    onInput,
    moveHighlight: moveHighlightBy,
    insert,
    escapePanel,
  }
}

export type Composer = ReturnType<typeof createComposer>

export const COMPOSER: InjectionKey<Composer> = Symbol('composer')

/** The page's composer, inside WorkspaceView's parts. */
export function useComposer(): Composer {
  const c = inject(COMPOSER)
  if (!c) throw new Error('useComposer outside WorkspaceView')
  return c
}
