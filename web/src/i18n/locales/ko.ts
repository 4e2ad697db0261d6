// Korean texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix 라이브 상담",

  'au2.badPhone': "올바른 휴대폰 번호를 입력하세요",
  'au2.codeSent': "인증번호를 보냈습니다",
  'au2.needAccountPwd': "계정과 비밀번호를 입력하세요",
  'au2.needCode': "인증번호를 입력하세요",

  'auth.account': "계정",
  'auth.accountPh': "이메일 또는 사용자 이름",
  'auth.forgot': "비밀번호를 잊으셨나요?",
  'auth.getCode': "인증번호 받기",
  'auth.incompleteAnswer': "서버가 2단계 인증을 요구했지만 응답이 불완전합니다. 다시 시도하거나 관리자에게 문의하세요.",
  'auth.loginSub': "상담원 및 관리자 로그인",
  'auth.loginTitle': "ov-rix 라이브 상담",
  'auth.noAccount': "계정이 없으신가요?",
  'auth.otherEnds': "다른 포털:",
  'auth.password': "비밀번호",
  'auth.passwordPh': "비밀번호를 입력하세요",
  'auth.phone': "휴대폰 번호",
  'auth.phonePh': "연결된 휴대폰 번호를 입력하세요",
  'auth.platform': "플랫폼 콘솔",
  'auth.portal': "리셀러 포털",
  'auth.register': "가입하기",
  'auth.resendIn': "{n}초 후 재전송",
  'auth.signIn': "로그인",
  'auth.smsCode': "인증번호",
  'auth.smsCodePh': "SMS 인증번호",
  'auth.tab.password': "비밀번호",
  'auth.tab.sms': "SMS 인증",

  'common.cancel': "취소",
  'common.netError': "네트워크 오류가 발생했습니다. 잠시 후 다시 시도해 주세요",
  'common.pagePlaceholder': "이 페이지는 설계 문서에 따라 이후 작업에서 구현됩니다",
  'common.saved': "저장되었습니다",
  'common.total': "총 {n}건",

  'dlg.confirmTitle': "작업 확인",
  'dlg.ok': "확인",
  'dlg.promptTitle': "값을 입력하세요",

  'dsk.addrHelp': "브라우저에서 시스템을 열 때 쓰는 주소를 그대로 입력하세요. 예: {url}",
  'dsk.addrRequired': "시스템 주소를 입력하세요",
  'dsk.checking': "연결 중…",
  'dsk.connect': "연결",
  'dsk.connectFailed': "이 주소에 연결할 수 없습니다. URL과 네트워크를 확인하거나 관리자에게 문의하세요.",
  'dsk.later': "나중에",
  'dsk.offline': "오프라인 상태입니다. 네트워크 연결을 기다리는 중…",
  'dsk.restartNow': "지금 다시 시작",
  'dsk.serverAddr': "시스템 주소",
  'dsk.setupFoot': "한 번만 입력하면 됩니다. 공식 설치 프로그램은 미리 설정되어 있습니다.",
  'dsk.setupSub': "회사 상담 시스템의 주소를 입력하세요(관리자가 알려 드립니다)",
  'dsk.setupTitle': "상담 시스템에 연결",
  'dsk.upToDate': "최신 버전을 사용 중입니다",
  'dsk.updateForced': "이 버전은 더 이상 지원되지 않습니다. 계속 사용하려면 업데이트해야 합니다.",
  'dsk.updateReady': "새 버전 {v}을(를) 백그라운드에서 다운로드했습니다. 다시 시작하면 적용됩니다.",
  'dsk.updateTitle': "업데이트 가능",
}

export default catalogue
