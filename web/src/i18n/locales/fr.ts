// French texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix Support en direct",

  'common.cancel': "Annuler",
  'common.netError': "Problème de réseau — veuillez réessayer dans un instant",
  'common.pagePlaceholder': "Cette page sera réalisée dans une tâche ultérieure, conformément au document de conception",
  'common.saved': "Enregistré",
  'common.total': "{n} au total",

  'dlg.confirmTitle': "Confirmation",
  'dlg.ok': "OK",
  'dlg.promptTitle': "Saisissez une valeur",

  'dsk.later': "Plus tard",
  'dsk.offline': "Vous êtes hors ligne. En attente du retour du réseau…",
  'dsk.restartNow': "Redémarrer maintenant",
  'dsk.upToDate': "Vous utilisez la dernière version",
  'dsk.updateForced': "Cette version n'est plus prise en charge. Vous devez la mettre à jour pour continuer.",
  'dsk.updateReady': "La version {v} a été téléchargée en arrière-plan. Redémarrez pour l'appliquer.",
  'dsk.updateTitle': "Mise à jour disponible",
}

export default catalogue
