// Arabic texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix للدعم المباشر",

  'au2.badPhone': "أدخل رقم هاتف صحيحًا",
  'au2.codeSent': "تم إرسال الرمز",
  'au2.needAccountPwd': "أدخل الحساب وكلمة المرور",
  'au2.needCode': "أدخل رمز التحقق",

  'auth.account': "الحساب",
  'auth.accountPh': "البريد الإلكتروني أو اسم المستخدم",
  'auth.forgot': "نسيت كلمة المرور؟",
  'auth.getCode': "الحصول على الرمز",
  'auth.incompleteAnswer': "طلب الخادم التحقق بخطوتين، لكن ردّه جاء ناقصًا. حاول مرة أخرى أو تواصل مع المسؤول.",
  'auth.loginSub': "تسجيل دخول الموظفين والمسؤولين",
  'auth.loginTitle': "ov-rix للدعم المباشر",
  'auth.noAccount': "ليس لديك حساب؟",
  'auth.otherEnds': "بوابات أخرى:",
  'auth.password': "كلمة المرور",
  'auth.passwordPh': "أدخل كلمة المرور",
  'auth.phone': "الهاتف",
  'auth.phonePh': "أدخل رقم الهاتف المرتبط بحسابك",
  'auth.platform': "لوحة المنصة",
  'auth.portal': "بوابة الموزعين",
  'auth.register': "إنشاء حساب",
  'auth.resendIn': "إعادة الإرسال بعد {n} ث",
  'auth.signIn': "تسجيل الدخول",
  'auth.smsCode': "رمز التحقق",
  'auth.smsCodePh': "رمز الرسالة النصية",
  'auth.tab.password': "كلمة المرور",
  'auth.tab.sms': "رمز عبر SMS",

  'common.cancel': "إلغاء",
  'common.netError': "حدثت مشكلة في الشبكة — يُرجى المحاولة مرة أخرى بعد قليل",
  'common.pagePlaceholder': "ستُنفَّذ هذه الصفحة في مهمة لاحقة وفقًا لوثيقة التصميم",
  'common.saved': "تم الحفظ",
  'common.total': "الإجمالي: {n}",

  'dlg.confirmTitle': "تأكيد",
  'dlg.ok': "موافق",
  'dlg.promptTitle': "أدخل قيمة",

  'dsk.addrHelp': "استخدم العنوان نفسه الذي تفتح به النظام في المتصفح، مثل {url}",
  'dsk.addrRequired': "يرجى إدخال عنوان النظام",
  'dsk.checking': "جارٍ الاتصال…",
  'dsk.connect': "اتصال",
  'dsk.connectFailed': "تعذّر الوصول إلى هذا العنوان. تحقّق من العنوان ومن الشبكة، أو تواصل مع المسؤول.",
  'dsk.later': "لاحقًا",
  'dsk.offline': "أنت غير متصل بالشبكة. في انتظار عودة الاتصال…",
  'dsk.restartNow': "إعادة التشغيل الآن",
  'dsk.serverAddr': "عنوان النظام",
  'dsk.setupFoot': "يكفي إدخاله مرة واحدة، فحزم التثبيت الرسمية مهيّأة مسبقًا.",
  'dsk.setupSub': "أدخل عنوان نظام خدمة العملاء في شركتك (يزوّدك به المسؤول)",
  'dsk.setupTitle': "الاتصال بنظام خدمة العملاء",
  'dsk.upToDate': "أنت تستخدم أحدث إصدار",
  'dsk.updateForced': "لم يعد هذا الإصدار مدعومًا. يجب التحديث لمتابعة الاستخدام.",
  'dsk.updateReady': "تم تنزيل الإصدار {v} في الخلفية. أعد التشغيل لتطبيقه.",
  'dsk.updateTitle': "يتوفر تحديث",
}

export default catalogue
