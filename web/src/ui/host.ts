// Toasts and the one modal dialog of the page. Screens call these functions;
// UiHost (rendered once by App) only draws the state kept here, so a screen can
// ask before, during or after its own life.
import { reactive, shallowRef } from 'vue'
import { translate } from '@/i18n'

export type ToastType = 'info' | 'success' | 'error'

export interface Toast {
  id: number
  text: string
  type: ToastType
}

export interface ChoiceOption {
  value: string
  label: string
  hint?: string
}

export type DialogKind = 'confirm' | 'choice' | 'prompt'

export interface DialogRequest {
  kind: DialogKind
  title: string
  message: string
  okText: string
  /** empty: no cancel button (and Esc does nothing) */
  cancelText: string
  danger: boolean
  defaultValue: string
  placeholder: string
  options: ChoiceOption[]
}

/** The dialog on screen: its request and how to answer it. */
export interface OpenDialog {
  id: number
  request: DialogRequest
  /** settles the caller's promise; `ok` false is a cancel */
  answer(ok: boolean): void
}

export const toasts = reactive<Toast[]>([])
export const dialog = shallowRef<OpenDialog | null>(null)
/** The value of the open prompt or choice, edited by UiHost. */
export const dialogValue = reactive({ value: '' })

let toastSeq = 0
let dialogSeq = 0

/** Shows a short message; it goes away by itself after `duration` ms. */
export function toast(text: unknown, type: ToastType = 'info', duration = 3000): void {
  const id = ++toastSeq
  toasts.push({ id, text: text === null || text === undefined ? '' : String(text), type })
  setTimeout(() => {
    const i = toasts.findIndex((t) => t.id === id)
    if (i >= 0) toasts.splice(i, 1)
  }, duration)
}

type Answer = { ok: boolean; value: string }

function openDialog(req: DialogRequest): Promise<Answer> {
  // A pending dialog is answered as cancelled before the new one is shown.
  dialog.value?.answer(false)
  return new Promise<Answer>((resolve) => {
    const id = ++dialogSeq
    let settled = false
    dialogValue.value = req.defaultValue
    const entry: OpenDialog = {
      id,
      request: req,
      answer(ok: boolean) {
        if (settled) return
        settled = true
        if (dialog.value?.id === id) dialog.value = null
        resolve({ ok, value: dialogValue.value })
      },
    }
    dialog.value = entry
  })
}

interface CommonOptions {
  title?: string
  okText?: string
  cancelText?: string
}

function baseRequest(kind: DialogKind, message: string, o: CommonOptions, defaultTitle: string): DialogRequest {
  return {
    kind,
    title: o.title ?? translate(defaultTitle),
    message: message ?? '',
    okText: o.okText ?? translate('dlg.ok'),
    cancelText: o.cancelText ?? translate('common.cancel'),
    danger: false,
    defaultValue: '',
    placeholder: '',
    options: [],
  }
}

/** true when confirmed, false when cancelled (or displaced by another dialog). */
export async function confirmDialog(
  message: string,
  options: CommonOptions & { danger?: boolean } = {},
): Promise<boolean> {
  const req = baseRequest('confirm', message, options, 'dlg.confirmTitle')
  req.danger = !!options.danger
  return (await openDialog(req)).ok
}

/** The chosen option's value, or null when cancelled. */
export async function choiceDialog(
  message: string,
  choices: ChoiceOption[],
  options: CommonOptions & { defaultValue?: string } = {},
): Promise<string | null> {
  const req = baseRequest('choice', message, options, 'dlg.confirmTitle')
  req.options = choices ?? []
  req.defaultValue = options.defaultValue ?? req.options[0]?.value ?? ''
  const a = await openDialog(req)
  return a.ok ? a.value : null
}

/** The entered text (untrimmed, possibly empty), or null when cancelled. */
export async function promptDialog(
  message: string,
  defaultValue = '',
  options: CommonOptions & { placeholder?: string } = {},
): Promise<string | null> {
  const req = baseRequest('prompt', message, options, 'dlg.promptTitle')
  req.defaultValue = defaultValue ?? ''
  req.placeholder = options.placeholder ?? ''
  const a = await openDialog(req)
  return a.ok ? a.value : null
}
