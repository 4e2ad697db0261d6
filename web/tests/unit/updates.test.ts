import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { freshImport, makeFakeShell, settle, type FakeShell } from './fake-shell'

type ShellModule = typeof import('@/shell')
type HostModule = typeof import('@/ui/host')

let fake: FakeShell
let shell: ShellModule
let host: HostModule

beforeEach(async () => {
  localStorage.clear()
  fake = makeFakeShell()
  shell = await freshImport<ShellModule>('@/shell', fake.shell)
  host = await import('@/ui/host')
  const i18n = await import('@/i18n')
  await i18n.setLang('en')
  shell.installUpdateListeners()
  await settle()
})

afterEach(() => {
  delete window.__OVRIX_SHELL__
  location.hash = ''
})

const restarts = () => fake.emitted.filter((e) => e.name === 'app:restart-update').length

describe('installUpdateListeners', () => {
  it('listens once per page load', async () => {
    shell.installUpdateListeners()
    await settle()
    for (const n of ['update:none', 'update:ready', 'update:failed', 'menu:goto-setup'])
      expect(fake.listenerCount(n)).toBe(1)
  })

  it('update:failed tells why the accepted update was not installed', () => {
    const cases: [unknown, string][] = [
      [{ reason: 'cancelled' }, 'The update was not installed: authentication was cancelled. It will be offered again later.'],
      [{ reason: 'refused' }, 'The update was not installed: administrator rights were not granted. It will be offered again later.'],
      [{ reason: 'failed' }, 'The update could not be installed. It will be offered again later.'],
      [
        { reason: 'unavailable' },
        'Updates could not be checked or verified: a system library they need is missing. Please reinstall the program.',
      ],
      // Anything else reads as a failed install.
      [{ reason: 'toString' }, 'The update could not be installed. It will be offered again later.'],
      [null, 'The update could not be installed. It will be offered again later.'],
    ]
    for (const [payload] of cases) fake.deliver('update:failed', payload)
    expect(host.toasts.map((t) => [t.type, t.text])).toEqual(cases.map(([, text]) => ['error', text]))
  })

  it('update:none shows the up-to-date toast', () => {
    fake.deliver('update:none', null)
    expect(host.toasts.map((t) => [t.type, t.text])).toEqual([['success', 'You are on the latest version']])
  })

  it('menu:goto-setup goes to the set-up page', () => {
    fake.deliver('menu:goto-setup', null)
    expect(location.hash).toBe('#/desktop-setup')
  })

  it('an offer: restart now emits app:restart-update', async () => {
    fake.deliver('update:ready', { version: '1.2.0', notes: 'Faster start', force: false })
    await settle()
    const d = host.dialog.value!
    expect(d.request).toMatchObject({
      kind: 'confirm',
      title: 'Update available',
      message: 'Version 1.2.0 has been downloaded in the background. Restart to apply.\nFaster start',
      okText: 'Restart now',
      cancelText: 'Later',
      danger: false,
    })
    d.answer(true)
    await settle()
    expect(restarts()).toBe(1)
    expect(host.dialog.value).toBeNull()
  })

  it('an offer answered later emits nothing and closes', async () => {
    fake.deliver('update:ready', { version: '1.2.0', notes: '' })
    await settle()
    expect(host.dialog.value!.request.message).toBe(
      'Version 1.2.0 has been downloaded in the background. Restart to apply.',
    )
    host.dialog.value!.answer(false)
    await settle()
    expect(restarts()).toBe(0)
    expect(host.dialog.value).toBeNull()
  })

  it('a missing payload still offers, with an empty version', async () => {
    fake.deliver('update:ready', null)
    await settle()
    expect(host.dialog.value!.request.message).toBe(
      'Version  has been downloaded in the background. Restart to apply.',
    )
  })

  it('a forced offer has no cancel button and reopens until accepted', async () => {
    fake.deliver('update:ready', { version: '2.0.0', notes: '', force: true })
    await settle()
    const first = host.dialog.value!
    expect(first.request.cancelText).toBe('')
    expect(first.request.message).toBe(
      'Version 2.0.0 has been downloaded in the background. Restart to apply.\n' +
        'This version is no longer supported. You must update to continue.',
    )
    first.answer(false) // a click on the dimmed background
    await settle()
    const second = host.dialog.value!
    expect(second).not.toBeNull()
    expect(second.id).not.toBe(first.id)
    second.answer(true)
    await settle()
    expect(restarts()).toBe(1)
    expect(host.dialog.value).toBeNull()
  })

  it('a forced offer repeated while its dialog is open is ignored (one dialog loop)', async () => {
    // Two forced loops would displace each other forever; the wrapper gives up
    // after 50 dialogs so that such a fault fails here instead of hanging.
    let opened = 0
    vi.doMock('@/ui/host', async (importOriginal) => {
      const real = await importOriginal<HostModule>()
      return {
        ...real,
        confirmDialog: (...a: Parameters<HostModule['confirmDialog']>) =>
          ++opened > 50 ? Promise.resolve(true) : real.confirmDialog(...a),
      }
    })
    try {
      fake = makeFakeShell()
      shell = await freshImport<ShellModule>('@/shell', fake.shell)
      host = await import('@/ui/host')
      await (await import('@/i18n')).setLang('en')
      shell.installUpdateListeners()
      await settle()

      fake.deliver('update:ready', { version: '2.0.0', force: true })
      await settle()
      const shown = host.dialog.value!
      fake.deliver('update:ready', { version: '2.0.0', force: true })
      fake.deliver('update:ready', { version: '2.0.1', force: true })
      await settle()
      expect(opened).toBe(1)
      expect(host.dialog.value!.id).toBe(shown.id)
      shown.answer(true)
      await settle()
      expect(restarts()).toBe(1)
      expect(host.dialog.value).toBeNull()
      // a later offer is shown again
      fake.deliver('update:ready', { version: '2.0.2' })
      await settle()
      expect(host.dialog.value).not.toBeNull()
    } finally {
      vi.doUnmock('@/ui/host')
    }
  })

  it('a forced offer that arrives while an optional one is open shows once "Later" closes it', async () => {
    fake.deliver('update:ready', { version: '1.2.0' })
    await settle()
    const optional = host.dialog.value!
    fake.deliver('update:ready', { version: '1.2.1' }) // another optional one meanwhile: dropped
    fake.deliver('update:ready', { version: '2.0.0', force: true })
    await settle()
    expect(host.dialog.value!.id).toBe(optional.id)
    optional.answer(false)
    await settle()
    const forced = host.dialog.value!
    expect(forced.request.message).toContain('Version 2.0.0')
    expect(forced.request.cancelText).toBe('')
    forced.answer(true)
    await settle()
    expect(restarts()).toBe(1)
    expect(host.dialog.value).toBeNull()
  })

  it('an optional offer accepted with a forced one waiting restarts once and shows nothing more', async () => {
    fake.deliver('update:ready', { version: '1.2.0' })
    await settle()
    const optional = host.dialog.value!
    fake.deliver('update:ready', { version: '2.0.0', force: true })
    optional.answer(true)
    await settle()
    expect(restarts()).toBe(1)
    expect(host.dialog.value).toBeNull()
  })

  it('another dialog displaces a forced offer, which then reopens and answers it as cancelled', async () => {
    fake.deliver('update:ready', { version: '2.0.0', force: true })
    await settle()
    const other = host.confirmDialog('Delete?')
    expect(await other).toBe(false)
    await settle()
    expect(host.dialog.value!.request.title).toBe('Update available')
  })
})

describe('outside the shell', () => {
  it('installs nothing', async () => {
    const plain = await freshImport<ShellModule>('@/shell')
    plain.installUpdateListeners()
    await settle()
    expect(plain.isDesktop).toBe(false)
  })
})
