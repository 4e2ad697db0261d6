// Simplified Chinese texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix 智能客服",

  'au2.badPhone': "请输入正确的手机号",
  'au2.codeSent': "验证码已发送",
  'au2.needAccountPwd': "请输入账号和密码",
  'au2.needCode': "请输入验证码",

  'auth.account': "账号",
  'auth.accountPh': "邮箱或用户名",
  'auth.forgot': "忘记密码？",
  'auth.getCode': "获取验证码",
  'auth.incompleteAnswer': "服务器要求两步验证，但应答不完整，请重试或联系管理员",
  'auth.loginSub': "坐席与管理员登录",
  'auth.loginTitle': "ov-rix 智能客服",
  'auth.noAccount': "还没有账号？",
  'auth.otherEnds': "其他端登录：",
  'auth.password': "密码",
  'auth.passwordPh': "请输入密码",
  'auth.phone': "手机号",
  'auth.phonePh': "请输入绑定的手机号",
  'auth.platform': "平台端",
  'auth.portal': "代理端",
  'auth.register': "注册商户",
  'auth.resendIn': "{n}s 后重发",
  'auth.signIn': "登 录",
  'auth.smsCode': "验证码",
  'auth.smsCodePh': "短信验证码",
  'auth.tab.password': "密码登录",
  'auth.tab.sms': "验证码登录",

  'common.cancel': "取消",
  'common.netError': "网络异常，请稍后重试",
  'common.pagePlaceholder': "该页面在后续任务中按设计稿实现",
  'common.saved': "已保存",
  'common.total': "共 {n} 条",

  'dlg.confirmTitle': "确认操作",
  'dlg.ok': "确定",
  'dlg.promptTitle': "请输入",

  'dsk.addrHelp': "填写在浏览器中打开本系统所用的网址，例如 {url}",
  'dsk.addrRequired': "请填写系统网址",
  'dsk.checking': "正在连接…",
  'dsk.connect': "连接",
  'dsk.connectFailed': "连不上这个地址，请检查网址和网络，或联系管理员",
  'dsk.later': "稍后",
  'dsk.offline': "网络已断开，正在等待网络恢复…",
  'dsk.restartNow': "立即重启",
  'dsk.serverAddr': "系统网址",
  'dsk.setupFoot': "只需填写一次；官方安装包已预先配置好，无需手动填写",
  'dsk.setupSub': "填写贵公司客服系统的网址（由管理员提供）",
  'dsk.setupTitle': "连接到客服系统",
  'dsk.upToDate': "当前已是最新版本",
  'dsk.updateForced': "当前版本已停止支持，必须更新后才能继续使用",
  'dsk.updateReady': "新版本 {v} 已在后台下载完成，重启后生效",
  'dsk.updateTitle': "发现新版本",
}

export default catalogue
