// Choosing a customer by typing part of a name, company or contact: every
// input unlinks the chosen customer and drops any pending search; a blank text
// clears the hits at once; otherwise the search runs `delay` ms after the last
// input and shows the first 6 hits. Only the newest search's answer is shown;
// a failed search shows no hits.
import { onBeforeUnmount, ref } from 'vue'
import { customerLabel, listCustomers, type CustomerRow } from '@/api/crm'

export const PICKER_HITS = 6

export function useCustomerPicker(delay = 300) {
  const text = ref('')
  const chosenId = ref<number | null>(null)
  const hits = ref<CustomerRow[]>([])
  let timer: ReturnType<typeof setTimeout> | undefined
  let seq = 0

  function stop(): void {
    if (timer !== undefined) clearTimeout(timer)
    timer = undefined
    seq++
  }

  async function search(kw: string): Promise<void> {
    const mine = ++seq
    try {
      const page = await listCustomers({ kw, page: 1 })
      if (mine === seq) hits.value = page.items.slice(0, PICKER_HITS)
    } catch {
      if (mine === seq) hits.value = []
    }
  }

  function input(value: string): void {
    text.value = value
    chosenId.value = null
    stop()
    const kw = value.trim()
    if (!kw) {
      hits.value = []
      return
    }
    timer = setTimeout(() => {
      timer = undefined
      void search(kw)
    }, delay)
  }

  function choose(c: CustomerRow): void {
    stop()
    chosenId.value = c.id
    text.value = customerLabel(c)
    hits.value = []
  }

  function reset(): void {
    stop()
    text.value = ''
    chosenId.value = null
    hits.value = []
  }

  onBeforeUnmount(stop)
  return { text, chosenId, hits, input, choose, reset }
}
