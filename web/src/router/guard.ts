// The one guard every navigation passes (on the final target, after
// redirects). It keeps no return address: after sign-in the sign-in page
// decides where to go. The portal and the platform console carry no flags;
// their protection is the server's 401.
import type { RouteLocationNormalized } from 'vue-router'
import { LS, lsGet } from '@/storage'

/** true to allow, or the path to go to instead. */
export function guardTarget(to: RouteLocationNormalized, desktop: boolean): true | string {
  if (!desktop && to.path === '/desktop-setup') return '/login'
  if (desktop && !lsGet(LS.serverAddr) && to.path !== '/desktop-setup') return '/desktop-setup'
  if (to.matched.some((r) => r.meta.auth)) {
    if (!lsGet(LS.token)) return '/login'
    if (to.matched.some((r) => r.meta.admin) && lsGet(LS.role) !== '1') return '/app'
  }
  return true
}
