// English texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix Live Support",

  'browser.chrome': "Chrome",
  'browser.edge': "Edge",
  'browser.firefox': "Firefox",
  'browser.other': "Other",
  'browser.safari': "Safari",
  'browser.wechat': "WeChat",

  'common.cancel': "Cancel",
  'common.netError': "Network problem — please try again in a moment",
  'common.pagePlaceholder': "This page is implemented in a later task, following the design doc",
  'common.saved': "Saved",
  'common.total': "{n} in total",

  'device.0': "Unknown",
  'device.1': "Desktop",
  'device.2': "Phone",
  'device.3': "Tablet",

  'display.direct_customer': "Direct",
  'display.leave_contact': " (contact: {contact})",
  'display.leave_prefix': "[Message] ",
  'display.trial_plan': "Trial",
  'display.visitor_seq': "Visitor #{seq}",

  'dlg.confirmTitle': "Confirm",
  'dlg.ok': "OK",
  'dlg.promptTitle': "Enter a value",

  'dsk.later': "Later",
  'dsk.offline': "You're offline. Waiting for the network to come back…",
  'dsk.restartNow': "Restart now",
  'dsk.upToDate': "You are on the latest version",
  'dsk.updateForced': "This version is no longer supported. You must update to continue.",
  'dsk.updateReady': "Version {v} has been downloaded in the background. Restart to apply.",
  'dsk.updateTitle': "Update available",

  'lang.label': "Language",

  'lock.pwdPh': "Password",
  'lock.sub': "Locked after {n} minutes of inactivity. Enter your password to unlock.",
  'lock.title': "Workspace locked",
  'lock.unlock': "Unlock",

  'nav.a.canned': "My replies",
  'nav.a.customers': "Customers",
  'nav.a.deals': "Deals",
  'nav.a.default': "Support workspace",
  'nav.a.kb': "Knowledge base",
  'nav.a.profile': "My settings",
  'nav.a.tickets': "Tickets",
  'nav.a.todos': "My todos",
  'nav.a.visitors': "Visitors",
  'nav.a.workspace': "Workspace",
  'nav.brand.app': "ov-rix Workspace",
  'nav.brand.appSub': "Agent Workspace",
  'nav.collapse': "Collapse",
  'nav.expand': "Expand",
  'nav.g.crm': "Customers",
  'nav.g.reception': "Reception",
  'nav.g.tools': "Tools",
  'nav.logout': "Sign out",
  'nav.noNotifications': "No notifications",
  'nav.notifications': "Notifications",
  'nav.profile': "Preferences",
  'nav.readAll': "Mark all read",
  'nav.toMerchant': "Go to admin →",

  'notify.ticket.overdue': "Ticket #{no} is overdue — please handle it soon",

  'sys.claim': "{agent} is here to help",
  'sys.handoff.byButton': "The visitor asked for a human agent",
  'sys.handoff.queued': " — now waiting in the queue",
  'sys.resolved': "Conversation resolved",
  'sys.transfer': "The conversation was transferred to {agent}",

  'top.busy': "Busy",
  'top.busyFull': "Busy (no new conversations)",
  'top.convUnreadTitle': "Conversations awaiting my reply / queued to claim",
  'top.currentAccount': "Current account",
  'top.offline': "Offline",
  'top.online': "Online",
  'top.todayTodosTitle': "Today's to-dos (click to view)",

  'ws.newMsgTitle': "New message",
}

export default catalogue
