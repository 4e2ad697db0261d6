// Spanish texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix Atención en vivo",

  'common.cancel': "Cancelar",
  'common.netError': "Problema de red: inténtalo de nuevo en unos instantes",
  'common.pagePlaceholder': "Esta página se implementará en una tarea posterior, según el documento de diseño",
  'common.saved': "Guardado",
  'common.total': "{n} en total",

  'dlg.confirmTitle': "Confirmar",
  'dlg.ok': "Aceptar",
  'dlg.promptTitle': "Introduce un valor",

  'dsk.later': "Más tarde",
  'dsk.offline': "Sin conexión. Esperando a que vuelva la red…",
  'dsk.restartNow': "Reiniciar ahora",
  'dsk.upToDate': "Ya tienes la versión más reciente",
  'dsk.updateForced': "Esta versión ya no tiene soporte. Debes actualizar para seguir usándola.",
  'dsk.updateReady': "La versión {v} se ha descargado en segundo plano. Reinicia para aplicarla.",
  'dsk.updateTitle': "Actualización disponible",
}

export default catalogue
