// Spanish texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix Atención en vivo",

  'au2.badPhone': "Introduce un número de teléfono válido",
  'au2.codeSent': "Código enviado",
  'au2.needAccountPwd': "Introduce tu cuenta y tu contraseña",
  'au2.needCode': "Introduce el código de verificación",

  'auth.account': "Cuenta",
  'auth.accountPh': "Correo o nombre de usuario",
  'auth.forgot': "¿Olvidaste tu contraseña?",
  'auth.getCode': "Obtener código",
  'auth.incompleteAnswer': "El servidor pidió la verificación en dos pasos, pero su respuesta llegó incompleta. Inténtalo de nuevo o contacta con tu administrador.",
  'auth.loginSub': "Acceso para agentes y administradores",
  'auth.loginTitle': "ov-rix Atención en vivo",
  'auth.noAccount': "¿No tienes cuenta?",
  'auth.otherEnds': "Otros portales:",
  'auth.password': "Contraseña",
  'auth.passwordPh': "Introduce tu contraseña",
  'auth.phone': "Teléfono",
  'auth.phonePh': "Introduce el teléfono vinculado a tu cuenta",
  'auth.platform': "Consola de la plataforma",
  'auth.portal': "Portal de distribuidores",
  'auth.register': "Regístrate",
  'auth.resendIn': "Reenviar en {n} s",
  'auth.signIn': "Iniciar sesión",
  'auth.smsCode': "Código de verificación",
  'auth.smsCodePh': "Código SMS",
  'auth.tab.password': "Contraseña",
  'auth.tab.sms': "Código SMS",

  'common.cancel': "Cancelar",
  'common.netError': "Problema de red: inténtalo de nuevo en unos instantes",
  'common.pagePlaceholder': "Esta página se implementará en una tarea posterior, según el documento de diseño",
  'common.saved': "Guardado",
  'common.total': "{n} en total",

  'dlg.confirmTitle': "Confirmar",
  'dlg.ok': "Aceptar",
  'dlg.promptTitle': "Introduce un valor",

  'dsk.addrHelp': "Usa la misma dirección con la que abres el sistema en el navegador, por ejemplo {url}",
  'dsk.addrRequired': "Introduce la dirección del sistema",
  'dsk.checking': "Conectando…",
  'dsk.connect': "Conectar",
  'dsk.connectFailed': "No se puede acceder a esta dirección. Revisa la URL y tu red, o contacta con tu administrador.",
  'dsk.later': "Más tarde",
  'dsk.offline': "Sin conexión. Esperando a que vuelva la red…",
  'dsk.restartNow': "Reiniciar ahora",
  'dsk.serverAddr': "Dirección del sistema",
  'dsk.setupFoot': "Solo tienes que hacerlo una vez. Los instaladores oficiales ya vienen configurados.",
  'dsk.setupSub': "Introduce la dirección del servicio de atención de tu empresa (te la facilita tu administrador)",
  'dsk.setupTitle': "Conéctate a tu servicio de atención",
  'dsk.upToDate': "Ya tienes la versión más reciente",
  'dsk.updateForced': "Esta versión ya no tiene soporte. Debes actualizar para seguir usándola.",
  'dsk.updateReady': "La versión {v} se ha descargado en segundo plano. Reinicia para aplicarla.",
  'dsk.updateTitle': "Actualización disponible",
}

export default catalogue
