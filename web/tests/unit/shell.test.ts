import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { freshImport, makeFakeShell, settle, type FakeShellOptions } from './fake-shell'

type ShellModule = typeof import('@/shell')
type HostModule = typeof import('@/ui/host')

async function desktop(opts: FakeShellOptions = {}) {
  const fake = makeFakeShell(opts)
  const shell = await freshImport<ShellModule>('@/shell', fake.shell)
  const host = (await import('@/ui/host')) as HostModule
  return { fake, shell, host }
}

async function browser() {
  const shell = await freshImport<ShellModule>('@/shell')
  const host = (await import('@/ui/host')) as HostModule
  return { shell, host }
}

beforeEach(() => {
  localStorage.clear()
})

afterEach(() => {
  vi.unstubAllEnvs()
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
  delete window.__OVRIX_SHELL__
})

describe('isDesktop', () => {
  it('follows the shell global object present when the module loads', async () => {
    expect((await desktop()).shell.isDesktop).toBe(true)
    expect((await browser()).shell.isDesktop).toBe(false)
  })
})

describe('loadDesktopSettings', () => {
  const cases: {
    name: string
    settings?: Record<string, unknown>
    fake?: FakeShellOptions
    def: string
    stored?: string
    wantLs: string | null
    wantFile: unknown
    wantSaves: number
  }[] = [
    {
      name: 'file address with trailing slashes wins, file untouched',
      settings: { server_addr: 'https://a.example//' },
      def: 'https://default.example',
      stored: 'https://old.example',
      wantLs: 'https://a.example',
      wantFile: 'https://a.example//',
      wantSaves: 0,
    },
    {
      name: 'empty file with a default: both get the default',
      settings: {},
      def: 'https://default.example/',
      stored: 'https://old.example',
      wantLs: 'https://default.example',
      wantFile: 'https://default.example',
      wantSaves: 1,
    },
    {
      name: 'empty text in the file counts as none',
      settings: { server_addr: '' },
      def: 'https://default.example',
      wantLs: 'https://default.example',
      wantFile: 'https://default.example',
      wantSaves: 1,
    },
    {
      name: 'a non-text address counts as none',
      settings: { server_addr: 42 },
      def: 'https://default.example',
      wantLs: 'https://default.example',
      wantFile: 'https://default.example',
      wantSaves: 1,
    },
    {
      name: 'empty file without a default: nothing written',
      settings: {},
      def: '',
      wantLs: null,
      wantFile: undefined,
      wantSaves: 0,
    },
    {
      name: 'a store that cannot be loaded: nothing written, no failure',
      fake: { storeLoadFails: true },
      def: 'https://default.example',
      wantLs: null,
      wantFile: undefined,
      wantSaves: 0,
    },
    {
      name: 'a store whose reads throw: nothing written, no failure',
      settings: { server_addr: 'https://a.example' },
      fake: { storeOpsFail: true },
      def: 'https://default.example',
      stored: 'https://old.example',
      wantLs: 'https://old.example',
      wantFile: 'https://a.example',
      wantSaves: 0,
    },
  ]
  for (const c of cases) {
    it(c.name, async () => {
      vi.stubEnv('VITE_DEFAULT_SERVER_ADDR', c.def)
      if (c.stored) localStorage.setItem('server_addr', c.stored)
      const { fake, shell } = await desktop({ settings: c.settings, ...c.fake })
      await expect(shell.loadDesktopSettings()).resolves.toBeUndefined()
      expect(localStorage.getItem('server_addr')).toBe(c.wantLs)
      expect(fake.settings.get('server_addr')).toEqual(c.wantFile)
      expect(fake.saves).toBe(c.wantSaves)
    })
  }

  it.each([
    [50, '50'],
    [0, '0'],
    ['50', null],
    [null, null],
    [true, null],
  ])('sound_volume %j in the file gives %j in localStorage', async (vol, want) => {
    const { shell } = await desktop({ settings: { server_addr: 'https://a.example', sound_volume: vol } })
    await shell.loadDesktopSettings()
    expect(localStorage.getItem('sound_volume')).toBe(want)
  })

  it('does nothing in a browser', async () => {
    vi.stubEnv('VITE_DEFAULT_SERVER_ADDR', 'https://default.example')
    const { shell } = await browser()
    await shell.loadDesktopSettings()
    expect(localStorage.length).toBe(0)
  })
})

describe('saveServerAddr and saveDesktopSetting', () => {
  it('writes localStorage first and survives a failing store, saying so', async () => {
    const { fake, shell, host } = await desktop({ storeOpsFail: true })
    const { setLang } = await import('@/i18n')
    await setLang('en')
    await expect(shell.saveServerAddr('http://10.0.0.5:8080///')).resolves.toBeUndefined()
    expect(localStorage.getItem('server_addr')).toBe('http://10.0.0.5:8080')
    expect(fake.saves).toBe(0)
    expect(host.toasts.map((t) => [t.type, t.text])).toEqual([['error', 'Settings could not be saved: store failure']])
  })

  it.each([
    // The data folder is a link: the store's save answers with the refused write.
    [
      'cannot write /home/u/.local/share/cn.quelt.ovrix/settings.json: /home/u/.local/share/cn.quelt.ovrix is a link or not a folder',
      'cannot write /home/u/.local/share/cn.quelt.ovrix/settings.json: /home/u/.local/share/cn.quelt.ovrix is a link or not a folder',
    ],
    // A refusal without words still says that nothing was saved.
    ['', 'Something went wrong'],
  ])('a write the shell refused (%j) is told, for the address and for a desktop setting', async (refusal, shown) => {
    const { fake, shell, host } = await desktop({ saveRefusal: refusal })
    const { setLang } = await import('@/i18n')
    await setLang('en')
    await shell.saveServerAddr('https://new.example/')
    await shell.saveDesktopSetting('shortcut', 'CmdOrCtrl+Alt+J')
    expect(localStorage.getItem('server_addr')).toBe('https://new.example')
    expect(fake.settings.get('shortcut')).toBe('CmdOrCtrl+Alt+J')
    expect(host.toasts.map((t) => [t.type, t.text])).toEqual([
      ['error', 'Settings could not be saved: ' + shown],
      ['error', 'Settings could not be saved: ' + shown],
    ])
  })

  it('a saved setting says nothing', async () => {
    const { shell, host } = await desktop()
    await shell.saveServerAddr('https://x.example')
    await shell.saveDesktopSetting('sound_volume', 40)
    expect(host.toasts).toEqual([])
  })

  it('two close calls both reach the shared store', async () => {
    const { fake, shell } = await desktop()
    await Promise.all([shell.saveServerAddr('https://x.example/'), shell.saveDesktopSetting('shortcut', 'Ctrl+K')])
    expect(fake.settings.get('server_addr')).toBe('https://x.example')
    expect(fake.settings.get('shortcut')).toBe('Ctrl+K')
    expect(fake.saves).toBe(2)
  })

  it('is a no-op towards the shell when the store service is missing', async () => {
    const { fake, shell } = await desktop({ without: ['store'] })
    await shell.saveDesktopSetting('sound_volume', 40)
    await shell.saveServerAddr('https://x.example')
    expect(localStorage.getItem('server_addr')).toBe('https://x.example')
    expect(fake.saves).toBe(0)
  })
})

describe('URL building', () => {
  it.each([
    ['http://10.0.0.5:8080', 'ws://10.0.0.5:8080'],
    ['https://chat.example.com/', 'wss://chat.example.com'],
    ['https://chat.example.com/crm//', 'wss://chat.example.com/crm'],
  ])('desktop wsBase of %s is %s', async (addr, want) => {
    localStorage.setItem('server_addr', addr)
    const { shell } = await desktop()
    expect(shell.wsBase()).toBe(want)
    expect(shell.apiBase()).toBe(addr.replace(/\/+$/, '') + '/api')
  })

  it('browser wsBase follows the page and apiBase is same-origin', async () => {
    localStorage.setItem('server_addr', 'https://ignored.example')
    const { shell } = await browser()
    // jsdom's page is http://localhost:3000/
    expect(shell.wsBase()).toBe('ws://' + location.host)
    expect(shell.apiBase()).toBe('/api')
    expect(shell.serverBase()).toBe('')
  })

  it('desktop without an address: wsBase falls back to the page', async () => {
    const { shell } = await desktop()
    expect(shell.wsBase()).toBe('ws://' + location.host)
  })

  it.each([
    ['', ''],
    ['/api/files/a.png', 'https://s.example/api/files/a.png'],
    ['https://cdn.example/x', 'https://cdn.example/x'],
    ['http://cdn.example/x', 'http://cdn.example/x'],
    ['HTTPS://cdn.example/x', 'https://s.example' + 'HTTPS://cdn.example/x'],
  ])('desktop absUrl(%j) = %j', async (url, want) => {
    localStorage.setItem('server_addr', 'https://s.example/')
    const { shell } = await desktop()
    expect(shell.absUrl(url)).toBe(want)
  })

  it('browser absUrl leaves a relative address relative', async () => {
    const { shell } = await browser()
    expect(shell.absUrl('/api/files/a.png')).toBe('/api/files/a.png')
  })
})

describe('openExternal', () => {
  it('desktop: opens the absolute address through the opener', async () => {
    localStorage.setItem('server_addr', 'https://s.example')
    const { fake, shell } = await desktop()
    await shell.openExternal('/pay/123')
    await shell.openExternal('')
    expect(fake.opened).toEqual(['https://s.example/pay/123'])
  })

  it('desktop: a refused open shows the network-error toast', async () => {
    const { shell, host } = await desktop({ openerFails: true })
    const { setLang } = await import('@/i18n')
    await setLang('en')
    await shell.openExternal('https://x.example')
    expect(host.toasts.map((t) => [t.type, t.text])).toEqual([
      ['error', 'Network problem — please try again in a moment'],
    ])
  })

  it('desktop: an open without the user\'s click is refused by the shell and said so', async () => {
    const { shell, host } = await desktop({ openerRefusal: 'no user gesture: https://x.example/' })
    const { setLang } = await import('@/i18n')
    await setLang('en')
    await shell.openExternal('https://x.example/')
    expect(host.toasts.map((t) => [t.type, t.text])).toEqual([
      ['error', 'The link was not opened: links open only right after a click. Please try again.'],
    ])
  })

  it('browser: only web addresses, in a new tab without an opener', async () => {
    const open = vi.fn()
    vi.stubGlobal('open', open)
    const { shell } = await browser()
    for (const u of [
      'https://x.example/a',
      'http://x.example/b',
      '/relative/c',
      'javascript:alert(1)',
      'JAVASCRIPT:alert(1)',
      'data:text/html,hi',
      'file:///etc/passwd',
      'mailto:a@b.c',
    ]) {
      await shell.openExternal(u)
    }
    expect(open.mock.calls).toEqual([
      ['https://x.example/a', '_blank', 'noopener'],
      ['http://x.example/b', '_blank', 'noopener'],
      ['/relative/c', '_blank', 'noopener'],
    ])
  })
})

describe('copyText', () => {
  it('desktop: true when the clipboard service writes', async () => {
    const { fake, shell } = await desktop()
    expect(await shell.copyText('abc')).toBe(true)
    expect(fake.copied).toEqual(['abc'])
  })

  it('desktop: false when the write fails or no clipboard service exists', async () => {
    expect(await (await desktop({ clipboardFails: true })).shell.copyText('a')).toBe(false)
    expect(await (await desktop({ without: ['clipboard'] })).shell.copyText('a')).toBe(false)
  })

  it('browser: the browser clipboard, false without one', async () => {
    const writeText = vi.fn().mockResolvedValue(undefined)
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } })
    const { shell } = await browser()
    expect(await shell.copyText('x')).toBe(true)
    expect(writeText).toHaveBeenCalledWith('x')

    vi.stubGlobal('navigator', { ...navigator, clipboard: undefined })
    const noExec = Object.getOwnPropertyDescriptor(document, 'execCommand')
    Object.defineProperty(document, 'execCommand', { value: undefined, configurable: true })
    try {
      expect(await shell.copyText('x')).toBe(false)
    } finally {
      if (noExec) Object.defineProperty(document, 'execCommand', noExec)
      else delete (document as unknown as Record<string, unknown>).execCommand
    }
  })
})

describe('saveFile', () => {
  // jsdom's Blob has no arrayBuffer(); browsers and WebKitGTK do.
  if (!Blob.prototype.arrayBuffer) {
    Blob.prototype.arrayBuffer = function (this: Blob) {
      return new Promise<ArrayBuffer>((resolve, reject) => {
        const r = new FileReader()
        r.onload = () => resolve(r.result as ArrayBuffer)
        r.onerror = () => reject(r.error)
        r.readAsArrayBuffer(this)
      })
    }
  }
  const blob = () => new Blob(['a,b\n1,2\n'], { type: 'text/csv' })

  it('desktop: asks for a path with the name, writes the bytes, says saved', async () => {
    const { fake, shell, host } = await desktop()
    await shell.saveFile(blob(), 'report.csv')
    expect(fake.saveDialogs).toEqual([{ defaultPath: 'report.csv' }])
    expect(new TextDecoder().decode(fake.written[0].bytes)).toBe('a,b\n1,2\n')
    expect(host.toasts.map((t) => t.type)).toEqual(['success'])
  })

  it('desktop: a cancelled dialog writes nothing and says nothing', async () => {
    const { fake, shell, host } = await desktop({ saveDialogAnswer: null })
    await shell.saveFile(blob(), 'r.csv')
    expect(fake.written).toEqual([])
    expect(host.toasts).toEqual([])
  })

  it('desktop: a refused write shows the error toast', async () => {
    const { shell, host } = await desktop({ writeFails: true })
    await shell.saveFile(blob(), 'r.csv')
    expect(host.toasts.map((t) => t.type)).toEqual(['error'])
  })

  it('desktop without the file service: no dialog, no toast', async () => {
    const { fake, shell, host } = await desktop({ without: ['fs'] })
    await shell.saveFile(blob(), 'r.csv')
    expect(fake.saveDialogs).toEqual([])
    expect(host.toasts).toEqual([])
  })
})

describe('clearLocalData', () => {
  function fill() {
    for (const [k, v] of Object.entries({
      token: 't',
      role: '1',
      user_name: 'Ann',
      user_id: '7',
      tenant_name: 'Acme',
      work_lang: 'en',
      lang: 'fr',
      server_addr: 'https://s.example',
      sound_volume: '40',
      tenant_currency: 'EUR',
      sidebar_collapsed: '1',
    })) {
      localStorage.setItem(k, v)
    }
  }

  it('desktop logout keeps only server_addr and lang, even when clearing browsing data is refused', async () => {
    fill()
    const { fake, shell } = await desktop({ clearBrowsingDataFails: true })
    const storage = await import('@/storage')
    storage.removeAgentSignIn()
    await shell.clearLocalData()
    expect(fake.clearedBrowsingData).toBe(1)
    expect({ ...localStorage }).toEqual({ server_addr: 'https://s.example', lang: 'fr' })
  })

  it('empty kept values are not written back', async () => {
    localStorage.setItem('token', 't')
    localStorage.setItem('server_addr', '')
    const { shell } = await desktop({ without: ['webview'] })
    await shell.clearLocalData()
    expect(localStorage.length).toBe(0)
  })

  it('browser logout keeps user_id and work_lang; clearLocalData does nothing', async () => {
    fill()
    const { shell } = await browser()
    const storage = await import('@/storage')
    storage.removeAgentSignIn()
    await shell.clearLocalData()
    expect(localStorage.getItem('user_id')).toBe('7')
    expect(localStorage.getItem('work_lang')).toBe('en')
    expect(localStorage.getItem('token')).toBeNull()
    expect(localStorage.getItem('tenant_name')).toBeNull()
  })
})

describe('guarded shell calls', () => {
  it('a shell object without services makes every helper a quiet no-op', async () => {
    const shell = await freshImport<ShellModule>('@/shell', {})
    await shell.loadDesktopSettings()
    await shell.saveDesktopSetting('k', 1)
    await shell.openExternal('https://x.example')
    await shell.saveFile(new Blob(['x']), 'x')
    await shell.clearLocalData()
    shell.installUpdateListeners()
    await settle()
    expect(await shell.copyText('x')).toBe(false)
  })
})
