// Korean texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix 라이브 상담",

  'common.cancel': "취소",
  'common.netError': "네트워크 오류가 발생했습니다. 잠시 후 다시 시도해 주세요",
  'common.pagePlaceholder': "이 페이지는 설계 문서에 따라 이후 작업에서 구현됩니다",
  'common.saved': "저장되었습니다",
  'common.total': "총 {n}건",

  'dlg.confirmTitle': "작업 확인",
  'dlg.ok': "확인",
  'dlg.promptTitle': "값을 입력하세요",

  'dsk.later': "나중에",
  'dsk.offline': "오프라인 상태입니다. 네트워크 연결을 기다리는 중…",
  'dsk.restartNow': "지금 다시 시작",
  'dsk.upToDate': "최신 버전을 사용 중입니다",
  'dsk.updateForced': "이 버전은 더 이상 지원되지 않습니다. 계속 사용하려면 업데이트해야 합니다.",
  'dsk.updateReady': "새 버전 {v}을(를) 백그라운드에서 다운로드했습니다. 다시 시작하면 적용됩니다.",
  'dsk.updateTitle': "업데이트 가능",
}

export default catalogue
