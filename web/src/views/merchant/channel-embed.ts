// The embed code of a chat widget, as the channel list and a channel's page
// show it: built on the tenant's public address, read once when the page
// starts (a failed read keeps the fallback address), and copied with a toast
// that tells whether the copy worked.
import { computed, onMounted, ref } from 'vue'
import { getTenantSettings } from '@/api/admin'
import { embedSnippet, widgetBase } from '@/api/channels'
import { translate } from '@/i18n'
import { copyText } from '@/shell'
import { toast } from '@/ui/host'

/** Copies `text`; a success or error toast (catalogue keys) tells how it went. */
export async function copyWithToast(text: string, okKey = 'common.copied', failKey = 'common.copyFailed'): Promise<void> {
  if (await copyText(text)) toast(translate(okKey), 'success')
  else toast(translate(failKey), 'error')
}

/** The embed code of the widget `widgetKey()` names ("" while it names none), and its copy. */
export function useEmbedCode(widgetKey: () => string | null) {
  const publicUrl = ref('')
  onMounted(() => {
    getTenantSettings()
      .then((s) => {
        publicUrl.value = typeof s.public_url === 'string' ? s.public_url : ''
      })
      .catch(() => {
        /* the fallback address stays */
      })
  })
  const snippet = computed(() => {
    const key = widgetKey()
    return key === null ? '' : embedSnippet(widgetBase(publicUrl.value), key)
  })
  return { snippet, copy: () => copyWithToast(snippet.value) }
}
