// The console's entry module. Start-up order:
// 1. the translation runtime's initial language (module state of @/i18n);
// 2. the formatters' tenant currency (module state of @/ui/format);
// 3. isDesktop is fixed (@/shell/bridge) and the one WebSocket client exists (@/api/ws);
// 4. the router with the route table, guard and title rule (@/router);
// 5. the application with the router, the component kit (on demand) and `$t`;
// 6. setLang and loadDesktopSettings together, then the mount on "#app".
// The router's first navigation starts in step 5, so its guard sees
// localStorage as the page found it.
import 'element-plus/theme-chalk/base.css'
import './ui/theme.css'
// the font stack: fonts.css, or fonts.desktop.css in the desktop build (vite.config.ts)
import '@/ui/fonts.css'
import './ui/element-rtl.css'
import './kit/kit.css'

import { createApp } from 'vue'
import { currentLang, setLang, translate } from './i18n'
import './ui/format'
import { loadDesktopSettings } from './shell'
import './api/ws'
import { router } from './router'
import App from './App.vue'

const app = createApp(App)
app.use(router)
app.config.globalProperties.$t = translate

void Promise.all([setLang(currentLang.value), loadDesktopSettings()]).then(() => {
  app.mount('#app')
})
