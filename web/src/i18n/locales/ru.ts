// Russian texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix Онлайн-поддержка",

  'au2.badPhone': "Введите правильный номер телефона",
  'au2.codeSent': "Код отправлен",
  'au2.needAccountPwd': "Введите учётную запись и пароль",
  'au2.needCode': "Введите код подтверждения",

  'auth.account': "Учётная запись",
  'auth.accountPh': "Эл. почта или имя пользователя",
  'auth.forgot': "Забыли пароль?",
  'auth.getCode': "Получить код",
  'auth.incompleteAnswer': "Сервер запросил двухфакторную аутентификацию, но его ответ неполный. Повторите попытку или обратитесь к администратору.",
  'auth.loginSub': "Вход для операторов и администраторов",
  'auth.loginTitle': "ov-rix Онлайн-поддержка",
  'auth.noAccount': "Нет учётной записи?",
  'auth.otherEnds': "Другие порталы:",
  'auth.password': "Пароль",
  'auth.passwordPh': "Введите пароль",
  'auth.phone': "Телефон",
  'auth.phonePh': "Введите привязанный номер телефона",
  'auth.platform': "Консоль платформы",
  'auth.portal': "Портал реселлеров",
  'auth.register': "Зарегистрироваться",
  'auth.resendIn': "Повторно через {n} с",
  'auth.signIn': "Войти",
  'auth.smsCode': "Код подтверждения",
  'auth.smsCodePh': "Код из SMS",
  'auth.tab.password': "Пароль",
  'auth.tab.sms': "Код из SMS",

  'common.cancel': "Отмена",
  'common.netError': "Ошибка сети — повторите попытку чуть позже",
  'common.pagePlaceholder': "Эта страница будет реализована в одной из следующих задач по макету",
  'common.saved': "Сохранено",
  'common.total': "Всего: {n}",

  'dlg.confirmTitle': "Подтверждение",
  'dlg.ok': "ОК",
  'dlg.promptTitle': "Введите значение",

  'dsk.addrHelp': "Укажите тот же адрес, по которому система открывается в браузере, например {url}",
  'dsk.addrRequired': "Введите адрес системы",
  'dsk.checking': "Подключение…",
  'dsk.connect': "Подключиться",
  'dsk.connectFailed': "Не удаётся подключиться к этому адресу. Проверьте URL и сеть или обратитесь к администратору.",
  'dsk.later': "Позже",
  'dsk.offline': "Нет подключения к сети. Ожидаем восстановления…",
  'dsk.restartNow': "Перезапустить сейчас",
  'dsk.serverAddr': "Адрес системы",
  'dsk.setupFoot': "Это нужно сделать только один раз. Официальные установщики уже настроены.",
  'dsk.setupSub': "Введите адрес системы поддержки вашей компании (его сообщит администратор)",
  'dsk.setupTitle': "Подключение к системе поддержки",
  'dsk.upToDate': "У вас последняя версия",
  'dsk.updateForced': "Эта версия больше не поддерживается. Чтобы продолжить работу, нужно обновиться.",
  'dsk.updateReady': "Версия {v} загружена в фоновом режиме. Перезапустите приложение, чтобы применить обновление.",
  'dsk.updateTitle': "Доступно обновление",
}

export default catalogue
