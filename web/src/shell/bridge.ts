// Access to the shell global object. `isDesktop` is fixed once, when this
// module loads; every call goes through `shellOp`, which hands back the
// operation only when both the service and the operation exist, so a missing
// one is skipped without an error.
import type { OvrixShell } from './types'

function shellObject(): OvrixShell | undefined {
  return typeof window !== 'undefined' ? window.__OVRIX_SHELL__ : undefined
}

/** The page runs inside the desktop shell. */
export const isDesktop: boolean = !!shellObject()

type Service = Exclude<keyof OvrixShell, 'invoke'>
type Op<S extends Service> = keyof NonNullable<OvrixShell[S]>

/**
 * The shell's operation `service.op` bound to its service, or undefined when
 * the page is not in the shell or the service or operation is missing.
 */
export function shellOp<S extends Service, O extends Op<S>>(
  service: S,
  op: O,
): NonNullable<NonNullable<OvrixShell[S]>[O]> | undefined {
  if (!isDesktop) return undefined
  const svc = shellObject()?.[service] as Record<string, unknown> | undefined
  if (!svc || typeof svc !== 'object') return undefined
  const fn = svc[op as string]
  if (typeof fn !== 'function') return undefined
  return (fn as (...a: unknown[]) => unknown).bind(svc) as NonNullable<NonNullable<OvrixShell[S]>[O]>
}

/** Broadcasts an event to the shell and the page's listeners; fire and forget. */
export function emitShellEvent(name: string, payload?: unknown): void {
  const emit = shellOp('event', 'emit')
  if (!emit) return
  try {
    Promise.resolve(emit(name, payload)).catch(() => {})
  } catch {
    /* ignore */
  }
}

/** Listens for a shell event; resolves false when the event bus is missing or refuses. */
export async function listenShellEvent<T>(name: string, handler: (payload: T) => void): Promise<boolean> {
  const listen = shellOp('event', 'listen')
  if (!listen) return false
  try {
    await listen<T>(name, (e) => handler(e?.payload as T))
    return true
  } catch {
    return false
  }
}
