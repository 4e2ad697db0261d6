// The fake server's areas: one module each, listed here one per line (keep
// the lines independent: branches add theirs side by side). See README.md.
import account from './account.mjs'
// prettier-ignore
export const AREAS = [
  account,
].filter(Boolean)
