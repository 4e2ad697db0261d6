// Japanese texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix ライブサポート",

  'common.cancel': "キャンセル",
  'common.netError': "ネットワークエラーが発生しました。しばらくしてからもう一度お試しください",
  'common.pagePlaceholder': "このページは設計書に沿って後続のタスクで実装されます",
  'common.saved': "保存しました",
  'common.total': "全 {n} 件",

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
}

export default catalogue
