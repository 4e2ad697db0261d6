// What the layout test looks for on a drawn page. Both functions run inside
// the page (they are handed to Playwright as they stand, so they use nothing
// from outside themselves).

/**
 * Init script: every 2D canvas keeps what it drew since it was last cleared
 * whole (`canvas.__frame`: texts with their boxes, arcs with centre and
 * radius, in the canvas's own pixels), and `window.__canvasDraws` counts
 * drawing calls, so a test can wait until the charts stand still.
 */
export function recordCanvasDrawing() {
  const P = window.CanvasRenderingContext2D?.prototype
  if (!P) return
  window.__canvasDraws = 0
  const frameOf = (ctx) => (ctx.canvas.__frame ??= [])
  const point = (t, x, y) => ({ x: t.a * x + t.c * y + t.e, y: t.b * x + t.d * y + t.f })
  const wrap = (name, record) => {
    const orig = P[name]
    P[name] = function (...args) {
      window.__canvasDraws++
      try {
        record(this, ...args)
      } catch {
        /* the drawing itself goes on */
      }
      return orig.apply(this, args)
    }
  }
  wrap('clearRect', (ctx, x, y, w, h) => {
    const t = ctx.getTransform()
    const a = point(t, x, y)
    const b = point(t, x + w, y + h)
    const area = Math.abs((b.x - a.x) * (b.y - a.y))
    if (area >= 0.9 * ctx.canvas.width * ctx.canvas.height) ctx.canvas.__frame = []
  })
  const text = (ctx, s, x, y) => {
    const str = String(s)
    if (!str.trim()) return
    const m = ctx.measureText(str)
    const t = ctx.getTransform()
    const corners = [
      point(t, x - m.actualBoundingBoxLeft, y - m.actualBoundingBoxAscent),
      point(t, x + m.actualBoundingBoxRight, y - m.actualBoundingBoxAscent),
      point(t, x - m.actualBoundingBoxLeft, y + m.actualBoundingBoxDescent),
      point(t, x + m.actualBoundingBoxRight, y + m.actualBoundingBoxDescent),
    ]
    const xs = corners.map((c) => c.x)
    const ys = corners.map((c) => c.y)
    frameOf(ctx).push({ kind: 'text', text: str, l: Math.min(...xs), r: Math.max(...xs), t: Math.min(...ys), b: Math.max(...ys) })
  }
  wrap('fillText', text)
  wrap('strokeText', text)
  wrap('arc', (ctx, x, y, r) => {
    const t = ctx.getTransform()
    const c = point(t, x, y)
    frameOf(ctx).push({ kind: 'arc', x: c.x, y: c.y, r: r * Math.hypot(t.a, t.b) })
  })
  for (const name of ['fill', 'stroke', 'fillRect', 'strokeRect', 'drawImage']) wrap(name, () => {})
}

/**
 * The faults of the page as drawn now: a list of {check, what, detail}.
 * - sideways: the document or the frame's content region scrolls sideways;
 * - table: a table's last column lies outside its visible box (its card, the
 *   boxes that clip it, the window) and no scroll bar shows the way to it,
 *   or the table has four columns or fewer (a short table fits its box);
 * - align: a cell reads from the other side than its header;
 * - actions: a row's actions do not stand on one line;
 * - wrap: a header cell, badge, tag or figure (outside tables) broken over
 *   lines, or a short label of a table cell broken inside a word;
 * - clipped: text cut off by a box that hides its overflow (allowed only
 *   with an ellipsis and a title giving the whole text);
 * - spills: text sticking out of its card, top bar, side bar or menu entry;
 * - overlap: two texts on top of each other;
 * - covered: text hidden under a box the flow put over it;
 * - spacing: letters spaced apart in Arabic, or words spaced out (not in Chinese,
 *   Japanese or Korean);
 * - chart: texts of a chart on top of each other, on its ring, or cut at its edge.
 */
export function layoutProblems() {
  const problems = []
  const add = (check, el, detail) => problems.push({ check, what: describe(el), detail })
  const vw = document.documentElement.clientWidth
  const vh = document.documentElement.clientHeight
  // Floating layers that are not the page's own layout.
  const OVERLAY = '.el-popper, [role=tooltip], .ui-toasts, .el-overlay, .el-select-dropdown'
  const CARD = '.card, .el-card, .chart-card'
  const CONTAINER = '.card, .el-card, .chart-card, .topbar, .sidebar, .logo, .nav a, [role=menu], [role=menuitem], .el-dropdown-menu__item'

  function describe(el) {
    if (!el || el === document) return 'document'
    const parts = []
    for (let e = el; e && e !== document.body && parts.length < 3; e = e.parentElement) {
      const cls = [...e.classList].filter((c) => !c.startsWith('data-v') && c.length < 30).slice(0, 2)
      parts.unshift(e.tagName.toLowerCase() + (cls.length ? '.' + cls.join('.') : ''))
      if (cls.length && parts.length >= 2) break
    }
    const text = (el.textContent || '').replace(/\s+/g, ' ').trim().slice(0, 40)
    return parts.join(' > ') + (text ? ` «${text}»` : '')
  }
  const style = (el) => getComputedStyle(el)
  function shown(el) {
    const r = el.getBoundingClientRect()
    if (r.width < 2 || r.height < 2) return false
    const cs = style(el)
    return cs.visibility !== 'hidden' && cs.display !== 'none' && Number(cs.opacity) > 0 && !el.closest(OVERLAY)
  }
  const inner = (el) => {
    const r = el.getBoundingClientRect()
    return { l: r.left + el.clientLeft, t: r.top + el.clientTop, r: r.left + el.clientLeft + el.clientWidth, b: r.top + el.clientTop + el.clientHeight }
  }
  const meet = (a, b) => ({ l: Math.max(a.l, b.l), t: Math.max(a.t, b.t), r: Math.min(a.r, b.r), b: Math.min(a.b, b.b) })
  const clips = (cs) => cs.overflowX !== 'visible' || cs.overflowY !== 'visible'
  /** The part of the window in which a node can be seen: the window and every clipping box around it. */
  function seenBox(el) {
    let box = { l: 0, t: 0, r: vw, b: vh }
    for (let a = el.parentElement; a && a !== document.documentElement; a = a.parentElement) {
      const cs = style(a)
      if (clips(cs)) box = meet(box, inner(a))
      if (cs.position === 'fixed') break
    }
    return box
  }
  /** The line boxes of the text inside el (or of one text node). */
  function lineRects(node) {
    const range = document.createRange()
    range.selectNodeContents(node)
    return [...range.getClientRects()].filter((r) => r.width > 0.5 && r.height > 0.5)
  }
  function lines(el) {
    const tops = []
    for (const r of lineRects(el)) {
      const mid = (r.top + r.bottom) / 2
      if (!tops.some((t) => Math.abs(t.mid - mid) < Math.max(3, Math.min(t.h, r.height) / 2))) tops.push({ mid, h: r.height })
    }
    return tops.length
  }
  const textNodes = (root) => {
    const out = []
    const walk = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, {
      acceptNode: (n) => (n.nodeValue.trim() && n.parentElement && !n.parentElement.closest('script, style, noscript, option') ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_REJECT),
    })
    while (walk.nextNode()) out.push(walk.currentNode)
    return out
  }
  /** Whether a box between el and its ancestor `top` scrolls (what it hides can be scrolled to). */
  function scrollsBetween(el, top) {
    for (let a = el; a && a !== top; a = a.parentElement) {
      const cs = style(a)
      if (/auto|scroll/.test(cs.overflowX + cs.overflowY)) return true
    }
    return false
  }
  const all = [...document.body.querySelectorAll('*')].filter((el) => !(el instanceof SVGElement) || el.tagName === 'svg')

  // 1. Sideways scrolling of the page as a whole.
  const root = document.scrollingElement || document.documentElement
  if (root.scrollWidth > root.clientWidth + 1) add('sideways', document, `document ${root.scrollWidth} px wide in a ${root.clientWidth} px window`)
  for (const c of document.querySelectorAll('.shell .content')) {
    if (c.scrollWidth > c.clientWidth + 1) add('sideways', c, `content ${c.scrollWidth} px wide in ${c.clientWidth} px`)
  }

  // 2. Tables: the last column in view, or a scroll bar that shows.
  for (const table of document.querySelectorAll('table')) {
    if (!shown(table)) continue
    const head = table.tHead?.rows[table.tHead.rows.length - 1]
    const row = head ?? table.tBodies[0]?.rows[0]
    if (!row || !row.cells.length) continue
    const last = row.cells[row.cells.length - 1]
    const lr = last.getBoundingClientRect()
    let box = seenBox(table)
    const card = table.parentElement?.closest(CARD)
    if (card) box = meet(box, inner(card))
    if (lr.left < box.l - 1 || lr.right > box.r + 1) {
      let bar = null
      for (let a = table.parentElement; a && a !== card?.parentElement; a = a.parentElement) {
        const cs = style(a)
        if ((cs.overflowX === 'auto' || cs.overflowX === 'scroll') && a.scrollWidth > a.clientWidth + 1) {
          const thick = a.offsetHeight - a.clientHeight - parseFloat(cs.borderTopWidth) - parseFloat(cs.borderBottomWidth)
          if (thick > 0 && cs.scrollbarWidth !== 'none') bar = a
          break
        }
      }
      const out = Math.round(Math.max(box.l - lr.left, lr.right - box.r))
      if (!bar) add('table', table, `last column «${last.textContent.trim().slice(0, 30)}» ${out} px outside the table's box, no scroll bar`)
      // A short table (four columns or fewer, such as a card's leaderboard)
      // fits its box: a scroll bar there hides a column few would look for.
      else if (row.cells.length <= 4) add('table', table, `last column «${last.textContent.trim().slice(0, 30)}» of ${row.cells.length} ${out} px outside the table's box, behind a scroll bar`)
    }
    // Cells read from the same side as their header (right to left too).
    if (head) {
      const side = (cell) => {
        const rects = lineRects(cell)
        if (!rects.length) return ''
        const c = inner(cell)
        const l = Math.min(...rects.map((r) => r.left)) - c.l
        const r = c.r - Math.max(...rects.map((r) => r.right))
        return l > r + 8 ? 'right' : r > l + 8 ? 'left' : ''
      }
      const heads = [...head.cells].map(side)
      for (const tr of [...(table.tBodies[0]?.rows ?? [])].slice(0, 3)) {
        if (tr.cells.length !== heads.length) continue
        ;[...tr.cells].forEach((cell, i) => {
          const s = side(cell)
          if (heads[i] && s && s !== heads[i]) add('align', cell, `reads from the ${s} under a header read from the ${heads[i]}`)
        })
      }
    }
    // Row actions on one line.
    const body = table.tBodies[0]?.rows[0]
    const cell = body?.cells[body.cells.length - 1]
    if (cell) {
      const acts = [...cell.querySelectorAll('button, a, [role=switch], .el-switch, input[type=checkbox]')].filter((a) => shown(a) && !a.parentElement.closest('button, a, .el-switch'))
      const mids = acts.map((a) => {
        const r = a.getBoundingClientRect()
        return { mid: (r.top + r.bottom) / 2, h: r.height }
      })
      if (mids.some((m) => Math.abs(m.mid - mids[0].mid) > Math.min(m.h, mids[0].h) / 2)) add('actions', cell, `${acts.length} row actions on more than one line`)
    }
  }

  // 3. Things that must stay on one line.
  // (a figure: a `num`, or a box named …-value, …-fig or …-price holding one run of text)
  const figure = (el) =>
    el.matches('.num') ||
    ([...el.classList].some((c) => /(^|[-_])(value|fig|price)$/.test(c)) &&
      !/flex|grid/.test(style(el).display) &&
      [...el.children].every((c) => style(c).display === 'inline'))
  for (const el of document.querySelectorAll('th, .badge, .el-tag, .tag, .num, [class*="value"], [class*="fig"], [class*="price"]')) {
    if (!shown(el) || !el.textContent.trim() || (!el.matches('th, .badge, .el-tag, .tag') && !figure(el))) continue
    // (a figure in a table cell may break between its words, as the cell's other texts do)
    if (el.matches('input, textarea') || (el.matches('.num') && el.closest('td'))) continue
    if (lines(el) > 1) add('wrap', el, `broken over ${lines(el)} lines`)
  }

  // Short labels in table cells ("Credit top-up", a date) broken inside a word.
  for (const td of document.querySelectorAll('td')) {
    if (!shown(td)) continue
    for (const n of textNodes(td)) {
      const text = n.nodeValue.trim()
      if (text.length > 16 || n.parentElement.closest('button, a, .badge')) continue
      const words = text.split(/\s+/).length
      const l = lines(n)
      if (l > words) {
        add('wrap', n.parentElement, `a ${words}-word label broken over ${l} lines`)
        break
      }
    }
  }

  // 4. Clipped text: a box that hides its overflow cuts a text of its own.
  for (const el of all) {
    const cs = style(el)
    if (!clips(cs) || el.matches('input, textarea, select') || !shown(el)) continue
    const clipX = cs.overflowX === 'hidden' || cs.overflowX === 'clip'
    const clipY = cs.overflowY === 'hidden' || cs.overflowY === 'clip'
    if (!clipX && !clipY) continue
    const box = inner(el)
    for (const n of textNodes(el)) {
      const owner = n.parentElement
      if (!shown(owner) || scrollsBetween(owner, el)) continue
      const rects = lineRects(n)
      const cutX = clipX && rects.some((r) => r.left < box.l - 1 || r.right > box.r + 1)
      const cutY = clipY && rects.some((r) => r.top < box.t - 1 || r.bottom > box.b + 1)
      if (!cutX && !cutY) continue
      // An ellipsis that stands for the rest, with the whole text as its title, is fine.
      const ocs = style(owner)
      const ellipsis = ocs.textOverflow === 'ellipsis' || ocs.webkitLineClamp !== 'none' || cs.textOverflow === 'ellipsis' || cs.webkitLineClamp !== 'none'
      const titled = !!owner.closest('[title]')?.getAttribute('title')?.trim()
      if (ellipsis && titled) continue
      add('clipped', owner, `${cutX ? 'cut at the side' : 'cut at the bottom'}${ellipsis ? ' (ellipsis without a title)' : ''}`)
      break
    }
  }

  // 5. Text that sticks out of its card, bar or menu entry.
  for (const n of textNodes(document.body)) {
    const owner = n.parentElement
    if (!shown(owner)) continue
    const box = owner.closest(CONTAINER)
    if (!box) continue
    const b = box.getBoundingClientRect()
    const seen = seenBox(n)
    for (const r of lineRects(n)) {
      const vis = meet({ l: r.left, t: r.top, r: r.right, b: r.bottom }, seen)
      if (vis.r - vis.l < 1 || vis.b - vis.t < 1) continue
      if (vis.l < b.left - 1 || vis.r > b.right + 1) {
        add('spills', owner, `text ${Math.round(Math.max(b.left - vis.l, vis.r - b.right))} px out of ${describe(box).split(' «')[0]}`)
        break
      }
    }
  }

  // 6. Texts on top of each other (what can be seen of them).
  const boxes = []
  for (const n of textNodes(document.body)) {
    const owner = n.parentElement
    if (!shown(owner)) continue
    const seen = seenBox(n)
    for (const r of lineRects(n)) {
      const v = meet({ l: r.left, t: r.top, r: r.right, b: r.bottom }, seen)
      // (a sliver of a line its box cuts off, as below a clamped brand, is not a text shown)
      if (v.r - v.l > 1 && v.b - v.t > Math.max(1, 0.5 * (r.bottom - r.top))) boxes.push({ n, owner, ...v })
    }
  }
  // Whether both texts show where they meet: not when the one on top sits on
  // an opaque box placed over the other on purpose (a pinned column, a
  // floating panel); an opaque box pushed over it by the flow (a button row
  // running into the next column) counts as overlap.
  function bothSeen(a, b) {
    const x = (Math.max(a.l, b.l) + Math.min(a.r, b.r)) / 2
    const y = (Math.max(a.t, b.t) + Math.min(a.b, b.b)) / 2
    const top = document.elementFromPoint(x, y)
    if (!top) return false
    const upper = a.owner.contains(top) || top.contains(a.owner) ? a : b.owner.contains(top) || top.contains(b.owner) ? b : null
    if (!upper) return false
    const lower = upper === a ? b : a
    let opaque = false
    let placed = false
    for (let e = upper.owner; e && !e.contains(lower.owner); e = e.parentElement) {
      const cs = style(e)
      const bg = cs.backgroundColor
      const alpha = bg === 'transparent' ? 0 : Number((/rgba\([^)]*,\s*([\d.]+)\)/.exec(bg) ?? [0, 1])[1])
      if (alpha > 0.9) opaque = true
      if (/sticky|fixed|absolute/.test(cs.position)) placed = true
    }
    return !(opaque && placed)
  }
  boxes.sort((a, b) => a.t - b.t)
  const reported = new Set()
  for (let i = 0; i < boxes.length; i++) {
    const a = boxes[i]
    for (let j = i + 1; j < boxes.length && boxes[j].t < a.b; j++) {
      const b = boxes[j]
      if (a.n === b.n) continue
      const w = Math.min(a.r, b.r) - Math.max(a.l, b.l)
      const h = Math.min(a.b, b.b) - Math.max(a.t, b.t)
      // Glyph boxes of neighbouring lines touch; real overlap covers a good part of the smaller line.
      if (w > 2 && h > Math.min(a.b - a.t, b.b - b.t) * 0.35 && bothSeen(a, b)) {
        const key = describe(a.owner) + '|' + describe(b.owner)
        if (reported.has(key)) continue
        reported.add(key)
        add('overlap', a.owner, `covers ${describe(b.owner)}`)
      }
    }
  }

  // Text hidden under another box that the flow put there (a column running
  // into the next one); boxes placed over it on purpose (pinned, floating)
  // are fine.
  for (const { n, owner, l, t, r, b } of boxes) {
    const y = (t + b) / 2
    for (const x of [Math.min(r - 2, (l + r) / 2 + 40), (l + r) / 2]) {
      const hit = document.elementFromPoint(x, y)
      if (!hit || owner.contains(hit) || hit.contains(owner) || hit.closest(OVERLAY)) continue
      let placed = false
      for (let e = hit; e && !e.contains(owner); e = e.parentElement) if (/sticky|fixed|absolute/.test(style(e).position)) placed = true
      if (!placed) {
        add('covered', owner, `under ${describe(hit).split(' «')[0]}`)
        break
      }
    }
  }

  // 7. Letter spacing: none at all in Arabic (its letters join), and none that
  // spaces a word out in the other scripts but Chinese, Japanese and Korean.
  const lang = document.documentElement.lang
  if (!/^(zh|ja|ko)/.test(lang)) {
    const seen = new Set()
    for (const n of textNodes(document.body)) {
      const el = n.parentElement
      if (seen.has(el) || !shown(el)) continue
      seen.add(el)
      const cs = style(el)
      const spacing = parseFloat(cs.letterSpacing) || 0
      const joins = /[\u0600-\u06ff]/.test(n.nodeValue)
      if ((joins && spacing > 0) || spacing > 0.12 * parseFloat(cs.fontSize)) add('spacing', el, `letters ${spacing} px apart`)
    }
  }

  // 8. Charts drawn on canvases.
  for (const canvas of document.querySelectorAll('canvas')) {
    if (!shown(canvas) || !canvas.__frame) continue
    const scale = canvas.width / canvas.getBoundingClientRect().width || 1
    const px = (v) => Math.round(v / scale)
    const texts = canvas.__frame.filter((d) => d.kind === 'text')
    const rings = new Map()
    for (const a of canvas.__frame) {
      if (a.kind !== 'arc' || a.r < 20 * scale) continue
      const key = Math.round(a.x) + ',' + Math.round(a.y)
      const ring = rings.get(key) ?? { x: a.x, y: a.y, radii: new Set() }
      ring.radii.add(Math.round(a.r))
      rings.set(key, ring)
    }
    const chart = canvas.closest('.chart, .chart-box, .chart-card') ?? canvas.parentElement
    for (const t of texts) {
      if (t.l < -1 || t.t < -1 || t.r > canvas.width + 1 || t.b > canvas.height + 1) add('chart', chart, `«${t.text}» cut at the chart's edge`)
    }
    for (let i = 0; i < texts.length; i++) {
      for (let j = i + 1; j < texts.length; j++) {
        const a = texts[i]
        const b = texts[j]
        const w = Math.min(a.r, b.r) - Math.max(a.l, b.l)
        const h = Math.min(a.b, b.b) - Math.max(a.t, b.t)
        if (w > scale && h > scale) add('chart', chart, `«${a.text}» on «${b.text}»`)
      }
    }
    for (const ring of rings.values()) {
      const radii = [...ring.radii].sort((a, b) => a - b)
      const outer = radii[radii.length - 1]
      const hole = radii.length > 1 ? radii[0] : 0
      for (const t of texts) {
        const nx = Math.max(t.l, Math.min(ring.x, t.r))
        const ny = Math.max(t.t, Math.min(ring.y, t.b))
        const near = Math.hypot(nx - ring.x, ny - ring.y)
        const far = Math.max(...[[t.l, t.t], [t.r, t.t], [t.l, t.b], [t.r, t.b]].map(([x, y]) => Math.hypot(x - ring.x, y - ring.y)))
        if (near < outer - scale && far > hole + scale) add('chart', chart, `«${t.text}» drawn over the ring (radius ${px(outer)} px)`)
      }
    }
  }
  return problems
}
