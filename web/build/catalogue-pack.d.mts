import type { Plugin } from 'vite'
export function readEntries(source: string, file?: string): Map<string, string>
export function packedModule(keys: string[], entries: Map<string, string>, file?: string): string
export function cataloguePack(options: { dir: string; base?: string }): Plugin
