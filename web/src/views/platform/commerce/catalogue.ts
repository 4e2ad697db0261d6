// What the three catalogue pages (plans, credit packs, SMS packs) share: the
// list and its read (a failed load keeps the rows shown, under its error with
// a reload: the kit's KeptRowsError, or EmptyRow when there are none),
// listing or unlisting a row, deleting one after a danger confirmation, the
// price editor's target, and the item editor (its price entry turned into the
// record to send).
import { ref, type Ref } from 'vue'
import {
  centsToPrice,
  deleteCatalogueItem,
  itemPath,
  listCatalogue,
  priceToCents,
  saveCatalogueItem,
  type CatalogueKind,
} from '@/api/platform-commerce'
import { translate } from '@/i18n'
import { useAction } from '@/kit/action'
import { useFormDialog } from '@/kit/form'
import { usePageRead } from '@/kit/latest'
import { confirmDialog } from '@/ui/host'

export interface CatalogueRow {
  id: number
  name: string
  enabled?: boolean
}

export function useCatalogue<T extends CatalogueRow>(kind: CatalogueKind) {
  const rows = ref([]) as Ref<T[]>
  const acting = useAction()
  const prices = ref<{ endpoint: string; name: string } | null>(null)

  const read = usePageRead(
    () => listCatalogue<T>(kind),
    (list) => (rows.value = list),
  )
  const load = () => read.load()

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
      // gone on the server: never kept on screen by a reload that fails
      rows.value = rows.value.filter((r) => r.id !== row.id)
      await load()
    })
  }

  function openPrices(row: T): void {
    prices.value = { endpoint: itemPath(kind, row.id), name: row.name }
  }

  return { kind, rows, read, loaded: read.loaded, acting, prices, load, toggle, remove, openPrices }
}

export type Catalogue<T extends CatalogueRow> = ReturnType<typeof useCatalogue<T>>

/** An item as its editor holds it: the price as the entry in whole units. */
export type CatalogueForm<T extends CatalogueRow & { price_cents: number }> = Omit<T, 'id' | 'price_cents'> & {
  id?: number
  price: string | number
}

/**
 * The item editor of a catalogue page. `blank` is a new item, `numbers` the
 * number fields (sent as numbers, an empty one as 0). A price entry that is no
 * amount is refused with pk.badPrice: in the dialog (`inline`) or as a toast.
 * A successful save closes the dialog and reloads the list.
 */
export function useCatalogueEditor<T extends CatalogueRow & { price_cents: number }>(
  cat: { kind: CatalogueKind; rows: Ref<T[]>; load: () => Promise<unknown> },
  blank: () => Omit<T, 'id'>,
  numbers: readonly (keyof CatalogueForm<T>)[],
  inline: boolean,
) {
  type Form = CatalogueForm<T>
  const toForm = ({ price_cents, ...rest }: Omit<T, 'id'> & { id?: number }) => ({ ...rest, price: centsToPrice(price_cents) }) as unknown as Form
  const editor = useFormDialog<Form>(() => toForm(blank()))

  function edit(row?: T) {
    if (!row) editor.open()
    else editor.open(toForm(row))
  }

  async function save() {
    const body = withCents(numbersOf({ ...(editor.form as Form) }, numbers))
    await editor.submit(
      async () => {
        if (!body) {
          if (!inline) throw new Error(translate('pk.badPrice'))
          editor.error.value = translate('pk.badPrice')
          return false
        }
        await saveCatalogueItem(cat.kind, body)
      },
      { inline, refresh: cat.load },
    )
  }

  return { editor, edit, save }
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

/** One field of an item editor (CatalogueEditor). */
export interface EditorField {
  /** the form member */
  key: string
  /** the input's id (a test hook) */
  id: string
  /** catalogue key of the label */
  label: string
  /** marked as required */
  req?: boolean
  /** a text input (dir auto); else a number input with `min` and `step` */
  text?: boolean
  /** a checkbox */
  check?: boolean
  min?: string
  step?: string
  /** catalogue key of the placeholder */
  ph?: string
  /** spans both columns */
  full?: boolean
}
