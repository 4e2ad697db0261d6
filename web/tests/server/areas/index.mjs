// The fake server's areas: one module each, listed here one per line (keep
// the lines independent: branches add theirs side by side). See README.md.
import platformAuth from './platform-auth.mjs'
import platformSettings from './platform-settings.mjs'
import portalAuth from './portal-auth.mjs'
import register from './register.mjs'
// prettier-ignore
export const AREAS = [
  platformAuth,
  platformSettings,
  portalAuth,
  register,
].filter(Boolean)
