// A stand-in for the browser's WebSocket: tests open it, push frames into it
// and close it from the server's side, and read what the client sent.
export class FakeWebSocket {
  static readonly CONNECTING = 0
  static readonly OPEN = 1
  static readonly CLOSING = 2
  static readonly CLOSED = 3
  static instances: FakeWebSocket[] = []

  readonly CONNECTING = 0
  readonly OPEN = 1
  readonly CLOSING = 2
  readonly CLOSED = 3

  url: string
  readyState = 0
  sent: { t: string; d: unknown }[] = []
  closedByClient = false
  onopen: ((e: unknown) => void) | null = null
  onmessage: ((e: { data: unknown }) => void) | null = null
  onclose: ((e: unknown) => void) | null = null
  onerror: ((e: unknown) => void) | null = null

  constructor(url: string) {
    this.url = url
    FakeWebSocket.instances.push(this)
  }

  static reset(): void {
    FakeWebSocket.instances = []
  }

  static get last(): FakeWebSocket {
    return FakeWebSocket.instances[FakeWebSocket.instances.length - 1]
  }

  send(text: string): void {
    if (this.readyState !== 1) throw new Error('InvalidStateError')
    this.sent.push(JSON.parse(text))
  }

  close(): void {
    if (this.readyState === 3) return
    this.closedByClient = true
    this.readyState = 3
    this.onclose?.({ code: 1000 })
  }

  // ---- the server's side ----
  open(): void {
    this.readyState = 1
    this.onopen?.({})
  }

  frame(t: string, d: unknown): void {
    this.onmessage?.({ data: JSON.stringify({ t, d }) })
  }

  raw(text: string): void {
    this.onmessage?.({ data: text })
  }

  /** The server (or the network) ends the connection. */
  drop(): void {
    if (this.readyState === 3) return
    this.readyState = 3
    this.onerror?.({})
    this.onclose?.({ code: 1006 })
  }
}
