// Mounting the whole console, with its own router imported afresh (see
// freshImport), against the fake REST client and in English.
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { h } from 'vue'
import { RouterView } from 'vue-router'
import type { OvrixShell } from '@/shell/types'
import { installFakeHttp, type FakeHttp } from './fake-http'
import { freshImport, settle } from './fake-shell'

type RouterModule = typeof import('@/router')

export interface App {
  router: RouterModule['router']
  http: FakeHttp
  wrapper: VueWrapper
}

/**
 * The console's router view at `at`, after `routes` set up the fake REST
 * client; `shell` is the desktop shell's global object (none: the browser).
 */
export async function mountApp(at: string, routes: (http: FakeHttp) => void = () => {}, shell?: OvrixShell): Promise<App> {
  const { router } = await freshImport<RouterModule>('@/router', shell)
  const i18n = await import('@/i18n')
  await i18n.setLang('en')
  const { apiClient } = await import('@/api/http')
  const http = installFakeHttp(apiClient)
  routes(http)
  await router.push(at)
  await router.isReady()
  const wrapper = mount(
    { render: () => h(RouterView) },
    { global: { plugins: [router], mocks: { $t: i18n.translate } }, attachTo: document.body },
  )
  await flushPromises()
  await settle()
  return { router, http, wrapper }
}
