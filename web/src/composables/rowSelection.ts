// The ticked rows of a list page (by id): one row, every row shown, or none.
// The page clears the selection when it loads other rows.
import { computed, ref } from 'vue'

export function useRowSelection(rows: () => readonly { id: number }[]) {
  const selected = ref<Set<number>>(new Set())
  /** every row shown is ticked (false for an empty list) */
  const allTicked = computed(() => {
    const shown = rows()
    return shown.length > 0 && shown.every((r) => selected.value.has(r.id))
  })
  function tickAll(on: boolean): void {
    selected.value = new Set(on ? rows().map((r) => r.id) : [])
  }
  function tick(id: number, on: boolean): void {
    const next = new Set(selected.value)
    if (on) next.add(id)
    else next.delete(id)
    selected.value = next
  }
  function clear(): void {
    selected.value = new Set()
  }
  return { selected, allTicked, tickAll, tick, clear }
}
