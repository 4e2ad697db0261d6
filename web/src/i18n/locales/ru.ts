// Russian texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix Онлайн-поддержка",

  'common.cancel': "Отмена",
  'common.netError': "Ошибка сети — повторите попытку чуть позже",
  'common.pagePlaceholder': "Эта страница будет реализована в одной из следующих задач по макету",
  'common.saved': "Сохранено",
  'common.total': "Всего: {n}",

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
}

export default catalogue
