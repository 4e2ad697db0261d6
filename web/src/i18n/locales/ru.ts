// Russian texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix Онлайн-поддержка",

  'browser.chrome': "Chrome",
  'browser.edge': "Edge",
  'browser.firefox': "Firefox",
  'browser.other': "Другой",
  'browser.safari': "Safari",
  'browser.wechat': "WeChat",

  'common.cancel': "Отмена",
  'common.netError': "Ошибка сети — повторите попытку чуть позже",
  'common.pagePlaceholder': "Эта страница будет реализована в одной из следующих задач по макету",
  'common.saved': "Сохранено",
  'common.total': "Всего: {n}",

  'device.0': "Неизвестно",
  'device.1': "Компьютер",
  'device.2': "Телефон",
  'device.3': "Планшет",

  'display.direct_customer': "Прямой клиент",
  'display.leave_contact': " (контакт: {contact})",
  'display.leave_prefix': "[Сообщение] ",
  'display.trial_plan': "Пробный период",
  'display.visitor_seq': "Посетитель #{seq}",

  'dlg.confirmTitle': "Подтверждение",
  'dlg.ok': "ОК",
  'dlg.promptTitle': "Введите значение",

  'dsk.later': "Позже",
  'dsk.offline': "Нет подключения к сети. Ожидаем восстановления…",
  'dsk.restartNow': "Перезапустить сейчас",
  'dsk.upToDate': "У вас последняя версия",
  'dsk.updateForced': "Эта версия больше не поддерживается. Чтобы продолжить работу, нужно обновиться.",
  'dsk.updateReady': "Версия {v} загружена в фоновом режиме. Перезапустите приложение, чтобы применить обновление.",
  'dsk.updateTitle': "Доступно обновление",

  'lang.label': "Язык интерфейса",

  'lock.pwdPh': "Пароль",
  'lock.sub': "Заблокировано после {n} мин бездействия. Введите пароль, чтобы разблокировать.",
  'lock.title': "Рабочее место заблокировано",
  'lock.unlock': "Разблокировать",

  'nav.a.canned': "Мои шаблоны",
  'nav.a.customers': "Клиенты",
  'nav.a.deals': "Сделки",
  'nav.a.default': "Рабочее место поддержки",
  'nav.a.kb': "База знаний",
  'nav.a.profile': "Мои настройки",
  'nav.a.tickets': "Заявки",
  'nav.a.todos': "Мои задачи",
  'nav.a.visitors': "Посетители",
  'nav.a.workspace': "Рабочее место",
  'nav.brand.app': "Рабочее место ov-rix",
  'nav.brand.appSub': "Рабочее место оператора",
  'nav.collapse': "Свернуть меню",
  'nav.expand': "Развернуть меню",
  'nav.g.crm': "Работа с клиентами",
  'nav.g.reception': "Обслуживание",
  'nav.g.tools': "Инструменты",
  'nav.logout': "Выйти",
  'nav.noNotifications': "Уведомлений нет",
  'nav.notifications': "Уведомления",
  'nav.profile': "Настройки",
  'nav.readAll': "Прочитать все",
  'nav.toMerchant': "В панель администратора →",

  'notify.ticket.overdue': "Заявка #{no} просрочена — обработайте её как можно скорее",

  'sys.claim': "Вам поможет {agent}",
  'sys.handoff.byButton': "Посетитель попросил соединить с оператором",
  'sys.handoff.queued': " — диалог в очереди",
  'sys.resolved': "Диалог решён",
  'sys.transfer': "Диалог передан оператору {agent}",

  'top.busy': "Занят",
  'top.busyFull': "Занят (без новых диалогов)",
  'top.convUnreadTitle': "Диалоги, ждущие моего ответа / в очереди",
  'top.currentAccount': "Текущая учётная запись",
  'top.offline': "Не в сети",
  'top.online': "В сети",
  'top.todayTodosTitle': "Задачи на сегодня (нажмите, чтобы открыть)",

  'ws.newMsgTitle': "Новое сообщение",
}

export default catalogue
