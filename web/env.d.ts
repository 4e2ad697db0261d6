/// <reference types="vite/client" />
declare const __DESKTOP_BUILD__: boolean

interface ImportMetaEnv {
  /** The built-in default server address of this build; empty for none. */
  readonly VITE_DEFAULT_SERVER_ADDR?: string
}

declare module '*.vue' {
  import type { DefineComponent } from 'vue'
  const component: DefineComponent<object, object, unknown>
  export default component
}
