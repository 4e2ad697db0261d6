// Mounting one console page against the fake REST client, with a memory
// router and the English catalogue, and answering its questions (confirm,
// prompt) the way a user would. Dialogs teleport to the body: query
// `document`, not the wrapper.
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { defineComponent, h, type Component } from 'vue'
import { createMemoryHistory, createRouter, RouterView, type Router } from 'vue-router'
import { apiClient } from '@/api/http'
import { setLang, translate } from '@/i18n'
import { dialog, dialogValue, toasts } from '@/ui/host'
import { installFakeHttp, type FakeHttp } from './fake-http'
import { settle } from './fake-shell'

export interface Page {
  wrapper: VueWrapper
  http: FakeHttp
  router: Router
}

const Stub = defineComponent({ render: () => h('div', { class: 'stub-page' }) })

/** Mounts `component` at `path` (route `pattern`), after `storage` went into localStorage. */
export async function mountPage(
  component: Component,
  o: { path: string; pattern?: string; storage?: Record<string, string>; routes?: (http: FakeHttp) => void },
): Promise<Page> {
  localStorage.clear()
  for (const [k, v] of Object.entries({ token: 'T', role: '2', user_id: '7', ...o.storage })) localStorage.setItem(k, v)
  await setLang('en')
  const http = installFakeHttp(apiClient)
  o.routes?.(http)
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: o.pattern ?? o.path, component },
      { path: '/:rest(.*)*', component: Stub },
    ],
  })
  await router.push(o.path)
  await router.isReady()
  const wrapper = mount(
    { render: () => h(RouterView) },
    { global: { plugins: [router], mocks: { $t: translate } }, attachTo: document.body },
  )
  await idle()
  return { wrapper, http, router }
}

export async function idle(): Promise<void> {
  await flushPromises()
  await settle()
}

/** Answers the dialog now open (ok or cancel, with a typed value). */
export async function answer(ok: boolean, value?: string): Promise<string> {
  await idle()
  const d = dialog.value
  if (!d) throw new Error('no dialog open')
  const message = d.request.message
  if (value !== undefined) dialogValue.value = value
  d.answer(ok)
  await idle()
  return message
}

/** A page of a table test: its name, its component, where it is mounted and as whom, and a tab to choose first. */
export interface PageCase {
  name: string
  view: () => Promise<{ default: Component }>
  path: string
  pattern?: string
  storage?: Record<string, string>
  /** a tab to choose (or the search to start) first */
  tab?: string
}

/** What the storage holds for the realms the pages check: a tenant administrator, a platform operator, a reseller. */
export const ADMIN = { role: '1' }
export const PLATFORM = { platform_token: 'P', platform_name: 'Rita' }
export const PORTAL = { portal_token: 'Q', portal_name: 'Rex' }
/** The Reload of a list whose read failed, in its empty row (kit EmptyRow). */
export const ROW_RELOAD = '.empty-row[data-error] .empty-reload'

export const $ = (sel: string) => document.querySelector(sel) as HTMLElement | null
export const $$ = (sel: string) => [...document.querySelectorAll(sel)] as HTMLElement[]
const squash = (t: string | null) => (t ?? '').replace(/\s+/g, ' ').trim()
/** The texts of the elements `sel` matches, white space squashed to single blanks. */
export const texts = (sel: string) => $$(sel).map((e) => squash(e.textContent))
/** Each element's children (cells, card lines) as one line, blank-separated. */
export const cells = (sel: string) => $$(sel).map((e) => [...e.children].map((c) => squash(c.textContent)).join(' '))
export const errorToasts = () => toasts.filter((t) => t.type === 'error').map((t) => t.text)

export async function setValue(sel: string, value: string | boolean): Promise<void> {
  const el = $(sel) as HTMLInputElement | HTMLSelectElement | null
  if (!el) throw new Error('no element ' + sel)
  if (typeof value === 'boolean') {
    ;(el as HTMLInputElement).checked = value
    el.dispatchEvent(new Event('change'))
  } else {
    el.value = value
    el.dispatchEvent(new Event('input'))
    el.dispatchEvent(new Event('change'))
  }
  await idle()
}

export async function click(sel: string): Promise<void> {
  const el = $(sel)
  if (!el) throw new Error('no element ' + sel)
  el.click()
  await idle()
}

export async function enter(sel: string): Promise<void> {
  const el = $(sel)
  if (!el) throw new Error('no element ' + sel)
  el.dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter', bubbles: true }))
  await idle()
}

export function cleanup(page: Page | undefined): void {
  page?.wrapper.unmount()
  dialog.value?.answer(false)
  toasts.splice(0)
  document.body.innerHTML = ''
}
