// What the three catalogue pages (plans, credit packs, SMS packs) share: the
// list (a failed load keeps the rows shown), listing or unlisting a row,
// deleting one after a danger confirmation, the price editor's target, and
// turning the editor's price entry into the record to send.
import { ref, type Ref } from 'vue'
import { errorText } from '@/api/http'
import {
  deleteCatalogueItem,
  itemPath,
  listCatalogue,
  priceToCents,
  saveCatalogueItem,
  type CatalogueKind,
} from '@/api/platform-commerce'
import { translate } from '@/i18n'
import { useAction } from '@/kit/action'
import { confirmDialog } from '@/ui/host'

export interface CatalogueRow {
  id: number
  name: string
  enabled?: boolean
}

export function useCatalogue<T extends CatalogueRow>(kind: CatalogueKind) {
  const rows = ref([]) as Ref<T[]>
  const loaded = ref(false)
  const loadError = ref('')
  const acting = useAction()
  const prices = ref<{ endpoint: string; name: string } | null>(null)
  let seq = 0

  async function load(): Promise<void> {
    const mine = ++seq
    try {
      const list = await listCatalogue<T>(kind)
      if (mine !== seq) return
      rows.value = list
      loaded.value = true
      loadError.value = ''
    } catch (e) {
      if (mine === seq) loadError.value = errorText(e)
    }
  }

  /** Lists or unlists: the whole row with `enabled` flipped. */
  async function toggle(row: T): Promise<void> {
    await acting.run(async () => {
      await saveCatalogueItem(kind, { ...row, enabled: !(row.enabled !== false) })
      await load()
    })
  }

  async function remove(row: T, confirmKey: string): Promise<void> {
    if (acting.busy.value) return
    if (!(await confirmDialog(translate(confirmKey, { name: row.name }), { danger: true }))) return
    await acting.run(async () => {
      await deleteCatalogueItem(kind, row.id)
      await load()
    })
  }

  function openPrices(row: T): void {
    prices.value = { endpoint: itemPath(kind, row.id), name: row.name }
  }

  return { rows, loaded, loadError, acting, prices, load, toggle, remove, openPrices }
}

/**
 * The record an editor sends: its fields with `price` (the entry in whole
 * units) turned into `price_cents`; null when the entry is no amount.
 */
export function withCents<F extends { price: string | number }>(form: F): (Omit<F, 'price'> & { price_cents: number }) | null {
  const { price, ...rest } = form
  const cents = priceToCents(price)
  return cents === null ? null : { ...rest, price_cents: cents }
}

/** Number fields of an editor as numbers (an empty field as 0), the rest unchanged. */
export function numbersOf<F extends object>(form: F, keys: readonly (keyof F)[]): F {
  const out = { ...form }
  for (const k of keys) {
    const v = out[k] as unknown
    ;(out as Record<keyof F, unknown>)[k] = v === '' || v === null || v === undefined ? 0 : Number(v)
  }
  return out
}
