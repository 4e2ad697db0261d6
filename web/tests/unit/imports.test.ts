// The embedded console stays small: Element Plus and ECharts are imported
// piece by piece, never whole.
import { readdirSync, readFileSync, statSync } from 'node:fs'
import { join, relative } from 'node:path'
import { describe, expect, it } from 'vitest'

const src = join(__dirname, '../../src')

function files(dir: string): string[] {
  return readdirSync(dir).flatMap((n) => {
    const p = join(dir, n)
    return statSync(p).isDirectory() ? files(p) : /\.(ts|vue)$/.test(n) ? [p] : []
  })
}

const rules: [RegExp, string][] = [
  [/import\s+ElementPlus\b/, 'the whole of Element Plus'],
  [/\.use\(\s*ElementPlus\b/, 'Element Plus installed whole'],
  [/element-plus\/dist\//, 'the full Element Plus bundle or style sheet'],
  [/element-plus\/theme-chalk\/index\.css/, 'the full Element Plus style sheet'],
  [/from\s+['"]echarts['"]/, 'the whole of ECharts (use echarts/core through ui/charts)'],
  [/import\(\s*['"]echarts['"]\s*\)/, 'the whole of ECharts'],
]

describe('on-demand imports', () => {
  for (const f of files(src)) {
    const text = readFileSync(f, 'utf8')
    it(relative(src, f), () => {
      for (const [re, what] of rules) {
        expect(re.test(text), what).toBe(false)
      }
      // a service of Element Plus (ElMessage …) brings its style sheet along
      const services = [...text.matchAll(/import\s*\{([^}]*)\}\s*from\s*['"]element-plus['"]/g)].flatMap((m) =>
        m[1].split(',').map((s) => s.trim().split(/\s+as\s+/)[0]).filter((s) => /^El[A-Z]/.test(s)),
      )
      for (const s of services) {
        const dir = s.slice(2).replace(/([a-z0-9])([A-Z])/g, '$1-$2').toLowerCase()
        expect(text, `${s} needs element-plus/es/components/${dir}/style/css`).toContain(
          `element-plus/es/components/${dir}/style/css`,
        )
      }
    })
  }
})
