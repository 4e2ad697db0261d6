// The route tables. The desktop shell routes only the account pages without
// registration, the agent area and the tenant admin area, and sends every
// other path to /login; a browser also has registration, the reseller portal
// and the platform console. Every screen is its own lazily loaded chunk.
import type { RouteRecordRaw } from 'vue-router'

declare module 'vue-router' {
  interface RouteMeta {
    /** needs the agent-realm token (localStorage `token`) */
    auth?: boolean
    /** needs localStorage `role` "1" (tenant administrator) */
    admin?: boolean
    /** a page of its area that has no menu entry: no entry is marked on it */
    offMenu?: boolean
  }
}

const Placeholder = () => import('@/views/PlaceholderView.vue')

const appChildren: RouteRecordRaw[] = [
  { path: '', component: () => import('@/views/app/WorkspaceView.vue') },
  { path: 'tickets', component: () => import('@/views/app/TicketsView.vue') },
  { path: 'customers', component: () => import('@/views/app/CustomersView.vue') },
  { path: 'customers/import', component: () => import('@/views/app/CustomerImportView.vue') },
  { path: 'customers/trash', component: () => import('@/views/app/CustomerTrashView.vue') },
  { path: 'customers/:id', component: () => import('@/views/app/CustomerDetailView.vue') },
  { path: 'todos', component: () => import('@/views/app/CrmTodosView.vue') },
  { path: 'deals', component: () => import('@/views/app/DealsView.vue') },
  { path: 'visitors', component: () => import('@/views/app/VisitorsView.vue') },
  { path: 'visitors/:id', component: () => import('@/views/app/VisitorDetailView.vue') },
  { path: 'kb', component: () => import('@/views/app/KbSearchView.vue') },
  { path: 'canned', component: () => import('@/views/app/CannedView.vue') },
  { path: 'profile', component: () => import('@/views/app/ProfileView.vue') },
  { path: ':rest(.*)', component: Placeholder },
]

const merchantChildren: RouteRecordRaw[] = [
  { path: '', component: () => import('@/views/merchant/HomeView.vue') },
  { path: 'agents', component: () => import('@/views/merchant/AgentsView.vue') },
  { path: 'channel', component: () => import('@/views/merchant/ChannelView.vue') },
  { path: 'channel/:id', component: () => import('@/views/merchant/ChannelDetailView.vue') },
  { path: 'hours', component: () => import('@/views/merchant/HoursView.vue') },
  { path: 'ai', component: () => import('@/views/merchant/AiSettingsView.vue') },
  { path: 'kb', component: () => import('@/views/merchant/KbView.vue') },
  { path: 'kb/edit', component: () => import('@/views/merchant/KbEditView.vue') },
  { path: 'team', component: () => import('@/views/merchant/TeamView.vue') },
  { path: 'crm', component: () => import('@/views/merchant/CustomerSettingsView.vue') },
  { path: 'leaves', component: () => import('@/views/merchant/LeavesView.vue') },
  { path: 'data', component: () => import('@/views/merchant/DataView.vue') },
  { path: 'reports', component: () => import('@/views/merchant/ReportsView.vue') },
  {
    path: 'account',
    component: () => import('@/layouts/AccountShell.vue'),
    children: [
      { path: '', component: () => import('@/views/merchant/AccountOverviewView.vue') },
      { path: 'plan', component: () => import('@/views/merchant/BillingPlanView.vue') },
      { path: 'credits', component: () => import('@/views/merchant/BillingCreditsView.vue') },
      { path: 'sms', component: () => import('@/views/merchant/BillingSmsView.vue') },
      { path: 'orders', component: () => import('@/views/merchant/BillingOrdersView.vue') },
    ],
  },
  { path: 'billing/plan', redirect: '/merchant/account/plan' },
  { path: 'billing/credits', redirect: '/merchant/account/credits' },
  { path: 'billing/sms', redirect: '/merchant/account/sms' },
  { path: 'billing/orders', redirect: '/merchant/account/orders' },
  { path: 'settings', component: () => import('@/views/merchant/TenantSettingsView.vue') },
  { path: ':rest(.*)', component: Placeholder },
]

const portalChildren: RouteRecordRaw[] = [
  { path: '', component: () => import('@/views/portal/PortalHomeView.vue') },
  { path: 'records', component: () => import('@/views/portal/PortalRecordsView.vue') },
  { path: 'commission', component: () => import('@/views/portal/PortalCommissionView.vue') },
  { path: 'withdraw', component: () => import('@/views/portal/PortalWithdrawView.vue') },
  { path: 'profile', component: () => import('@/views/portal/PortalProfileView.vue') },
  { path: 'change-password', component: () => import('@/views/portal/PortalChangePwdView.vue'), meta: { offMenu: true } },
  { path: ':rest(.*)', component: Placeholder },
]

const platformChildren: RouteRecordRaw[] = [
  { path: '', component: () => import('@/views/platform/OverviewView.vue') },
  { path: 'announcements', component: () => import('@/views/platform/AnnouncementsView.vue') },
  { path: 'orders', component: () => import('@/views/platform/OrdersView.vue') },
  { path: 'commission', component: () => import('@/views/platform/CommissionsView.vue') },
  { path: 'payment', component: () => import('@/views/platform/PaymentView.vue') },
  { path: 'tenants', component: () => import('@/views/platform/TenantsView.vue') },
  { path: 'resellers', component: () => import('@/views/platform/ResellersView.vue') },
  { path: 'admins', component: () => import('@/views/platform/AdminsView.vue') },
  { path: 'ai', component: () => import('@/views/platform/ModelsView.vue') },
  { path: 'settings', component: () => import('@/views/platform/SettingsView.vue') },
  { path: 'plans', component: () => import('@/views/platform/PlansView.vue') },
  { path: 'packs', component: () => import('@/views/platform/PacksView.vue') },
  { path: 'sms', component: () => import('@/views/platform/SmsView.vue') },
  { path: 'site', component: () => import('@/views/platform/SiteView.vue') },
  { path: 'reports', component: () => import('@/views/platform/ReportsView.vue') },
  { path: 'audit', component: () => import('@/views/platform/AuditView.vue') },
  { path: 'desktop', component: () => import('@/views/platform/DesktopReleasesView.vue') },
  { path: 'invoices', component: () => import('@/views/platform/InvoicesView.vue') },
  { path: 'errors', component: () => import('@/views/platform/SystemErrorsView.vue') },
  { path: ':rest(.*)', component: Placeholder },
]

type Build = 'both' | 'desktop' | 'browser'

const table: [Build, RouteRecordRaw][] = [
  ['both', { path: '/', redirect: '/login' }],
  ['both', { path: '/desktop-setup', component: () => import('@/views/auth/SetupView.vue') }],
  ['both', { path: '/login', component: () => import('@/views/auth/LoginView.vue') }],
  ['browser', { path: '/register', component: () => import('@/views/auth/RegisterView.vue') }],
  ['both', { path: '/forgot-password', component: () => import('@/views/auth/ForgotPasswordView.vue') }],
  ['both', { path: '/reset-password', component: () => import('@/views/auth/ResetPasswordView.vue') }],
  ['both', { path: '/activate', component: () => import('@/views/auth/ActivateView.vue') }],
  ['both', { path: '/change-password', component: () => import('@/views/auth/ChangePasswordView.vue') }],
  ['both', { path: '/totp', component: () => import('@/views/auth/TotpView.vue') }],
  [
    'both',
    { path: '/app', component: () => import('@/layouts/AppLayout.vue'), meta: { auth: true }, children: appChildren },
  ],
  [
    'both',
    {
      path: '/merchant',
      component: () => import('@/layouts/MerchantLayout.vue'),
      meta: { auth: true, admin: true },
      children: merchantChildren,
    },
  ],
  ['browser', { path: '/portal/login', component: () => import('@/views/auth/PortalLoginView.vue') }],
  ['browser', { path: '/portal', component: () => import('@/layouts/PortalLayout.vue'), children: portalChildren }],
  ['browser', { path: '/platform/login', component: () => import('@/views/auth/PlatformLoginView.vue') }],
  [
    'browser',
    { path: '/platform/change-password', component: () => import('@/views/auth/PlatformChangePwdView.vue') },
  ],
  ['browser', { path: '/platform/totp', component: () => import('@/views/auth/PlatformTotpView.vue') }],
  [
    'browser',
    { path: '/platform', component: () => import('@/layouts/PlatformLayout.vue'), children: platformChildren },
  ],
  ['desktop', { path: '/:rest(.*)', redirect: '/login' }],
]

/** The route table of the desktop shell (`desktop` true) or of a browser. */
export function buildRoutes(desktop: boolean): RouteRecordRaw[] {
  const want: Build = desktop ? 'desktop' : 'browser'
  return table.filter(([b]) => b === 'both' || b === want).map(([, r]) => r)
}
