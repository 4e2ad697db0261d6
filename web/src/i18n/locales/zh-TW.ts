// Traditional Chinese texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix 智慧客服",

  'common.cancel': "取消",
  'common.netError': "網路異常，請稍後再試",
  'common.pagePlaceholder': "此頁面將於後續任務中依設計稿實作",
  'common.saved': "已儲存",
  'common.total': "共 {n} 筆",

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
}

export default catalogue
