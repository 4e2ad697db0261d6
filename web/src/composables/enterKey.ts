// Enter that submits on key release, but never the Enter that ends an
// input-method composition: Chinese, Japanese and Korean users confirm their
// candidate text with Enter, and that press must not send the form. The key
// must also have gone down in the same field, so an Enter pressed elsewhere
// (a dialog, the previous page) does not submit when it is released here.

export interface EnterKeyHandlers {
  onKeydown(e: KeyboardEvent): void
  onKeyup(e: KeyboardEvent): void
}

export interface EnterKeyOptions {
  /** Only an Enter without Shift, Ctrl, Alt or Meta submits; the others are left to the field (a line break). */
  plainOnly?: boolean
  /** A press that will submit has its default prevented (a text area then inserts no line break). */
  preventDefault?: boolean
}

/** A key event that belongs to an input-method composition. */
export function isComposing(e: KeyboardEvent): boolean {
  // keyCode 229: the key went to the input method (some engines set no isComposing)
  return e.isComposing || e.keyCode === 229
}

/** Handlers for an input's keydown and keyup that call `submit` on a plain Enter. */
export function useEnterKey(submit: () => void, options: EnterKeyOptions = {}): EnterKeyHandlers {
  let armed = false
  return {
    onKeydown(e) {
      if (e.key !== 'Enter') return
      if (options.plainOnly && (e.shiftKey || e.ctrlKey || e.altKey || e.metaKey)) {
        armed = false
        return
      }
      armed = !isComposing(e)
      if (armed && options.preventDefault) e.preventDefault()
    },
    onKeyup(e) {
      if (e.key !== 'Enter') return
      const go = armed && !e.isComposing
      armed = false
      if (go) submit()
    },
  }
}
