// Settings pages that start from defaults: the page edits a copy of the
// stored document merged over its defaults, and may save only after a read
// succeeded. A failed read keeps the error to show and saving disabled, so
// defaults never overwrite the tenant's (or the platform's) real settings.
// A read that holds no record is a failed read too: the read function
// answers a record (the API module checks that the answer is its document,
// `readRecord`), and anything else fails here like a 500.
import { computed, reactive, ref, type ComputedRef, type Ref } from 'vue'
import { errorText } from '@/api/http'
import { useAction } from './action'
import { isRecord, UnreadableAnswer } from './answer'

type Obj = Record<string, unknown>

/**
 * `stored` over `defaults`, member by member: nested objects merge the same
 * way; arrays and plain values of `stored` replace the default; members the
 * defaults do not name are kept, so a save sends back what the page does not show.
 * A stored null or undefined keeps the default.
 */
export function mergeOverDefaults<T extends Obj>(defaults: T, stored: unknown): T {
  const out: Obj = structuredClone(defaults)
  if (!isRecord(stored)) return out as T
  for (const [k, v] of Object.entries(stored)) {
    if (v === null || v === undefined) continue
    const d = out[k]
    out[k] = isRecord(d) && isRecord(v) ? mergeOverDefaults(d, v) : structuredClone(v)
  }
  return out as T
}

const same = (a: unknown, b: unknown): boolean => a === b || JSON.stringify(a) === JSON.stringify(b)

/**
 * A save's answer laid over a copy that stayed editable while the save ran:
 * the answer, except the members of `now` that differ from `start` (the copy
 * when the save began) — what was typed meanwhile stays.
 */
export function keepEdits<T extends object>(answer: T, start: object, now: object): T {
  const out = { ...answer } as Obj
  const was = start as Obj
  for (const [k, v] of Object.entries(now)) if (!same(v, was[k])) out[k] = v
  return out as T
}

export interface SettingsDoc<T extends Obj> {
  /** the page's copy (defaults until a read succeeded) */
  doc: T
  loading: Ref<boolean>
  /** a read has succeeded: saving is allowed */
  loaded: Ref<boolean>
  /** errorText of the last failed read ("" when none) */
  loadError: Ref<string>
  canSave: ComputedRef<boolean>
  /** Reads and merges; true on success. A read that answers no record fails. */
  load(): Promise<boolean>
  /** Replaces the copy with `stored` merged over the defaults (e.g. from a save's answer). */
  apply(stored: unknown): void
}

export function useSettingsDoc<T extends Obj>(defaults: () => T, read: () => Promise<unknown>): SettingsDoc<T> {
  const doc = reactive(defaults()) as T
  const loading = ref(false)
  const loaded = ref(false)
  const loadError = ref('')
  let seq = 0

  function apply(stored: unknown) {
    const merged = mergeOverDefaults(defaults(), stored)
    for (const k of Object.keys(doc)) if (!(k in merged)) delete (doc as Obj)[k]
    Object.assign(doc, merged)
  }

  return {
    doc,
    loading,
    loaded,
    loadError,
    canSave: computed(() => loaded.value && !loading.value),
    apply,
    async load() {
      const mine = ++seq
      loading.value = true
      try {
        const stored = await read()
        if (mine !== seq) return false
        if (!isRecord(stored)) throw new UnreadableAnswer('settings')
        apply(stored)
        loaded.value = true
        loadError.value = ''
        return true
      } catch (e) {
        if (mine !== seq) return false
        loadError.value = errorText(e)
        return false
      } finally {
        if (mine === seq) loading.value = false
      }
    },
  }
}

export interface SettingsSave {
  /** a read succeeded and no save is on its way */
  canSave: ComputedRef<boolean>
  busy: Ref<boolean>
  /** Runs `task` when `canSave` (else false at once): the error toast, or common.saved after success. */
  save(task: () => Promise<unknown>): Promise<boolean>
}

/** Saving a settings document: only after its read succeeded, one save at a time. */
export function useSettingsSave(settings: Pick<SettingsDoc<Obj>, 'canSave'>): SettingsSave {
  const action = useAction()
  const canSave = computed(() => settings.canSave.value && !action.busy.value)
  return {
    canSave,
    busy: action.busy,
    save: (task) => (canSave.value ? action.run(task, { success: true }) : Promise.resolve(false)),
  }
}
