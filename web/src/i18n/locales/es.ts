// Spanish texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix Atención en vivo",

  'browser.chrome': "Chrome",
  'browser.edge': "Edge",
  'browser.firefox': "Firefox",
  'browser.other': "Otro",
  'browser.safari': "Safari",
  'browser.wechat': "WeChat",

  'common.cancel': "Cancelar",
  'common.netError': "Problema de red: inténtalo de nuevo en unos instantes",
  'common.pagePlaceholder': "Esta página se implementará en una tarea posterior, según el documento de diseño",
  'common.saved': "Guardado",
  'common.total': "{n} en total",

  'device.0': "Desconocido",
  'device.1': "Escritorio",
  'device.2': "Teléfono",
  'device.3': "Tableta",

  'display.direct_customer': "Cliente directo",
  'display.leave_contact': " (contacto: {contact})",
  'display.leave_prefix': "[Mensaje] ",
  'display.trial_plan': "Prueba",
  'display.visitor_seq': "Visitante #{seq}",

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

  'lang.label': "Idioma",

  'lock.pwdPh': "Contraseña",
  'lock.sub': "Bloqueado tras {n} minutos de inactividad. Introduce tu contraseña para desbloquear.",
  'lock.title': "Espacio de trabajo bloqueado",
  'lock.unlock': "Desbloquear",

  'nav.a.canned': "Mis respuestas",
  'nav.a.customers': "Clientes",
  'nav.a.deals': "Oportunidades",
  'nav.a.default': "Espacio de soporte",
  'nav.a.kb': "Base de conocimiento",
  'nav.a.profile': "Mi configuración",
  'nav.a.tickets': "Tickets",
  'nav.a.todos': "Mis tareas",
  'nav.a.visitors': "Visitantes",
  'nav.a.workspace': "Espacio de trabajo",
  'nav.brand.app': "Espacio ov-rix",
  'nav.brand.appSub': "Espacio del agente",
  'nav.collapse': "Contraer",
  'nav.expand': "Expandir",
  'nav.g.crm': "Gestión de clientes",
  'nav.g.reception': "Atención",
  'nav.g.tools': "Herramientas",
  'nav.logout': "Cerrar sesión",
  'nav.noNotifications': "No hay notificaciones",
  'nav.notifications': "Notificaciones",
  'nav.profile': "Preferencias",
  'nav.readAll': "Marcar todo como leído",
  'nav.toMerchant': "Ir a la administración →",

  'notify.ticket.overdue': "El ticket #{no} está vencido — atiéndelo pronto",

  'sys.claim': "{agent} está aquí para ayudarte",
  'sys.handoff.byButton': "El visitante pidió hablar con un agente",
  'sys.handoff.queued': " — ahora en la cola",
  'sys.resolved': "Conversación resuelta",
  'sys.transfer': "La conversación se transfirió a {agent}",

  'top.busy': "Ocupado",
  'top.busyFull': "Ocupado (sin conversaciones nuevas)",
  'top.convUnreadTitle': "Conversaciones pendientes de mi respuesta / en cola para asignar",
  'top.currentAccount': "Cuenta actual",
  'top.offline': "Desconectado",
  'top.online': "En línea",
  'top.todayTodosTitle': "Tareas de hoy (haz clic para verlas)",

  'ws.newMsgTitle': "Nuevo mensaje",
}

export default catalogue
