// The agent's one WebSocket client. The runtime only needs `connect` (App
// calls it when the browser comes back online) and `disconnect` (logout).
// The live connection itself — authentication, catch-up, reconnection and
// the frame subscriptions — replaces this module's body; keep the export.

export interface WsClient {
  /** Opens the connection when a token is stored; nothing otherwise or when already open. */
  connect(): void
  disconnect(): void
}

export const wsClient: WsClient = {
  connect() {},
  disconnect() {},
}
