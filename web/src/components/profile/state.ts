// The profile page's state and its work, created afresh each time the page is
// opened (ProfileView provides it, the tabs take it with useProfile).
import { inject, provide, reactive, type InjectionKey } from 'vue'
import * as api from '@/api/account'
import { errorText } from '@/api/http'
import { setAlertPrefs } from '@/composables/alerts'
import { useCountdown, type Countdown } from '@/composables/countdown'
import { translate } from '@/i18n'
import { latestRead } from '@/kit/latest'
import { LS, lsSet } from '@/storage'
import { toast } from '@/ui/host'
import { isDesktop } from '@/shell'
import { useDesktopSettings, type DesktopSettings } from './desktop'
import { phoneVerified, phoneView, type PhoneView } from './rules'

export type ProfileTab = 'account' | 'prefs' | 'stats' | 'logins'

/** Seconds before another phone code may be requested. */
export const PHONE_CODE_SECONDS = 60
export const DEFAULT_WORK_LANG = 'zh-CN'

export interface ProfileState {
  tab: ProfileTab
  /** shared by the password change, the three two-factor actions and the preference save */
  busy: boolean
  /** GET /auth/me has succeeded: the fields hold the stored values, so they may be saved */
  loaded: boolean
  /** the read runs */
  loading: boolean
  /** errorText of the failed read ("" when none) */
  loadError: string
  user: api.CurrentUser | null
  pwd: { old: string; next: string; confirm: string; msg: string; ok: boolean }
  totp: { enrolment: { secret: string } | null; code: string; recoveryCodes: string[]; offPassword: string; error: string }
  prefs: {
    displayName: string
    phone: string
    phoneCode: string
    workLang: string
    soundOn: boolean
    desktopNotify: boolean
    msg: string
  }
  avatarPath: string
  uploading: boolean
  /** saved: the number as last loaded or saved; sending: a code request is on its way */
  phone: { saved: string; verified: boolean; codeSent: boolean; sending: boolean }
  stats: api.MyStats
  days: 7 | 30
  logins: api.LoginLogEntry[]
}

export interface Profile {
  state: ProfileState
  countdown: Countdown
  /** the desktop block's settings, read when the page is created (desktop shell only) */
  desktop: DesktopSettings | null
  phoneView(): PhoneView
  totpOn(): boolean
  avatarInitial(): string
  /** Reads the user (GET /auth/me); true when this read's answer was applied. */
  load(): Promise<boolean>
  setTab(t: ProfileTab): void
  changePassword(): Promise<void>
  startTotp(): Promise<void>
  confirmTotp(): Promise<void>
  disableTotp(): Promise<void>
  sendPhoneCode(): Promise<void>
  uploadAvatar(file: File): Promise<void>
  savePrefs(): Promise<void>
  setDays(d: 7 | 30): Promise<void>
  /** Reads (only the newest read's answer is shown); true when this read's answer was shown. */
  loadStats(): Promise<boolean>
  loadLogins(): Promise<boolean>
}

const KEY: InjectionKey<Profile> = Symbol('profile')

export function provideProfile(p: Profile): void {
  provide(KEY, p)
}

export function useProfile(): Profile {
  const p = inject(KEY)
  if (!p) throw new Error('useProfile outside the profile page')
  return p
}

const firstChar = (s: string | undefined): string => [...(s ?? '').trim()][0] ?? ''

export function createProfile(): Profile {
  const state = reactive<ProfileState>({
    tab: 'account',
    busy: false,
    loaded: false,
    loading: false,
    loadError: '',
    user: null,
    pwd: { old: '', next: '', confirm: '', msg: '', ok: false },
    totp: { enrolment: null, code: '', recoveryCodes: [], offPassword: '', error: '' },
    prefs: {
      displayName: '',
      phone: '',
      phoneCode: '',
      workLang: DEFAULT_WORK_LANG,
      soundOn: true,
      desktopNotify: false,
      msg: '',
    },
    avatarPath: '',
    uploading: false,
    phone: { saved: '', verified: true, codeSent: false, sending: false },
    stats: { handled: 0, resolved: 0, csat_good: 0, csat_total: 0 },
    days: 7,
    logins: [],
  })
  const desktop = isDesktop ? useDesktopSettings() : null
  const countdown = useCountdown()
  // Only the answer of the latest request of each list is applied.

  function takePhone(me: api.CurrentUser): void {
    const phone = typeof me.phone === 'string' ? me.phone : ''
    state.prefs.phone = phone
    state.phone.saved = phone
    state.phone.verified = phoneVerified(me.phone_verified)
  }

  /**
   * Reads the user. Until a read succeeded the preferences cannot be saved
   * (empty fields would replace the stored name and phone) and two-factor
   * cannot be started; a failure shows its error with a reload.
   */
  const load = latestRead(
    () => {
      state.loading = true
      return api.getMe()
    },
    (me) => {
      state.loading = false
      takeUser(me)
      state.loaded = true
      state.loadError = ''
    },
    (e) => {
      state.loading = false
      state.loadError = errorText(e)
    },
  )

  function takeUser(me: api.CurrentUser): void {
    state.user = me
    state.prefs.workLang = me.work_lang || DEFAULT_WORK_LANG
    lsSet(LS.workLang, state.prefs.workLang)
    state.prefs.displayName = typeof me.display_name === 'string' ? me.display_name : ''
    state.avatarPath = typeof me.avatar_path === 'string' ? me.avatar_path : ''
    takePhone(me)
    state.prefs.soundOn = me.sound_on === true
    state.prefs.desktopNotify = me.desktop_notify === true
  }

  function setTab(t: ProfileTab): void {
    const changed = state.tab !== t
    state.tab = t
    if (t === 'stats' && changed) void loadStats()
    if (t === 'logins') void loadLogins()
  }

  async function changePassword(): Promise<void> {
    if (state.busy) return
    const pwd = state.pwd
    pwd.msg = ''
    if (pwd.next !== pwd.confirm) {
      pwd.msg = translate('pwd.mismatch')
      pwd.ok = false
      return
    }
    state.busy = true
    try {
      const token = await api.changePassword(pwd.old, pwd.next)
      if (token) lsSet(LS.token, token)
      pwd.msg = translate('pf.pwdChanged')
      pwd.ok = true
      pwd.old = pwd.next = pwd.confirm = ''
    } catch (e) {
      pwd.msg = errorText(e)
      pwd.ok = false
    } finally {
      state.busy = false
    }
  }

  async function startTotp(): Promise<void> {
    if (state.busy || !state.loaded) return
    state.busy = true
    state.totp.error = ''
    try {
      state.totp.enrolment = await api.startTotp()
      state.totp.code = ''
    } catch (e) {
      state.totp.error = errorText(e)
    } finally {
      state.busy = false
    }
  }

  async function confirmTotp(): Promise<void> {
    if (state.busy) return
    state.busy = true
    state.totp.error = ''
    try {
      state.totp.recoveryCodes = await api.confirmTotp(state.totp.code.trim())
      state.totp.enrolment = null
      state.totp.code = ''
      state.user = { ...(state.user ?? {}), totp_enabled: true }
    } catch (e) {
      state.totp.error = errorText(e)
    } finally {
      state.busy = false
    }
  }

  async function disableTotp(): Promise<void> {
    if (state.busy) return
    state.busy = true
    try {
      await api.disableTotp(state.totp.offPassword)
      state.user = { ...(state.user ?? {}), totp_enabled: false }
      state.totp.offPassword = ''
      state.totp.recoveryCodes = []
    } catch (e) {
      toast(errorText(e), 'error')
    } finally {
      state.busy = false
    }
  }

  async function sendPhoneCode(): Promise<void> {
    if (countdown.left.value > 0 || state.phone.sending) return
    state.phone.sending = true
    try {
      await api.sendPhoneCode(state.prefs.phone.trim())
    } catch (e) {
      toast(errorText(e), 'error')
      return
    } finally {
      state.phone.sending = false
    }
    toast(translate('au2.codeSent'), 'success')
    state.phone.codeSent = true
    countdown.start(PHONE_CODE_SECONDS)
  }

  async function uploadAvatar(file: File): Promise<void> {
    if (state.uploading) return
    state.uploading = true
    try {
      const path = await api.uploadAvatar(file, file.name || 'avatar')
      state.avatarPath = path
      toast(translate('pf.avatarSaved'), 'success')
    } catch (e) {
      toast(errorText(e), 'error')
    } finally {
      state.uploading = false
    }
  }

  async function savePrefs(): Promise<void> {
    if (state.busy || !state.loaded) return
    const p = state.prefs
    state.busy = true
    p.msg = ''
    try {
      await api.saveProfile({
        display_name: p.displayName,
        sound_on: p.soundOn,
        desktop_notify: p.desktopNotify,
        phone: p.phone,
        phone_code: p.phoneCode,
      })
      await api.saveWorkLang(p.workLang)
    } catch (e) {
      p.msg = errorText(e)
      state.busy = false
      return
    }
    lsSet(LS.workLang, p.workLang)
    setAlertPrefs({ soundOn: p.soundOn, desktopNotify: p.desktopNotify })
    // Whether the number is verified is the server's word, never assumed from
    // the save: read it back. Without an answer a new number counts as unverified.
    const typed = p.phone.trim()
    try {
      takePhone(await api.getMe())
    } catch {
      state.phone.verified = typed === state.phone.saved && state.phone.verified
      state.phone.saved = typed
      p.phone = typed
    }
    state.phone.codeSent = false
    p.phoneCode = ''
    p.msg = translate('pf.prefsSaved')
    state.busy = false
  }

  /** A failed read keeps the previous numbers. */
  const loadStats = latestRead(
    () => api.getMyStats(state.days),
    (s) => (state.stats = s),
  )

  async function setDays(d: 7 | 30): Promise<void> {
    state.days = d
    await loadStats()
  }

  const loadLogins = latestRead(
    () => api.getLoginLogs(),
    (items) => (state.logins = items),
    () => (state.logins = []),
  )

  return {
    state,
    countdown,
    desktop,
    phoneView: () =>
      phoneView({
        field: state.prefs.phone,
        saved: state.phone.saved,
        verified: state.phone.verified,
        codeSent: state.phone.codeSent,
      }),
    totpOn: () => state.user?.totp_enabled === true,
    avatarInitial: () => firstChar(state.prefs.displayName) || firstChar(state.user?.name) || 'U',
    load,
    setTab,
    changePassword,
    startTotp,
    confirmTotp,
    disableTotp,
    sendPhoneCode,
    uploadAvatar,
    savePrefs,
    setDays,
    loadStats,
    loadLogins,
  }
}
