// The shell global object `window.__OVRIX_SHELL__` as the desktop shell
// injects it before any page script runs. Every method returns a promise; a
// refused call rejects with a readable Error. Only the parts the console
// calls are typed here.

export interface ShellEvent<T = unknown> {
  event: string
  payload: T
}

export interface ShellStore {
  get(key: string): Promise<unknown | undefined>
  set(key: string, value: unknown): Promise<void>
  has(key: string): Promise<boolean>
  delete(key: string): Promise<boolean>
  save(): Promise<void>
}

export interface FileFilter {
  name: string
  extensions: string[]
}

export interface OvrixShell {
  invoke?(service: string, operation: string, args?: Record<string, unknown>): Promise<unknown>
  event?: {
    listen?<T>(name: string, handler: (e: ShellEvent<T>) => void): Promise<() => void>
    emit?(name: string, payload?: unknown): Promise<void>
    emitTo?(target: string, name: string, payload?: unknown): Promise<void>
  }
  store?: { load?(name: string): Promise<ShellStore> }
  notification?: {
    isPermissionGranted?(): Promise<boolean>
    requestPermission?(): Promise<'granted' | 'denied' | 'default'>
    sendNotification?(options: { title: string; body?: string } | string): Promise<void>
  }
  opener?: { openUrl?(url: string): Promise<void> }
  dialog?: {
    save?(options?: { defaultPath?: string; title?: string; filters?: FileFilter[] }): Promise<string | null>
  }
  fs?: { writeFile?(path: string, data: Uint8Array | ArrayBuffer): Promise<void> }
  clipboard?: { writeText?(text: string): Promise<void> }
  autostart?: { isEnabled?(): Promise<boolean>; enable?(): Promise<void>; disable?(): Promise<void> }
  window?: { startDragging?(): Promise<void>; toggleMaximize?(): Promise<void> }
  webview?: { clearAllBrowsingData?(): Promise<void> }
  app?: { getName?(): Promise<string>; getVersion?(): Promise<string> }
}

declare global {
  interface Window {
    __OVRIX_SHELL__?: OvrixShell
  }
}
