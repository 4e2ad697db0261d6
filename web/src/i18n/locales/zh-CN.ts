// Simplified Chinese texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix 智能客服",

  'browser.chrome': "Chrome",
  'browser.edge': "Edge",
  'browser.firefox': "Firefox",
  'browser.other': "其他",
  'browser.safari': "Safari",
  'browser.wechat': "微信",

  'common.cancel': "取消",
  'common.netError': "网络异常，请稍后重试",
  'common.pagePlaceholder': "该页面在后续任务中按设计稿实现",
  'common.saved': "已保存",
  'common.total': "共 {n} 条",

  'device.0': "未知",
  'device.1': "桌面",
  'device.2': "手机",
  'device.3': "平板",

  'display.direct_customer': "直客",
  'display.leave_contact': "（联系方式：{contact}）",
  'display.leave_prefix': "【留言】",
  'display.trial_plan': "试用期",
  'display.visitor_seq': "访客 #{seq}",

  'dlg.confirmTitle': "确认操作",
  'dlg.ok': "确定",
  'dlg.promptTitle': "请输入",

  'dsk.later': "稍后",
  'dsk.offline': "网络已断开，正在等待网络恢复…",
  'dsk.restartNow': "立即重启",
  'dsk.upToDate': "当前已是最新版本",
  'dsk.updateForced': "当前版本已停止支持，必须更新后才能继续使用",
  'dsk.updateReady': "新版本 {v} 已在后台下载完成，重启后生效",
  'dsk.updateTitle': "发现新版本",

  'lang.label': "界面语言",

  'lock.pwdPh': "登录密码",
  'lock.sub': "空闲超过 {n} 分钟自动锁定，请输入登录密码解锁",
  'lock.title': "工作台已锁定",
  'lock.unlock': "解 锁",

  'nav.a.canned': "我的话术",
  'nav.a.customers': "客户",
  'nav.a.deals': "商机",
  'nav.a.default': "客服工作台",
  'nav.a.kb': "知识库查询",
  'nav.a.profile': "个人设置",
  'nav.a.tickets': "工单",
  'nav.a.todos': "我的待办",
  'nav.a.visitors': "访客",
  'nav.a.workspace': "工作台",
  'nav.brand.app': "ov-rix 工作台",
  'nav.brand.appSub': "坐席工作台",
  'nav.collapse': "收起菜单",
  'nav.expand': "展开菜单",
  'nav.g.crm': "客户经营",
  'nav.g.reception': "接待",
  'nav.g.tools': "助手工具",
  'nav.logout': "退出登录",
  'nav.noNotifications': "暂无通知",
  'nav.notifications': "通知中心",
  'nav.profile': "个人设置",
  'nav.readAll': "全部已读",
  'nav.toMerchant': "进入商户后台 →",

  'notify.ticket.overdue': "工单 #{no} 已逾期，请尽快处理",

  'sys.claim': "客服 {agent} 开始为您服务",
  'sys.handoff.byButton': "访客请求转人工",
  'sys.handoff.queued': "，已进入排队",
  'sys.resolved': "会话已解决",
  'sys.transfer': "会话转接给客服 {agent}",

  'top.busy': "忙碌",
  'top.busyFull': "忙碌（不接新会话）",
  'top.convUnreadTitle': "待我回复的会话 / 排队待认领",
  'top.currentAccount': "当前账号",
  'top.offline': "离线",
  'top.online': "在线",
  'top.todayTodosTitle': "今日待办（点击查看）",

  'ws.newMsgTitle': "新消息",
}

export default catalogue
