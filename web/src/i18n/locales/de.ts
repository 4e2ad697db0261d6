// German texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix Live-Support",

  'au2.badPhone': "Bitte geben Sie eine gültige Telefonnummer ein",
  'au2.codeSent': "Code gesendet",
  'au2.needAccountPwd': "Bitte geben Sie Konto und Passwort ein",
  'au2.needCode': "Bitte geben Sie den Bestätigungscode ein",

  'auth.account': "Konto",
  'auth.accountPh': "E-Mail oder Benutzername",
  'auth.forgot': "Passwort vergessen?",
  'auth.getCode': "Code anfordern",
  'auth.incompleteAnswer': "Der Server verlangt eine Zwei-Faktor-Anmeldung, seine Antwort war aber unvollständig. Bitte versuchen Sie es erneut oder wenden Sie sich an Ihren Administrator.",
  'auth.loginSub': "Anmeldung für Mitarbeiter und Administratoren",
  'auth.loginTitle': "ov-rix Live-Support",
  'auth.noAccount': "Noch kein Konto?",
  'auth.otherEnds': "Andere Portale:",
  'auth.password': "Passwort",
  'auth.passwordPh': "Passwort eingeben",
  'auth.phone': "Telefon",
  'auth.phonePh': "Verknüpfte Handynummer eingeben",
  'auth.platform': "Plattform-Konsole",
  'auth.portal': "Partnerportal",
  'auth.register': "Registrieren",
  'auth.resendIn': "Erneut senden in {n} s",
  'auth.signIn': "Anmelden",
  'auth.smsCode': "Bestätigungscode",
  'auth.smsCodePh': "SMS-Code",
  'auth.tab.password': "Passwort",
  'auth.tab.sms': "SMS-Code",

  'common.cancel': "Abbrechen",
  'common.netError': "Netzwerkproblem – bitte versuchen Sie es gleich noch einmal",
  'common.pagePlaceholder': "Diese Seite wird in einer späteren Aufgabe gemäß Designdokument umgesetzt",
  'common.saved': "Gespeichert",
  'common.total': "{n} insgesamt",

  'dlg.confirmTitle': "Bestätigen",
  'dlg.ok': "OK",
  'dlg.promptTitle': "Wert eingeben",

  'dsk.addrHelp': "Dieselbe Adresse, unter der Sie das System im Browser öffnen, z. B. {url}",
  'dsk.addrRequired': "Bitte geben Sie die Systemadresse ein",
  'dsk.checking': "Verbindung wird hergestellt…",
  'dsk.connect': "Verbinden",
  'dsk.connectFailed': "Diese Adresse ist nicht erreichbar. Prüfen Sie die URL und Ihr Netzwerk oder wenden Sie sich an Ihren Administrator.",
  'dsk.later': "Später",
  'dsk.offline': "Sie sind offline. Warten auf die Netzwerkverbindung…",
  'dsk.restartNow': "Jetzt neu starten",
  'dsk.serverAddr': "Systemadresse",
  'dsk.setupFoot': "Das ist nur einmal nötig. Offizielle Installationspakete sind bereits vorkonfiguriert.",
  'dsk.setupSub': "Geben Sie die Adresse des Helpdesks Ihres Unternehmens ein (erhalten Sie von Ihrem Administrator)",
  'dsk.setupTitle': "Mit Ihrem Helpdesk verbinden",
  'dsk.upToDate': "Sie verwenden die neueste Version",
  'dsk.updateForced': "Diese Version wird nicht mehr unterstützt. Bitte aktualisieren Sie, um weiterzuarbeiten.",
  'dsk.updateReady': "Version {v} wurde im Hintergrund heruntergeladen. Starten Sie neu, um sie zu übernehmen.",
  'dsk.updateTitle': "Update verfügbar",
}

export default catalogue
