// German texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix Live-Support",

  'browser.chrome': "Chrome",
  'browser.edge': "Edge",
  'browser.firefox': "Firefox",
  'browser.other': "Andere",
  'browser.safari': "Safari",
  'browser.wechat': "WeChat",

  'common.cancel': "Abbrechen",
  'common.netError': "Netzwerkproblem – bitte versuchen Sie es gleich noch einmal",
  'common.pagePlaceholder': "Diese Seite wird in einer späteren Aufgabe gemäß Designdokument umgesetzt",
  'common.saved': "Gespeichert",
  'common.total': "{n} insgesamt",

  'device.0': "Unbekannt",
  'device.1': "Desktop",
  'device.2': "Telefon",
  'device.3': "Tablet",

  'display.direct_customer': "Direktkunde",
  'display.leave_contact': " (Kontakt: {contact})",
  'display.leave_prefix': "[Nachricht] ",
  'display.trial_plan': "Testphase",
  'display.visitor_seq': "Besucher #{seq}",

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

  'lang.label': "Sprache",

  'lock.pwdPh': "Passwort",
  'lock.sub': "Nach {n} Minuten Inaktivität gesperrt. Geben Sie Ihr Passwort ein, um zu entsperren.",
  'lock.title': "Arbeitsplatz gesperrt",
  'lock.unlock': "Entsperren",

  'nav.a.canned': "Meine Textbausteine",
  'nav.a.customers': "Kunden",
  'nav.a.deals': "Verkaufschancen",
  'nav.a.default': "Support-Arbeitsplatz",
  'nav.a.kb': "Wissensdatenbank",
  'nav.a.profile': "Meine Einstellungen",
  'nav.a.tickets': "Tickets",
  'nav.a.todos': "Meine Aufgaben",
  'nav.a.visitors': "Besucher",
  'nav.a.workspace': "Arbeitsplatz",
  'nav.brand.app': "ov-rix Arbeitsplatz",
  'nav.brand.appSub': "Agenten-Arbeitsplatz",
  'nav.collapse': "Einklappen",
  'nav.expand': "Ausklappen",
  'nav.g.crm': "Kundenpflege",
  'nav.g.reception': "Betreuung",
  'nav.g.tools': "Werkzeuge",
  'nav.logout': "Abmelden",
  'nav.noNotifications': "Keine Benachrichtigungen",
  'nav.notifications': "Benachrichtigungen",
  'nav.profile': "Einstellungen",
  'nav.readAll': "Alle als gelesen markieren",
  'nav.toMerchant': "Zur Verwaltung →",

  'notify.ticket.overdue': "Ticket #{no} ist überfällig – bitte bald bearbeiten",

  'sys.claim': "{agent} ist für Sie da",
  'sys.handoff.byButton': "Der Besucher hat einen Mitarbeiter angefordert",
  'sys.handoff.queued': " — jetzt in der Warteschlange",
  'sys.resolved': "Gespräch gelöst",
  'sys.transfer': "Das Gespräch wurde an {agent} übergeben",

  'top.busy': "Beschäftigt",
  'top.busyFull': "Beschäftigt (keine neuen Gespräche)",
  'top.convUnreadTitle': "Gespräche, die auf meine Antwort warten / in der Warteschlange",
  'top.currentAccount': "Aktuelles Konto",
  'top.offline': "Offline",
  'top.online': "Online",
  'top.todayTodosTitle': "Heutige Aufgaben (zum Anzeigen klicken)",

  'ws.newMsgTitle': "Neue Nachricht",
}

export default catalogue
