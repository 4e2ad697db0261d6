// Japanese texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix ライブサポート",

  'browser.chrome': "Chrome",
  'browser.edge': "Edge",
  'browser.firefox': "Firefox",
  'browser.other': "その他",
  'browser.safari': "Safari",
  'browser.wechat': "WeChat",

  'common.cancel': "キャンセル",
  'common.netError': "ネットワークエラーが発生しました。しばらくしてからもう一度お試しください",
  'common.pagePlaceholder': "このページは設計書に沿って後続のタスクで実装されます",
  'common.saved': "保存しました",
  'common.total': "全 {n} 件",

  'device.0': "不明",
  'device.1': "デスクトップ",
  'device.2': "スマートフォン",
  'device.3': "タブレット",

  'display.direct_customer': "直販",
  'display.leave_contact': "（連絡先：{contact}）",
  'display.leave_prefix': "【伝言】",
  'display.trial_plan': "トライアル",
  'display.visitor_seq': "訪問者 #{seq}",

  'dlg.confirmTitle': "確認",
  'dlg.ok': "OK",
  'dlg.promptTitle': "値を入力してください",

  'dsk.later': "後で",
  'dsk.offline': "オフラインです。ネットワークの復旧を待っています…",
  'dsk.restartNow': "今すぐ再起動",
  'dsk.upToDate': "最新バージョンをご利用中です",
  'dsk.updateForced': "このバージョンはサポートが終了しました。引き続き利用するには更新が必要です。",
  'dsk.updateReady': "新しいバージョン {v} をバックグラウンドでダウンロードしました。再起動すると適用されます。",
  'dsk.updateTitle': "新しいバージョンがあります",

  'lang.label': "表示言語",

  'lock.pwdPh': "パスワード",
  'lock.sub': "{n} 分間操作がなかったためロックしました。パスワードを入力して解除してください。",
  'lock.title': "ワークスペースはロックされています",
  'lock.unlock': "ロック解除",

  'nav.a.canned': "マイ定型文",
  'nav.a.customers': "顧客",
  'nav.a.deals': "商談",
  'nav.a.default': "サポートワークスペース",
  'nav.a.kb': "ナレッジ検索",
  'nav.a.profile': "個人設定",
  'nav.a.tickets': "チケット",
  'nav.a.todos': "マイToDo",
  'nav.a.visitors': "訪問者",
  'nav.a.workspace': "ワークスペース",
  'nav.brand.app': "ov-rix ワークスペース",
  'nav.brand.appSub': "オペレーター画面",
  'nav.collapse': "折りたたむ",
  'nav.expand': "展開する",
  'nav.g.crm': "顧客管理",
  'nav.g.reception': "対応",
  'nav.g.tools': "ツール",
  'nav.logout': "ログアウト",
  'nav.noNotifications': "通知はありません",
  'nav.notifications': "通知",
  'nav.profile': "個人設定",
  'nav.readAll': "すべて既読にする",
  'nav.toMerchant': "管理画面へ →",

  'notify.ticket.overdue': "チケット #{no} の期限が過ぎています。早めに対応してください",

  'sys.claim': "{agent} が対応いたします",
  'sys.handoff.byButton': "訪問者が有人対応を希望しました",
  'sys.handoff.queued': "。順番待ちに入りました",
  'sys.resolved': "会話は解決しました",
  'sys.transfer': "会話を {agent} に転送しました",

  'top.busy': "取り込み中",
  'top.busyFull': "取り込み中（新しい会話を受けない）",
  'top.convUnreadTitle': "返信待ちの会話 / 受付待ちのキュー",
  'top.currentAccount': "現在のアカウント",
  'top.offline': "オフライン",
  'top.online': "オンライン",
  'top.todayTodosTitle': "今日のToDo（クリックで表示）",

  'ws.newMsgTitle': "新着メッセージ",
}

export default catalogue
