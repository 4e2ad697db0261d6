// French texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix Support en direct",

  'au2.badPhone': "Saisissez un numéro de téléphone valide",
  'au2.codeSent': "Code envoyé",
  'au2.needAccountPwd': "Saisissez votre compte et votre mot de passe",
  'au2.needCode': "Saisissez le code de vérification",

  'auth.account': "Compte",
  'auth.accountPh': "E-mail ou nom d'utilisateur",
  'auth.forgot': "Mot de passe oublié\u00a0?",
  'auth.getCode': "Obtenir le code",
  'auth.incompleteAnswer': "Le serveur a demandé la validation en deux étapes, mais sa réponse est incomplète. Réessayez ou contactez votre administrateur.",
  'auth.loginSub': "Connexion des agents et des administrateurs",
  'auth.loginTitle': "ov-rix Support en direct",
  'auth.noAccount': "Pas encore de compte\u00a0?",
  'auth.otherEnds': "Autres portails\u00a0:",
  'auth.password': "Mot de passe",
  'auth.passwordPh': "Saisissez votre mot de passe",
  'auth.phone': "Téléphone",
  'auth.phonePh': "Saisissez le numéro associé à votre compte",
  'auth.platform': "Console de la plateforme",
  'auth.portal': "Portail revendeurs",
  'auth.register': "Créer un compte",
  'auth.resendIn': "Renvoyer dans {n}\u00a0s",
  'auth.signIn': "Se connecter",
  'auth.smsCode': "Code de vérification",
  'auth.smsCodePh': "Code SMS",
  'auth.tab.password': "Mot de passe",
  'auth.tab.sms': "Code SMS",

  'common.cancel': "Annuler",
  'common.netError': "Problème de réseau — veuillez réessayer dans un instant",
  'common.pagePlaceholder': "Cette page sera réalisée dans une tâche ultérieure, conformément au document de conception",
  'common.saved': "Enregistré",
  'common.total': "{n} au total",

  'dlg.confirmTitle': "Confirmation",
  'dlg.ok': "OK",
  'dlg.promptTitle': "Saisissez une valeur",

  'dsk.addrHelp': "Utilisez l'adresse qui ouvre le système dans votre navigateur, par exemple {url}",
  'dsk.addrRequired': "Veuillez saisir l'adresse du système",
  'dsk.checking': "Connexion…",
  'dsk.connect': "Se connecter",
  'dsk.connectFailed': "Impossible de joindre cette adresse. Vérifiez l'URL et votre réseau, ou contactez votre administrateur.",
  'dsk.later': "Plus tard",
  'dsk.offline': "Vous êtes hors ligne. En attente du retour du réseau…",
  'dsk.restartNow': "Redémarrer maintenant",
  'dsk.serverAddr': "Adresse du système",
  'dsk.setupFoot': "Vous n'aurez à le faire qu'une fois. Les installateurs officiels sont déjà configurés.",
  'dsk.setupSub': "Saisissez l'adresse du service d'assistance de votre entreprise (fournie par votre administrateur)",
  'dsk.setupTitle': "Connexion à votre service d'assistance",
  'dsk.upToDate': "Vous utilisez la dernière version",
  'dsk.updateForced': "Cette version n'est plus prise en charge. Vous devez la mettre à jour pour continuer.",
  'dsk.updateReady': "La version {v} a été téléchargée en arrière-plan. Redémarrez pour l'appliquer.",
  'dsk.updateTitle': "Mise à jour disponible",
}

export default catalogue
