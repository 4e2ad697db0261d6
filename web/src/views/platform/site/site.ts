// What the website editor's tabs share: a settings member edited over its
// defaults (saving stays off until a read succeeded, so the defaults never
// overwrite the live site) and a list of content blocks of one kind in the
// chosen language, with its editor. Both are made in a tab's setup and clean
// up after themselves when the tab is left.
import { onBeforeUnmount, ref } from 'vue'
import { errorText } from '@/api/http'
import {
  BASE_LANG,
  blankBlock,
  blockBody,
  blockToForm,
  createContent,
  deleteContent,
  listContents,
  nextSort,
  readSiteMember,
  saveSiteMember,
  siteDefaults,
  updateContent,
  type BlockForm,
  type ContentKind,
  type SiteContent,
  type SiteMember,
  type SiteMembers,
} from '@/api/site'
import { translate } from '@/i18n'
import { useKeyedAction } from '@/kit/action'
import { useFormDialog } from '@/kit/form'
import { useList } from '@/kit/list'
import { useSettingsDoc } from '@/kit/settings'
import { confirmDialog } from '@/ui/host'

/** How long "saved" stands beside a save button. */
export const SAVED_MS = 3000

/** One settings member of the site: its form, the read, and a save that sends only this member. */
export function useSiteMember<K extends SiteMember>(member: K) {
  const settings = useSettingsDoc(() => siteDefaults()[member] as SiteMembers[K], () => readSiteMember(member))
  const saving = ref(false)
  /** errorText of the last failed save ("" when none) */
  const saveError = ref('')
  /** true for a while after a successful save */
  const saved = ref(false)
  let timer: ReturnType<typeof setTimeout> | undefined

  /** Saves the member whole; true when the server took it. Never before a read succeeded. */
  async function save(): Promise<boolean> {
    if (!settings.canSave.value || saving.value) return false
    saving.value = true
    saveError.value = ''
    try {
      // a plain copy of the form (the settings are JSON)
      await saveSiteMember(member, JSON.parse(JSON.stringify(settings.doc)) as SiteMembers[K])
    } catch (e) {
      saveError.value = errorText(e)
      return false
    } finally {
      saving.value = false
    }
    saved.value = true
    clearTimeout(timer)
    timer = setTimeout(() => (saved.value = false), SAVED_MS)
    return true
  }

  onBeforeUnmount(() => clearTimeout(timer))

  return { ...settings, saving, saveError, saved, save }
}

export type SiteMemberForm = ReturnType<typeof useSiteMember<SiteMember>>

/** The blocks of one kind in the chosen language, and the block editor. */
export function useBlocks(kind: ContentKind) {
  const lang = ref<string>(BASE_LANG)
  const list = useList<SiteContent>({
    fetch: async () => {
      const items = await listContents(kind, lang.value)
      return { items, total: items.length }
    },
  })
  // answers still on their way when the tab is left change nothing
  onBeforeUnmount(list.cancel)
  const editor = useFormDialog<BlockForm>(() => blankBlock(1))
  /** the title the block had when its editor opened ("" for a new block) */
  const editingTitle = ref('')
  // A new block belongs to the language whose list it was added from.
  let newLang = BASE_LANG

  function chooseLang(code: string) {
    lang.value = code
    return list.reset()
  }

  function openNew() {
    newLang = lang.value
    editingTitle.value = ''
    editor.open(blankBlock(nextSort(list.state.rows)))
  }

  function openEdit(row: SiteContent) {
    editingTitle.value = row.title ?? ''
    editor.open(blockToForm(row))
  }

  /** Saves the block in the editor; `problem` is a page-side check (a catalogue key, "" when fine). */
  async function save(problem = ''): Promise<boolean> {
    if (editor.busy.value) return false
    if (problem) {
      editor.error.value = translate(problem)
      return false
    }
    const form = editor.form as BlockForm
    const body = blockBody(kind, form)
    const id = form.id
    return editor.submit(() => (id ? updateContent(id, body) : createContent(body, newLang)), { inline: true, refresh: list.load })
  }

  const removing = useKeyedAction()

  async function remove(row: SiteContent, confirmKey: string): Promise<void> {
    if (removing.busy(row.id)) return
    if (!(await confirmDialog(translate(confirmKey, { title: row.title ?? '' }), { danger: true }))) return
    const done = await removing.run(row.id, () => deleteContent(row.id))
    if (!done) return
    if (editor.visible.value && (editor.form as BlockForm).id === row.id) editor.close()
    await list.load()
  }

  return { lang, list, editor, editingTitle, chooseLang, openNew, openEdit, save, remove, removing }
}

export type Blocks = ReturnType<typeof useBlocks>
