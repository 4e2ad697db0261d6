// The mobile numbers the SMS sign-in accepts: eleven digits, the first one "1",
// exactly as typed (no country prefix, blank or separator).
export const PHONE_PATTERN = /^1\d{10}$/

export function isPhone(text: string): boolean {
  return PHONE_PATTERN.test(text)
}
