// The console's one router: hash history (the route stands after "#"), the
// table of the desktop shell or of a browser. Screens push paths through it.
import { createWebHashHistory } from 'vue-router'
import { isDesktop } from '@/shell/bridge'
import { createAppRouter } from './create'
import { plainRegisterEntry } from './referral'

// A registration link of the plain form opens the registration page.
const entry = isDesktop ? null : plainRegisterEntry(location)
if (entry) history.replaceState(history.state, '', entry)

export const router = createAppRouter(createWebHashHistory(), isDesktop)
