// The fake server's areas: one module each, listed here one per line (keep
// the lines independent: branches add theirs side by side). See README.md.
import account from './account.mjs'
import tenantSettings from './tenant-settings.mjs'
import agents from './agents.mjs'
import team from './team.mjs'
import billing from './billing.mjs'

// prettier-ignore
export const AREAS = [
  tenantSettings,
  agents, // before team: team sets the group fields agents adds
  team,
  account, // after agents: its seed decides which numbers are verified
  billing, // after tenantSettings and agents: it changes their plan, credits and seats
].filter(Boolean)
