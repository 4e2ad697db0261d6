// Traditional Chinese texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix 智慧客服",

  'au2.badPhone': "請輸入正確的手機號碼",
  'au2.codeSent': "驗證碼已發送",
  'au2.needAccountPwd': "請輸入帳號和密碼",
  'au2.needCode': "請輸入驗證碼",

  'auth.account': "帳號",
  'auth.accountPh': "電子郵件或使用者名稱",
  'auth.forgot': "忘記密碼？",
  'auth.getCode': "取得驗證碼",
  'auth.incompleteAnswer': "伺服器要求兩步驟驗證，但回應不完整，請重試或聯絡管理員",
  'auth.loginSub': "客服人員與管理員登入",
  'auth.loginTitle': "ov-rix 智慧客服",
  'auth.noAccount': "還沒有帳號？",
  'auth.otherEnds': "其他端登入：",
  'auth.password': "密碼",
  'auth.passwordPh': "請輸入密碼",
  'auth.phone': "手機號碼",
  'auth.phonePh': "請輸入綁定的手機號碼",
  'auth.platform': "平台端",
  'auth.portal': "代理端",
  'auth.register': "註冊商戶",
  'auth.resendIn': "{n} 秒後重新發送",
  'auth.signIn': "登 入",
  'auth.smsCode': "驗證碼",
  'auth.smsCodePh': "簡訊驗證碼",
  'auth.tab.password': "密碼登入",
  'auth.tab.sms': "驗證碼登入",

  'common.cancel': "取消",
  'common.netError': "網路異常，請稍後再試",
  'common.pagePlaceholder': "此頁面將於後續任務中依設計稿實作",
  'common.saved': "已儲存",
  'common.total': "共 {n} 筆",

  'dlg.confirmTitle': "確認操作",
  'dlg.ok': "確定",
  'dlg.promptTitle': "請輸入",

  'dsk.addrHelp': "填寫在瀏覽器中開啟本系統所用的網址，例如 {url}",
  'dsk.addrRequired': "請填寫系統網址",
  'dsk.checking': "正在連線…",
  'dsk.connect': "連線",
  'dsk.connectFailed': "連不上這個網址，請檢查網址和網路，或聯絡管理員",
  'dsk.later': "稍後",
  'dsk.offline': "網路已中斷，正在等待網路恢復…",
  'dsk.restartNow': "立即重新啟動",
  'dsk.serverAddr': "系統網址",
  'dsk.setupFoot': "只需填寫一次；官方安裝包已預先設定好，無需手動填寫",
  'dsk.setupSub': "填寫貴公司客服系統的網址（由管理員提供）",
  'dsk.setupTitle': "連線到客服系統",
  'dsk.upToDate': "目前已是最新版本",
  'dsk.updateForced': "目前版本已停止支援，必須更新後才能繼續使用",
  'dsk.updateReady': "新版本 {v} 已在背景下載完成，重新啟動後生效",
  'dsk.updateTitle': "發現新版本",
}

export default catalogue
