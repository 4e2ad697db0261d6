// Simplified Chinese texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix 智能客服",

  'common.cancel': "取消",
  'common.netError': "网络异常，请稍后重试",
  'common.pagePlaceholder': "该页面在后续任务中按设计稿实现",
  'common.saved': "已保存",
  'common.total': "共 {n} 条",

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
}

export default catalogue
