// A stand-in server for the REST client: an axios adapter that records every
// request and answers from a small route table. An answer may be held back
// (`hold`) to make two requests overlap, and a route may fail like the
// network does (`network: true`).
import { AxiosError, AxiosHeaders, type AxiosAdapter, type AxiosInstance, type InternalAxiosRequestConfig } from 'axios'

export interface SeenRequest {
  method: string
  url: string
  baseURL: string
  headers: Record<string, string>
  data: unknown
  timeout: number
  responseType?: string
  /** the query parameters given apart from the url */
  params?: Record<string, unknown>
}

export interface Answer {
  status?: number
  body?: unknown
  /** fail without an answer, like a lost connection */
  network?: boolean
}

type Reply = Answer | ((req: SeenRequest) => Answer | Promise<Answer>)

export interface FakeHttp {
  requests: SeenRequest[]
  /** answer `method path` (path without the query) with this from now on */
  on(method: string, path: string, reply: Reply): FakeHttp
  /** the next request to `method path` waits until the returned function is called */
  hold(method: string, path: string): (answer?: Answer) => void
  count(method: string, path: string): number
}

function headerMap(config: InternalAxiosRequestConfig): Record<string, string> {
  const out: Record<string, string> = {}
  const h = AxiosHeaders.from(config.headers)
  for (const [k, v] of Object.entries(h.toJSON())) out[k.toLowerCase()] = String(v)
  return out
}

function parseBody(data: unknown): unknown {
  if (typeof data !== 'string') return data
  try {
    return JSON.parse(data)
  } catch {
    return data
  }
}

export function installFakeHttp(client: AxiosInstance): FakeHttp {
  const routes = new Map<string, Reply>()
  const gates = new Map<string, Promise<Answer>[]>()
  const key = (m: string, p: string) => m.toUpperCase() + ' ' + p
  const fake: FakeHttp = {
    requests: [],
    on(method, path, reply) {
      routes.set(key(method, path), reply)
      return fake
    },
    hold(method, path) {
      let release: (a?: Answer) => void = () => {}
      const gate = new Promise<Answer>((resolve) => {
        release = (a?: Answer) => resolve(a ?? { status: 200, body: {} })
      })
      const k = key(method, path)
      gates.set(k, [...(gates.get(k) ?? []), gate])
      return release
    },
    count(method, path) {
      return fake.requests.filter((r) => r.method === method.toUpperCase() && r.url.split('?')[0] === path).length
    },
  }
  const adapter: AxiosAdapter = async (config) => {
    const method = (config.method ?? 'get').toUpperCase()
    const url = config.url ?? ''
    const req: SeenRequest = {
      method,
      url,
      baseURL: config.baseURL ?? '',
      headers: headerMap(config),
      data: parseBody(config.data),
      timeout: config.timeout ?? 0,
      responseType: config.responseType,
      params: config.params as Record<string, unknown> | undefined,
    }
    fake.requests.push(req)
    const k = key(method, url.split('?')[0])
    const waiting = gates.get(k)
    let answer: Answer
    if (waiting && waiting.length) {
      answer = await waiting.shift()!
    } else {
      const r = routes.get(k)
      answer = r === undefined ? { status: 404, body: { message: 'no route ' + k } } : typeof r === 'function' ? await r(req) : r
    }
    if (answer.network) throw new AxiosError('Network Error', AxiosError.ERR_NETWORK, config, {})
    const status = answer.status ?? 200
    const response = { data: answer.body === null ? null : (answer.body ?? {}), status, statusText: String(status), headers: {}, config, request: {} }
    if (status >= 200 && status < 300) return response
    throw new AxiosError('Request failed with status code ' + status, AxiosError.ERR_BAD_RESPONSE, config, {}, response)
  }
  client.defaults.adapter = adapter
  return fake
}
