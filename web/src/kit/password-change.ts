// A password change form: the old password, the new one and its repetition.
// Submitting checks that the two new entries match (pwd.mismatch), then runs
// the page's change with the old and the new password, one at a time; a
// failure leaves its errorText in `error` and keeps what was typed. The server
// judges the new password itself.
import { ref } from 'vue'
import { errorText } from '@/api/http'
import { translate } from '@/i18n'

export function usePasswordChange(change: (oldPassword: string, newPassword: string) => Promise<unknown>) {
  const oldPassword = ref('')
  const newPassword = ref('')
  const confirm = ref('')
  /** why the last submit failed ("" when it did not) */
  const error = ref('')
  const busy = ref(false)

  /** True when the change went through. */
  async function submit(): Promise<boolean> {
    if (busy.value) return false
    error.value = ''
    if (newPassword.value !== confirm.value) {
      error.value = translate('pwd.mismatch')
      return false
    }
    busy.value = true
    try {
      await change(oldPassword.value, newPassword.value)
      return true
    } catch (e) {
      error.value = errorText(e)
      return false
    } finally {
      busy.value = false
    }
  }

  return { oldPassword, newPassword, confirm, error, busy, submit }
}
