// A seconds countdown for "send the code again" buttons: starts at a number
// and falls by one every second until 0, when its timer stops. The timer is
// also stopped when the owning component goes away.
import { getCurrentInstance, onBeforeUnmount, readonly, ref, type Ref } from 'vue'

export interface Countdown {
  /** seconds left; 0 when idle */
  left: Readonly<Ref<number>>
  start(seconds: number): void
  stop(): void
}

export function useCountdown(): Countdown {
  const left = ref(0)
  let timer: ReturnType<typeof setInterval> | undefined

  function stop() {
    if (timer !== undefined) clearInterval(timer)
    timer = undefined
    left.value = 0
  }

  function start(seconds: number) {
    stop()
    if (seconds <= 0) return
    left.value = seconds
    timer = setInterval(() => {
      left.value -= 1
      if (left.value <= 0) stop()
    }, 1000)
  }

  if (getCurrentInstance()) onBeforeUnmount(stop)
  return { left: readonly(left), start, stop }
}
