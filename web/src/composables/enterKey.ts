// Enter that submits on key release, but never the Enter that ends an
// input-method composition: Chinese, Japanese and Korean users confirm their
// candidate text with Enter, and that press must not send the form. The key
// must also have gone down in the same field, so an Enter pressed elsewhere
// (a dialog, the previous page) does not submit when it is released here.

export interface EnterKeyHandlers {
  onKeydown(e: KeyboardEvent): void
  onKeyup(e: KeyboardEvent): void
}

/** Handlers for an input's keydown and keyup that call `submit` on a plain Enter. */
export function useEnterKey(submit: () => void): EnterKeyHandlers {
  let armed = false
  return {
    onKeydown(e) {
      if (e.key !== 'Enter') return
      // keyCode 229: the key went to the input method (some engines set no isComposing)
      armed = !(e.isComposing || e.keyCode === 229)
    },
    onKeyup(e) {
      if (e.key !== 'Enter') return
      const go = armed && !e.isComposing
      armed = false
      if (go) submit()
    },
  }
}
