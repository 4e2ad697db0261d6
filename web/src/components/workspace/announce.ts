// What the workspace tells a screen reader as it happens. Two live regions
// of WorkspaceView read from here:
// - the open conversation's log: each new message that arrives live in it
//   (visitor, AI, system notices) as one line, "sender: text" — never the
//   thread itself, whose rows come and go as it scrolls or loads older pages;
//   emptied when another conversation opens, and only the last lines kept;
// - one polite status line for the other conversations: "New message from
//   {name}" for a visitor's message, each one read even when the text repeats.
import { reactive } from 'vue'
import type { Message } from '@/api/workspace'
import { translate } from '@/i18n'
import { leaveText, renderContent } from '@/ui/serverText'
import { parseAttrs } from './model'

/** Lines of the log kept in the page (older ones were read already). */
export const LOG_LINES = 20

export interface LiveLine {
  id: number
  text: string
}

/** What a screen reader hears of a message, without its sender; "" for nothing worth reading. */
export function spokenText(m: Message): string {
  if (m.content_type === 4 || m.sender_kind === 3) return renderContent(m)
  if (m.revoked_at || m.blocked_at) return ''
  const type = Number(m.content_type ?? 0)
  if (type === 1) return translate('ws.liveImage')
  if (type === 2) return translate('ws.attachment')
  if (type === 3) return leaveText({ content: m.content, attrs: parseAttrs(m.attrs) })
  return typeof m.content === 'string' ? m.content : ''
}

export function createAnnouncer() {
  const live = reactive({
    log: [] as LiveLine[],
    /** the other conversations' line; `seq` renews it so the same text is read again */
    status: { seq: 0, text: '' },
  })
  let seq = 0

  return {
    live,
    /** A new message of the open conversation; `sender` is who wrote it ("" for a notice). */
    message(m: Message, sender: string): void {
      const text = spokenText(m)
      if (text === '') return
      const line = sender === '' ? text : translate('common.labelValue', { label: sender, value: text })
      live.log.push({ id: ++seq, text: line })
      if (live.log.length > LOG_LINES) live.log.splice(0, live.log.length - LOG_LINES)
    },
    /** A visitor wrote in a conversation that is not open. */
    elsewhere(name: string): void {
      live.status = { seq: ++seq, text: name === '' ? translate('ws.newMsgTitle') : translate('ws.liveNewFrom', { name }) }
    },
    /** Another conversation opened (or none is): its log starts empty. */
    clear(): void {
      live.log.splice(0)
    },
  }
}

export type Announcer = ReturnType<typeof createAnnouncer>
