// @vitest-environment jsdom
import { notifyManager, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiRequestError, useAppStore } from '../core';
import { WorkflowDrawer } from './WorkflowDrawer';

const api = vi.hoisted(() => ({
  workspaceHome: vi.fn(),
  sessionWorkflow: vi.fn(),
  agentBoard: vi.fn(),
  workspaceMembers: vi.fn(),
  saveSessionWorkflow: vi.fn(),
  applyRecommendedWorkflow: vi.fn(),
}));
vi.mock('../core', async (original) => ({ ...(await original<object>()), ...api }));
const toasts = vi.hoisted(() => ({
  info: vi.fn(),
  success: vi.fn(),
  warn: vi.fn(),
  error: vi.fn(),
}));
vi.mock('../ui', async (original) => ({ ...(await original<object>()), useToast: () => toasts }));

notifyManager.setScheduler((callback) => callback());

const iris = {
  agentId: 'sag_iris',
  name: 'Iris',
  avatar: 'I',
  state: 'idle',
  lastGrowth: 'Intake',
};

beforeEach(() => {
  for (const f of [...Object.values(api), ...Object.values(toasts)]) f.mockReset();
  api.workspaceHome.mockResolvedValue({
    projects: [{ id: 'p1', professionId: 'browser-qa', name: 'QA', createdAt: '' }],
    sessions: [{ id: 's1', projectId: 'p1' }],
  });
  api.sessionWorkflow.mockRejectedValue(
    new ApiRequestError({ message: 'down', status: 500, payload: null }),
  );
  api.agentBoard.mockResolvedValue([iris]);
  api.workspaceMembers.mockResolvedValue([]);
  useAppStore.setState({
    locale: 'en',
    backendUrl: 'http://server',
    currentProjectId: null,
    currentSessionId: 's1',
    openDrawer: 'workflow',
  });
});
afterEach(cleanup);

async function renderDrawer() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <WorkflowDrawer />
    </QueryClientProvider>,
  );
  await act(async () => {});
}

const save = () => screen.getByTestId('native-workflow-save') as HTMLButtonElement;
const nodeKeys = () =>
  screen.getAllByTestId('native-workflow-node').map((n) => n.getAttribute('data-key'));

describe('workflow drawer', () => {
  it('a failed read still offers the starter workflow, which saves with edits kept on failure', async () => {
    api.saveSessionWorkflow.mockRejectedValue(new Error('WORKFLOW_LOCKED'));
    await renderDrawer();
    expect(screen.getByText('Workflow request failed.')).toBeTruthy();
    expect(nodeKeys()).toEqual(['native_starter_ai', 'native_starter_human']);
    expect(screen.getByTestId('native-workflow-default-route').textContent).toBe(
      'Iris · AI first pass',
    );
    expect(screen.getByTestId('native-workflow-init').textContent).toBe(
      'Use recommended workflow · merchant-ops-loop',
    );

    fireEvent.click(screen.getByTestId('native-workflow-add-ai'));
    await act(async () => {
      fireEvent.click(save());
    });
    const [, sessionId, body] = api.saveSessionWorkflow.mock.calls[0];
    expect(sessionId).toBe('s1');
    expect(body.entryNodeKey).toBe('native_starter_ai');
    expect(body.workflowNodes.map((n: { type: string }) => n.type)).toEqual([
      'AI',
      'HUMAN_GATE',
      'AI',
    ]);
    expect(body.workflowEdges).toHaveLength(2);
    expect(toasts.error).toHaveBeenCalledWith('Workflow save failed: Error: WORKFLOW_LOCKED');
    expect(nodeKeys()).toHaveLength(3);
    expect(useAppStore.getState().openDrawer).toBe('workflow');
  });

  it('without teammates the AI step is named in a warning and saving is off', async () => {
    api.agentBoard.mockResolvedValue([]);
    api.sessionWorkflow.mockResolvedValue({ workflowNodes: [] });
    await renderDrawer();
    expect(screen.getByTestId('native-workflow-save-warning').textContent).toBe(
      '"AI first pass" needs an AI assignee.',
    );
    expect(save().disabled).toBe(true);
    // Without the AI step the human step alone can be saved, and cannot be removed.
    fireEvent.click(screen.getAllByTestId('native-workflow-node-remove')[0]);
    expect(nodeKeys()).toEqual(['native_starter_human']);
    expect(screen.queryByTestId('native-workflow-save-warning')).toBeNull();
    expect(save().disabled).toBe(false);
    expect((screen.getByTestId('native-workflow-node-remove') as HTMLButtonElement).disabled).toBe(
      true,
    );
  });

  it('without a current chat there is nothing to edit', async () => {
    useAppStore.setState({ currentSessionId: null });
    await renderDrawer();
    expect(screen.getByTestId('native-workflow-drawer').textContent).toBe(
      'Open a chat before editing its workflow.',
    );
    expect(api.sessionWorkflow).not.toHaveBeenCalled();
  });
});
