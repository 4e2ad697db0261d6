// Japanese texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix ライブサポート",

  'au2.badPhone': "正しい携帯電話番号を入力してください",
  'au2.codeSent': "認証コードを送信しました",
  'au2.needAccountPwd': "アカウントとパスワードを入力してください",
  'au2.needCode': "認証コードを入力してください",

  'auth.account': "アカウント",
  'auth.accountPh': "メールアドレスまたはユーザー名",
  'auth.forgot': "パスワードをお忘れですか？",
  'auth.getCode': "コードを取得",
  'auth.incompleteAnswer': "サーバーが 2 段階認証を求めましたが、応答が不完全でした。もう一度お試しいただくか、管理者にお問い合わせください。",
  'auth.loginSub': "オペレーター・管理者ログイン",
  'auth.loginTitle': "ov-rix ライブサポート",
  'auth.noAccount': "アカウントをお持ちでないですか？",
  'auth.otherEnds': "その他のログイン：",
  'auth.password': "パスワード",
  'auth.passwordPh': "パスワードを入力",
  'auth.phone': "携帯電話番号",
  'auth.phonePh': "登録済みの携帯電話番号を入力",
  'auth.platform': "プラットフォーム管理",
  'auth.portal': "代理店ポータル",
  'auth.register': "新規登録",
  'auth.resendIn': "{n} 秒後に再送信",
  'auth.signIn': "ログイン",
  'auth.smsCode': "認証コード",
  'auth.smsCodePh': "SMS 認証コード",
  'auth.tab.password': "パスワード",
  'auth.tab.sms': "SMS 認証",

  'common.cancel': "キャンセル",
  'common.netError': "ネットワークエラーが発生しました。しばらくしてからもう一度お試しください",
  'common.pagePlaceholder': "このページは設計書に沿って後続のタスクで実装されます",
  'common.saved': "保存しました",
  'common.total': "全 {n} 件",

  'dlg.confirmTitle': "確認",
  'dlg.ok': "OK",
  'dlg.promptTitle': "値を入力してください",

  'dsk.addrHelp': "ブラウザーでシステムを開くときと同じアドレスを入力してください（例：{url}）",
  'dsk.addrRequired': "システムのアドレスを入力してください",
  'dsk.checking': "接続中…",
  'dsk.connect': "接続",
  'dsk.connectFailed': "このアドレスに接続できません。URL とネットワークを確認するか、管理者にお問い合わせください。",
  'dsk.later': "後で",
  'dsk.offline': "オフラインです。ネットワークの復旧を待っています…",
  'dsk.restartNow': "今すぐ再起動",
  'dsk.serverAddr': "システムのアドレス",
  'dsk.setupFoot': "入力は一度だけで済みます。公式インストーラーは設定済みです。",
  'dsk.setupSub': "貴社のカスタマーサポートシステムのアドレスを入力してください（管理者から提供されます）",
  'dsk.setupTitle': "サポートシステムに接続",
  'dsk.upToDate': "最新バージョンをご利用中です",
  'dsk.updateForced': "このバージョンはサポートが終了しました。引き続き利用するには更新が必要です。",
  'dsk.updateReady': "新しいバージョン {v} をバックグラウンドでダウンロードしました。再起動すると適用されます。",
  'dsk.updateTitle': "新しいバージョンがあります",
}

export default catalogue
