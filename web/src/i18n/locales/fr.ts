// French texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix Support en direct",

  'browser.chrome': "Chrome",
  'browser.edge': "Edge",
  'browser.firefox': "Firefox",
  'browser.other': "Autre",
  'browser.safari': "Safari",
  'browser.wechat': "WeChat",

  'common.cancel': "Annuler",
  'common.netError': "Problème de réseau — veuillez réessayer dans un instant",
  'common.pagePlaceholder': "Cette page sera réalisée dans une tâche ultérieure, conformément au document de conception",
  'common.saved': "Enregistré",
  'common.total': "{n} au total",

  'device.0': "Inconnu",
  'device.1': "Ordinateur",
  'device.2': "Téléphone",
  'device.3': "Tablette",

  'display.direct_customer': "Client direct",
  'display.leave_contact': " (contact : {contact})",
  'display.leave_prefix': "[Message laissé] ",
  'display.trial_plan': "Essai",
  'display.visitor_seq': "Visiteur #{seq}",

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

  'lang.label': "Langue",

  'lock.pwdPh': "Mot de passe",
  'lock.sub': "Verrouillé après {n} minutes d'inactivité. Saisissez votre mot de passe pour déverrouiller.",
  'lock.title': "Espace de travail verrouillé",
  'lock.unlock': "Déverrouiller",

  'nav.a.canned': "Mes réponses",
  'nav.a.customers': "Clients",
  'nav.a.deals': "Opportunités",
  'nav.a.default': "Espace de support",
  'nav.a.kb': "Base de connaissances",
  'nav.a.profile': "Mes paramètres",
  'nav.a.tickets': "Tickets",
  'nav.a.todos': "Mes tâches",
  'nav.a.visitors': "Visiteurs",
  'nav.a.workspace': "Espace de travail",
  'nav.brand.app': "Espace ov-rix",
  'nav.brand.appSub': "Espace agent",
  'nav.collapse': "Réduire",
  'nav.expand': "Développer",
  'nav.g.crm': "Relation client",
  'nav.g.reception': "Accueil",
  'nav.g.tools': "Outils",
  'nav.logout': "Se déconnecter",
  'nav.noNotifications': "Aucune notification",
  'nav.notifications': "Notifications",
  'nav.profile': "Préférences",
  'nav.readAll': "Tout marquer comme lu",
  'nav.toMerchant': "Aller à l'administration →",

  'notify.ticket.overdue': "Le ticket #{no} est en retard — merci de le traiter rapidement",

  'sys.claim': "{agent} est là pour vous aider",
  'sys.handoff.byButton': "Le visiteur a demandé à parler à un conseiller",
  'sys.handoff.queued': " — en file d'attente",
  'sys.resolved': "Conversation résolue",
  'sys.transfer': "La conversation a été transférée à {agent}",

  'top.busy': "Occupé",
  'top.busyFull': "Occupé (pas de nouvelles conversations)",
  'top.convUnreadTitle': "Conversations en attente de ma réponse / en file d'attente",
  'top.currentAccount': "Compte actuel",
  'top.offline': "Hors ligne",
  'top.online': "En ligne",
  'top.todayTodosTitle': "Tâches du jour (cliquer pour voir)",

  'ws.newMsgTitle': "Nouveau message",
}

export default catalogue
