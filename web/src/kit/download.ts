// Downloading a file from the REST API and handing it to saveFile (the
// shell's save dialog, or a browser download). Failures show errorText; an
// error answer of a file request arrives as a Blob and is read for its message.
import { apiClient, errorText } from '@/api/http'
import { saveFile } from '@/shell'
import { toast } from '@/ui/host'

async function blobErrorText(e: unknown): Promise<string> {
  const data = (e as { response?: { data?: unknown } } | null)?.response?.data
  if (typeof Blob !== 'undefined' && data instanceof Blob) {
    try {
      const parsed = JSON.parse(await data.text())
      return errorText({ response: { data: parsed } })
    } catch {
      /* not JSON */
    }
  }
  return errorText(e)
}

export interface DownloadOptions {
  params?: Record<string, unknown>
  method?: 'get' | 'post'
  /** body of a POST */
  data?: unknown
}

/** Fetches `path` as a file and saves it as `fileName`; true when the file was handed over. */
export async function downloadFile(path: string, fileName: string, options: DownloadOptions = {}): Promise<boolean> {
  let blob: Blob
  try {
    const res =
      options.method === 'post'
        ? await apiClient.post(path, options.data ?? {}, { params: options.params, responseType: 'blob' })
        : await apiClient.get(path, { params: options.params, responseType: 'blob' })
    blob = res.data instanceof Blob ? res.data : new Blob([res.data])
  } catch (e) {
    toast(await blobErrorText(e), 'error')
    return false
  }
  await saveFile(blob, fileName)
  return true
}

/** Saves text made in the page (a CSV, say) as a file. */
export async function saveText(text: string, fileName: string, type = 'text/csv;charset=utf-8'): Promise<void> {
  await saveFile(new Blob([text], { type }), fileName)
}
