// A part of the workspace page mounted on its own: the page state (mounted,
// with its own socket client) provided to the component as WorkspaceView does.
import { mount, type VueWrapper } from '@vue/test-utils'
import type { Component } from 'vue'
import { createWsClient, type WsClient } from '@/api/ws'
import { WORKSPACE, createWorkspace, type Workspace } from '@/components/workspace/state'

export interface WorkspacePart {
  ws: Workspace
  client: WsClient
  wrapper: VueWrapper
}

export async function mountWorkspacePart(component: Component, { attach = false } = {}): Promise<WorkspacePart> {
  const client = createWsClient()
  const ws = createWorkspace({ ws: client })
  ws.mount()
  const i18n = await import('@/i18n')
  const wrapper = mount(component, {
    global: { provide: { [WORKSPACE as symbol]: ws }, mocks: { $t: i18n.translate } },
    attachTo: attach ? document.body : undefined,
  })
  return { ws, client, wrapper }
}
