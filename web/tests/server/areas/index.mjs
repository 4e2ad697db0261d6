// The fake server's areas: one module each, listed here one per line (keep
// the lines independent: branches add theirs side by side). See README.md.
import canned from './canned.mjs'
import kb from './kb.mjs'
// prettier-ignore
export const AREAS = [
  canned,
  kb,
].filter(Boolean)
