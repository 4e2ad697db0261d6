import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import Components from 'unplugin-vue-components/vite'
import { ElementPlusResolver } from 'unplugin-vue-components/resolvers'

// Two builds from one source: `--mode desktop` writes dist-desktop (embedded
// into the executable), the default mode writes dist (served by any web server).
export default defineConfig(({ mode }) => ({
  base: './',
  plugins: [
    vue(),
    Components({
      dts: false,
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
  },
}))
