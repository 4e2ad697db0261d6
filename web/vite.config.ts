import { fileURLToPath, URL } from 'node:url'
import { defineConfig, loadEnv } from 'vite'
import vue from '@vitejs/plugin-vue'
import Components from 'unplugin-vue-components/vite'
import { ElementPlusResolver } from 'unplugin-vue-components/resolvers'
import { cataloguePack } from './build/catalogue-pack.mjs'

// Two builds from one source: `--mode desktop` writes dist-desktop (embedded
// into the executable), the default mode writes dist (served by any web server).
//
// Build setting: VITE_DEFAULT_SERVER_ADDR, the built-in default server address
// ("https://…" or "http://…"; empty or unset: no default).
export default defineConfig(({ mode }) => {
  const env = loadEnv(mode, process.cwd(), 'VITE_')
  const addr = (env.VITE_DEFAULT_SERVER_ADDR ?? '').trim()
  if (addr && !/^https?:\/\/[^/\s]+/.test(addr)) {
    throw new Error(`VITE_DEFAULT_SERVER_ADDR must be an http:// or https:// address, not "${addr}"`)
  }
  return {
    base: './',
    resolve: {
      alias: [
        // the desktop build (Linux only) names the font families a Linux desktop has
        ...(mode === 'desktop'
          ? [{ find: /^@\/ui\/fonts\.css$/, replacement: fileURLToPath(new URL('./src/ui/fonts.desktop.css', import.meta.url)) }]
          : []),
        { find: '@', replacement: fileURLToPath(new URL('./src', import.meta.url)) },
      ],
    },
    plugins: [
      // the built catalogues carry their shared key list once
      cataloguePack({ dir: fileURLToPath(new URL('./src/i18n/locales', import.meta.url)) }),
      vue(),
      Components({
        dts: false,
        // Element Plus components are imported where used, each with its style sheet.
        resolvers: [ElementPlusResolver({ importStyle: 'css' })],
      }),
    ],
    define: {
      __DESKTOP_BUILD__: JSON.stringify(mode === 'desktop'),
    },
    build: {
      // index.html keeps exactly one module script and one style sheet.
      modulePreload: false,
      target: 'es2020',
      chunkSizeWarningLimit: 1500,
      reportCompressedSize: false,
    },
    test: {
      environment: 'jsdom',
      include: ['tests/unit/**/*.test.ts'],
      // The first test of a file pays for transforming every module it imports
      // (all screens, for the route tables); on a busy machine that alone can
      // pass Vitest's 5 s default.
      testTimeout: 30_000,
      setupFiles: ['tests/unit/setup.ts'],
      // Element Plus's style imports go through Vite, not Node.
      server: { deps: { inline: [/element-plus\/es\/components\/[^/]+\/style\//] } },
    },
  }
})
