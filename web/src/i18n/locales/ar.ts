// Arabic texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix للدعم المباشر",

  'browser.chrome': "Chrome",
  'browser.edge': "Edge",
  'browser.firefox': "Firefox",
  'browser.other': "أخرى",
  'browser.safari': "Safari",
  'browser.wechat': "وي تشات",

  'common.cancel': "إلغاء",
  'common.netError': "حدثت مشكلة في الشبكة — يُرجى المحاولة مرة أخرى بعد قليل",
  'common.pagePlaceholder': "ستُنفَّذ هذه الصفحة في مهمة لاحقة وفقًا لوثيقة التصميم",
  'common.saved': "تم الحفظ",
  'common.total': "الإجمالي: {n}",

  'device.0': "غير معروف",
  'device.1': "حاسوب",
  'device.2': "هاتف",
  'device.3': "جهاز لوحي",

  'display.direct_customer': "عميل مباشر",
  'display.leave_contact': " (جهة الاتصال: {contact})",
  'display.leave_prefix': "[رسالة] ",
  'display.trial_plan': "فترة تجريبية",
  'display.visitor_seq': "زائر #{seq}",

  'dlg.confirmTitle': "تأكيد",
  'dlg.ok': "موافق",
  'dlg.promptTitle': "أدخل قيمة",

  'dsk.later': "لاحقًا",
  'dsk.offline': "أنت غير متصل بالشبكة. في انتظار عودة الاتصال…",
  'dsk.restartNow': "إعادة التشغيل الآن",
  'dsk.upToDate': "أنت تستخدم أحدث إصدار",
  'dsk.updateForced': "لم يعد هذا الإصدار مدعومًا. يجب التحديث لمتابعة الاستخدام.",
  'dsk.updateReady': "تم تنزيل الإصدار {v} في الخلفية. أعد التشغيل لتطبيقه.",
  'dsk.updateTitle': "يتوفر تحديث",

  'lang.label': "اللغة",

  'lock.pwdPh': "كلمة المرور",
  'lock.sub': "تم القفل بعد {n} دقيقة من عدم النشاط. أدخل كلمة المرور لإلغاء القفل.",
  'lock.title': "تم قفل مساحة العمل",
  'lock.unlock': "إلغاء القفل",

  'nav.a.canned': "ردودي الجاهزة",
  'nav.a.customers': "العملاء",
  'nav.a.deals': "الصفقات",
  'nav.a.default': "مساحة عمل الدعم",
  'nav.a.kb': "قاعدة المعرفة",
  'nav.a.profile': "إعداداتي",
  'nav.a.tickets': "التذاكر",
  'nav.a.todos': "مهامي",
  'nav.a.visitors': "الزوار",
  'nav.a.workspace': "مساحة العمل",
  'nav.brand.app': "مساحة عمل ov-rix",
  'nav.brand.appSub': "مساحة عمل الموظف",
  'nav.collapse': "طي القائمة",
  'nav.expand': "توسيع القائمة",
  'nav.g.crm': "إدارة العملاء",
  'nav.g.reception': "الاستقبال",
  'nav.g.tools': "الأدوات",
  'nav.logout': "تسجيل الخروج",
  'nav.noNotifications': "لا توجد إشعارات",
  'nav.notifications': "الإشعارات",
  'nav.profile': "التفضيلات",
  'nav.readAll': "تعليم الكل كمقروء",
  'nav.toMerchant': "الانتقال إلى لوحة الإدارة ←",

  'notify.ticket.overdue': "التذكرة #{no} متأخرة — يرجى معالجتها قريبًا",

  'sys.claim': "{agent} هنا لمساعدتك",
  'sys.handoff.byButton': "طلب الزائر التحدث إلى موظف",
  'sys.handoff.queued': " — في قائمة الانتظار الآن",
  'sys.resolved': "تم حل المحادثة",
  'sys.transfer': "تم تحويل المحادثة إلى {agent}",

  'top.busy': "مشغول",
  'top.busyFull': "مشغول (بدون محادثات جديدة)",
  'top.convUnreadTitle': "محادثات بانتظار ردي / في قائمة الانتظار",
  'top.currentAccount': "الحساب الحالي",
  'top.offline': "غير متصل",
  'top.online': "متصل",
  'top.todayTodosTitle': "مهام اليوم (انقر للعرض)",

  'ws.newMsgTitle': "رسالة جديدة",
}

export default catalogue
