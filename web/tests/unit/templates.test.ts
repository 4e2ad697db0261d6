// What the screens' templates may not write themselves: an arrow points the
// way the page reads, so it comes from the catalogue (mirrored for Arabic,
// catalogues.test.ts) or is an icon that mirrors (`dir-icon`); only inside
// left-to-right text (`ltr-keep`: "en → zh-CN") may it stand as it is.
import { readdirSync, readFileSync, statSync } from 'node:fs'
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'

function files(dir: string): string[] {
  return readdirSync(dir).flatMap((f) => {
    const p = join(dir, f)
    return statSync(p).isDirectory() ? files(p) : p.endsWith('.vue') ? [p] : []
  })
}

describe('templates', () => {
  it('write no arrow of their own but in a mirrored icon or left-to-right text', () => {
    const bad: string[] = []
    for (const file of files('src')) {
      const source = readFileSync(file, 'utf8')
      const template = source.slice(source.indexOf('<template>'), source.lastIndexOf('</template>'))
      template.split('\n').forEach((line, i) => {
        if (/[→←]/.test(line) && !/dir-icon|ltr-keep/.test(line)) bad.push(`${file}:${i + 1}: ${line.trim()}`)
      })
    }
    expect(bad).toEqual([])
  })
})
