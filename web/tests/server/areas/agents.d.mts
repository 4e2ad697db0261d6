// Types of the seat rule the console's unit tests import from the fake server.
export interface SeatHolder {
  tenant_id: number
  status?: number
}
export function holdsSeat(user: SeatHolder): boolean
export function seatsUsed(users: readonly SeatHolder[], tenantId: number): number
export function seatFree(users: readonly SeatHolder[], tenantId: number, maxAgents: number): boolean
declare const area: unknown
export default area
