// Pieces the fake server's areas share for their records.

/**
 * The create, change and delete routes of an editable list of records:
 * POST `base` adds {id, ...make(ctx), ...fields(ctx)} (the id after the
 * largest one), PUT `base/:id` lays `fields(ctx)` over the record and DELETE
 * `base/:id` removes it. `find(ctx, id)` gives the caller's record or fails
 * (404); `list()` is the area's array (rebuilt on every reset) and `kind`
 * names its ids; a record is answered as `pub(record)`.
 */
export function editableRoutes({ route, nextId }, { base, kind, list, find, make, fields, pub }) {
  route('POST', base, (ctx) => {
    const rows = list()
    const r = { id: nextId(kind, rows.reduce((m, x) => Math.max(m, x.id), 0) + 1), ...make(ctx), ...fields(ctx) }
    rows.push(r)
    return pub(r)
  })
  route('PUT', `${base}/:id`, (ctx) => {
    const r = find(ctx, ctx.params.id)
    Object.assign(r, fields(ctx))
    return pub(r)
  })
  route('DELETE', `${base}/:id`, (ctx) => {
    const r = find(ctx, ctx.params.id)
    list().splice(list().indexOf(r), 1)
    return {}
  })
}
