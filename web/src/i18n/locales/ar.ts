// Arabic texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix للدعم المباشر",

  'common.cancel': "إلغاء",
  'common.netError': "حدثت مشكلة في الشبكة — يُرجى المحاولة مرة أخرى بعد قليل",
  'common.pagePlaceholder': "ستُنفَّذ هذه الصفحة في مهمة لاحقة وفقًا لوثيقة التصميم",
  'common.saved': "تم الحفظ",
  'common.total': "الإجمالي: {n}",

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
}

export default catalogue
