// The fake server's areas: one module each, listed here one per line (keep
// the lines independent: branches add theirs side by side). See README.md.
import account from './account.mjs'
import crm from './crm.mjs'
import crmRecords from './crm-records.mjs'
import tickets from './tickets.mjs'
import visitors from './visitors.mjs'
// prettier-ignore
export const AREAS = [
  account,
  crm,
  crmRecords,
  tickets,
  visitors,
].filter(Boolean)
