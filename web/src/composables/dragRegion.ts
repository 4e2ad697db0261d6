// Window drag regions: on a Mac the desktop shell draws no title bar over
// some surfaces, so pressing the primary button on such a surface itself (not
// on a control inside it) asks the shell's window service to move the window.
// Elsewhere nothing is a drag region.
import { isDesktop, shellOp } from '@/shell/bridge'

/** The console runs in the desktop shell on a Mac. */
export function dragRegionsOn(): boolean {
  return isDesktop && typeof navigator !== 'undefined' && /Mac/.test(navigator.platform ?? '')
}

/** A mousedown handler for a drag region's own element. */
export function onDragRegionMousedown(e: MouseEvent): void {
  if (!dragRegionsOn() || e.button !== 0 || e.target !== e.currentTarget) return
  const drag = shellOp('window', 'startDragging')
  if (!drag) return
  Promise.resolve(drag()).catch(() => {})
}
