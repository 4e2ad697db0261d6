// English texts of the console. Same keys and placeholders in all ten catalogues
// (tests/unit/catalogues.test.ts); keep the prefix blocks in alphabetical order.
import type { Catalogue } from '..'

const catalogue: Catalogue = {
  'app.title': "ov-rix Live Support",

  'common.cancel': "Cancel",
  'common.netError': "Network problem — please try again in a moment",
  'common.pagePlaceholder': "This page is implemented in a later task, following the design doc",
  'common.saved': "Saved",
  'common.total': "{n} in total",

  'dlg.confirmTitle': "Confirm",
  'dlg.ok': "OK",
  'dlg.promptTitle': "Enter a value",

  'dsk.later': "Later",
  'dsk.offline': "You're offline. Waiting for the network to come back…",
  'dsk.restartNow': "Restart now",
  'dsk.upToDate': "You are on the latest version",
  'dsk.updateForced': "This version is no longer supported. You must update to continue.",
  'dsk.updateReady': "Version {v} has been downloaded in the background. Restart to apply.",
  'dsk.updateTitle': "Update available",
}

export default catalogue
