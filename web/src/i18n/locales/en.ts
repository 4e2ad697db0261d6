// English texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix Live Support",

  'au2.badPhone': "Enter a valid phone number",
  'au2.codeSent': "Code sent",
  'au2.needAccountPwd': "Enter your account and password",
  'au2.needCode': "Enter the verification code",

  'auth.account': "Account",
  'auth.accountPh': "Email or username",
  'auth.forgot': "Forgot password?",
  'auth.getCode': "Get code",
  'auth.incompleteAnswer': "The server asked for two-factor authentication, but its answer was incomplete. Try again or contact your admin.",
  'auth.loginSub': "Agent and admin sign-in",
  'auth.loginTitle': "ov-rix Live Support",
  'auth.noAccount': "Don't have an account?",
  'auth.otherEnds': "Other portals:",
  'auth.password': "Password",
  'auth.passwordPh': "Enter your password",
  'auth.phone': "Phone",
  'auth.phonePh': "Enter your linked phone number",
  'auth.platform': "Platform console",
  'auth.portal': "Reseller portal",
  'auth.register': "Sign up",
  'auth.resendIn': "Resend in {n}s",
  'auth.signIn': "Sign in",
  'auth.smsCode': "Verification code",
  'auth.smsCodePh': "SMS code",
  'auth.tab.password': "Password",
  'auth.tab.sms': "SMS code",

  'common.cancel': "Cancel",
  'common.netError': "Network problem — please try again in a moment",
  'common.pagePlaceholder': "This page is implemented in a later task, following the design doc",
  'common.saved': "Saved",
  'common.total': "{n} in total",

  'dlg.confirmTitle': "Confirm",
  'dlg.ok': "OK",
  'dlg.promptTitle': "Enter a value",

  'dsk.addrHelp': "Use the same address that opens the system in your browser, e.g. {url}",
  'dsk.addrRequired': "Please enter the system address",
  'dsk.checking': "Connecting…",
  'dsk.connect': "Connect",
  'dsk.connectFailed': "Can't reach this address. Check the URL and your network, or contact your admin.",
  'dsk.later': "Later",
  'dsk.offline': "You're offline. Waiting for the network to come back…",
  'dsk.restartNow': "Restart now",
  'dsk.serverAddr': "System address",
  'dsk.setupFoot': "You only need to do this once. Official installers come preconfigured.",
  'dsk.setupSub': "Enter your company's helpdesk address (provided by your admin)",
  'dsk.setupTitle': "Connect to your helpdesk",
  'dsk.upToDate': "You are on the latest version",
  'dsk.updateForced': "This version is no longer supported. You must update to continue.",
  'dsk.updateReady': "Version {v} has been downloaded in the background. Restart to apply.",
  'dsk.updateTitle': "Update available",
}

export default catalogue
