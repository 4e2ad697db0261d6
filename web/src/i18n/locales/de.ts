// German texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix Live-Support",

  'common.cancel': "Abbrechen",
  'common.netError': "Netzwerkproblem – bitte versuchen Sie es gleich noch einmal",
  'common.pagePlaceholder': "Diese Seite wird in einer späteren Aufgabe gemäß Designdokument umgesetzt",
  'common.saved': "Gespeichert",
  'common.total': "{n} insgesamt",

  'dlg.confirmTitle': "Bestätigen",
  'dlg.ok': "OK",
  'dlg.promptTitle': "Wert eingeben",

  'dsk.later': "Später",
  'dsk.offline': "Sie sind offline. Warten auf die Netzwerkverbindung…",
  'dsk.restartNow': "Jetzt neu starten",
  'dsk.upToDate': "Sie verwenden die neueste Version",
  'dsk.updateForced': "Diese Version wird nicht mehr unterstützt. Bitte aktualisieren Sie, um weiterzuarbeiten.",
  'dsk.updateReady': "Version {v} wurde im Hintergrund heruntergeladen. Starten Sie neu, um sie zu übernehmen.",
  'dsk.updateTitle': "Update verfügbar",
}

export default catalogue
