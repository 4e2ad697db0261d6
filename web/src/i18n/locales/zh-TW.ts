// Traditional Chinese texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix 智慧客服",

  'browser.chrome': "Chrome",
  'browser.edge': "Edge",
  'browser.firefox': "Firefox",
  'browser.other': "其他",
  'browser.safari': "Safari",
  'browser.wechat': "微信",

  'common.cancel': "取消",
  'common.netError': "網路異常，請稍後再試",
  'common.pagePlaceholder': "此頁面將於後續任務中依設計稿實作",
  'common.saved': "已儲存",
  'common.total': "共 {n} 筆",

  'device.0': "未知",
  'device.1': "桌機",
  'device.2': "手機",
  'device.3': "平板",

  'display.direct_customer': "直客",
  'display.leave_contact': "（聯絡方式：{contact}）",
  'display.leave_prefix': "【留言】",
  'display.trial_plan': "試用期",
  'display.visitor_seq': "訪客 #{seq}",

  'dlg.confirmTitle': "確認操作",
  'dlg.ok': "確定",
  'dlg.promptTitle': "請輸入",

  'dsk.later': "稍後",
  'dsk.offline': "網路已中斷，正在等待網路恢復…",
  'dsk.restartNow': "立即重新啟動",
  'dsk.upToDate': "目前已是最新版本",
  'dsk.updateForced': "目前版本已停止支援，必須更新後才能繼續使用",
  'dsk.updateReady': "新版本 {v} 已在背景下載完成，重新啟動後生效",
  'dsk.updateTitle': "發現新版本",

  'lang.label': "介面語言",

  'lock.pwdPh': "登入密碼",
  'lock.sub': "閒置超過 {n} 分鐘自動鎖定，請輸入登入密碼解鎖",
  'lock.title': "工作台已鎖定",
  'lock.unlock': "解 鎖",

  'nav.a.canned': "我的話術",
  'nav.a.customers': "客戶",
  'nav.a.deals': "商機",
  'nav.a.default': "客服工作台",
  'nav.a.kb': "知識庫查詢",
  'nav.a.profile': "個人設定",
  'nav.a.tickets': "工單",
  'nav.a.todos': "我的待辦",
  'nav.a.visitors': "訪客",
  'nav.a.workspace': "工作台",
  'nav.brand.app': "ov-rix 工作台",
  'nav.brand.appSub': "客服人員工作台",
  'nav.collapse': "收合選單",
  'nav.expand': "展開選單",
  'nav.g.crm': "客戶經營",
  'nav.g.reception': "接待",
  'nav.g.tools': "助手工具",
  'nav.logout': "登出",
  'nav.noNotifications': "暫無通知",
  'nav.notifications': "通知中心",
  'nav.profile': "個人設定",
  'nav.readAll': "全部標為已讀",
  'nav.toMerchant': "進入商戶後台 →",

  'notify.ticket.overdue': "工單 #{no} 已逾期，請盡快處理",

  'sys.claim': "客服 {agent} 開始為您服務",
  'sys.handoff.byButton': "訪客請求轉真人客服",
  'sys.handoff.queued': "，已進入排隊",
  'sys.resolved': "會話已解決",
  'sys.transfer': "會話轉接給客服 {agent}",

  'top.busy': "忙碌",
  'top.busyFull': "忙碌（不接新會話）",
  'top.convUnreadTitle': "待我回覆的會話 / 排隊待認領",
  'top.currentAccount': "目前帳號",
  'top.offline': "離線",
  'top.online': "線上",
  'top.todayTodosTitle': "今日待辦（點擊查看）",

  'ws.newMsgTitle': "新訊息",
}

export default catalogue
