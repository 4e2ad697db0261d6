import { watch } from 'vue'
import { createRouter, type Router, type RouterHistory } from 'vue-router'
import { hasKey, translate } from '@/i18n'
import { guardTarget } from './guard'
import { buildRoutes } from './routes'

/** The document title is `app.title` once a catalogue holds it; until then "index.html"'s stays. */
function applyTitle(): void {
  if (hasKey('app.title')) document.title = translate('app.title')
}

/** A router with the table of the shell or of a browser, the guard and the title rule. */
export function createAppRouter(history: RouterHistory, desktop: boolean): Router {
  const router = createRouter({ history, routes: buildRoutes(desktop) })
  router.beforeEach((to) => guardTarget(to, desktop))
  router.afterEach((_to, _from, failure) => {
    if (!failure) applyTitle()
  })
  // The title also follows a change of language, without a navigation.
  watch(() => (hasKey('app.title') ? translate('app.title') : null), applyTitle)
  return router
}
