// Korean texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix 라이브 상담",

  'browser.chrome': "Chrome",
  'browser.edge': "Edge",
  'browser.firefox': "Firefox",
  'browser.other': "기타",
  'browser.safari': "Safari",
  'browser.wechat': "위챗",

  'common.cancel': "취소",
  'common.netError': "네트워크 오류가 발생했습니다. 잠시 후 다시 시도해 주세요",
  'common.pagePlaceholder': "이 페이지는 설계 문서에 따라 이후 작업에서 구현됩니다",
  'common.saved': "저장되었습니다",
  'common.total': "총 {n}건",

  'device.0': "알 수 없음",
  'device.1': "데스크톱",
  'device.2': "휴대폰",
  'device.3': "태블릿",

  'display.direct_customer': "직접 고객",
  'display.leave_contact': " (연락처: {contact})",
  'display.leave_prefix': "[남긴 메시지] ",
  'display.trial_plan': "체험판",
  'display.visitor_seq': "방문자 #{seq}",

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

  'lang.label': "언어",

  'lock.pwdPh': "비밀번호",
  'lock.sub': "{n}분 동안 활동이 없어 잠겼습니다. 비밀번호를 입력해 잠금을 해제하세요.",
  'lock.title': "워크스페이스가 잠겼습니다",
  'lock.unlock': "잠금 해제",

  'nav.a.canned': "내 상용구",
  'nav.a.customers': "고객",
  'nav.a.deals': "영업 기회",
  'nav.a.default': "상담 워크스페이스",
  'nav.a.kb': "지식 베이스 검색",
  'nav.a.profile': "내 설정",
  'nav.a.tickets': "티켓",
  'nav.a.todos': "내 할 일",
  'nav.a.visitors': "방문자",
  'nav.a.workspace': "워크스페이스",
  'nav.brand.app': "ov-rix 워크스페이스",
  'nav.brand.appSub': "상담원 워크스페이스",
  'nav.collapse': "메뉴 접기",
  'nav.expand': "메뉴 펼치기",
  'nav.g.crm': "고객 관리",
  'nav.g.reception': "응대",
  'nav.g.tools': "도구",
  'nav.logout': "로그아웃",
  'nav.noNotifications': "알림이 없습니다",
  'nav.notifications': "알림",
  'nav.profile': "환경 설정",
  'nav.readAll': "모두 읽음",
  'nav.toMerchant': "관리자 화면으로 →",

  'notify.ticket.overdue': "티켓 #{no}의 기한이 지났습니다. 빨리 처리해 주세요",

  'sys.claim': "상담원 {agent}이(가) 도와드리겠습니다",
  'sys.handoff.byButton': "방문자가 상담원 연결을 요청했습니다",
  'sys.handoff.queued': " — 대기열에 들어갔습니다",
  'sys.resolved': "대화가 해결되었습니다",
  'sys.transfer': "대화가 상담원 {agent}에게 이관되었습니다",

  'top.busy': "바쁨",
  'top.busyFull': "바쁨 (새 대화 받지 않음)",
  'top.convUnreadTitle': "내 답변 대기 대화 / 배정 대기열",
  'top.currentAccount': "현재 계정",
  'top.offline': "오프라인",
  'top.online': "온라인",
  'top.todayTodosTitle': "오늘의 할 일 (클릭하여 보기)",

  'ws.newMsgTitle': "새 메시지",
}

export default catalogue
