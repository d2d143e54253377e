// @vitest-environment jsdom
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { MessageCard } from '../core';
import { useAppStore } from '../core';
import { InlineCard } from './InlineCard';

const api = vi.hoisted(() => ({ decideApproval: vi.fn(), sourceAction: vi.fn() }));
vi.mock('./api', () => ({ chatsApi: api }));
const toasts = vi.hoisted(() => ({
  info: vi.fn(),
  success: vi.fn(),
  warn: vi.fn(),
  error: vi.fn(),
}));
vi.mock('../core', async (original) => ({ ...(await original<object>()), navigate: vi.fn() }));
vi.mock('../ui', async (original) => ({ ...(await original<object>()), useToast: () => toasts }));

let client: QueryClient;

function draw(card: MessageCard) {
  client = new QueryClient();
  const invalidated: unknown[] = [];
  vi.spyOn(client, 'invalidateQueries').mockImplementation(async (filters) => {
    invalidated.push(filters?.queryKey);
  });
  const onMessagePress = vi.fn();
  render(
    <QueryClientProvider client={client}>
      <div onClick={onMessagePress}>
        <InlineCard card={card} compact />
      </div>
    </QueryClientProvider>,
  );
  return { invalidated, onMessagePress, card: screen.queryByTestId('native-inline-card') };
}

beforeEach(() => {
  useAppStore.setState({
    locale: 'en',
    backendUrl: 'http://server',
    currentSessionId: 's1',
    currentProjectId: 'p1',
    taskAuditId: null,
    openDrawer: null,
  });
  Object.values(api).forEach((f) => f.mockReset());
  Object.values(toasts).forEach((f) => f.mockReset());
});
afterEach(cleanup);

describe('message cards', () => {
  it.each<[string, MessageCard, string]>([
    ['task defaults', { type: 'TASK', taskId: 'tsk_1234567890' }, 'TaskTask syncedtsk_1234Audit'],
    [
      'approval defaults',
      { type: 'APPROVAL', approvalId: 'a', risk: 'MEDIUM', status: 'PENDING' },
      'ApprovalApproval requiredMEDIUM · PENDINGApproveReject',
    ],
    [
      'approval resolved',
      { type: 'APPROVAL', approvalId: 'a', title: 'Ship', risk: 'HIGH', status: 'REJECTED' },
      'ApprovalShipHIGH · REJECTEDRejected',
    ],
    [
      'output with quality and review',
      {
        type: 'OUTPUT',
        artifactId: 'x',
        artifactTitle: 'Report.md',
        downloadUrl: '',
        qualityStatus: 'BLOCKED',
        qualityScore: 41,
        qualityReviewRequired: true,
      },
      'OutputReport.mdQA blocked 41Human review required before deliveryArtifacts',
    ],
    [
      'review without status shows no warning',
      {
        type: 'OUTPUT',
        artifactId: 'x',
        artifactTitle: 'R',
        downloadUrl: 'http://d',
        qualityReviewRequired: true,
      },
      'OutputROpenArtifacts',
    ],
    ['handoff defaults', { type: 'HANDOFF' }, 'HandoffAI → Next AI'],
    [
      'source falls back to its id',
      { type: 'SOURCE', sourceId: 'src-9', sourceTitle: '' },
      'Sourcesrc-9SummarizeSave',
    ],
  ])('%s', (_, card, text) => {
    expect(draw(card).card?.textContent).toBe(text);
  });

  it('an unknown card type is not drawn', () => {
    expect(draw({ type: 'POLL' } as unknown as MessageCard).card).toBeNull();
  });

  it('approving decides, invalidates the card set with approvals, and never reaches the message', async () => {
    api.decideApproval.mockResolvedValue({});
    const { invalidated, onMessagePress } = draw({
      type: 'APPROVAL',
      approvalId: 'ap 1',
      risk: 'LOW',
      status: 'PENDING',
    });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Approve' }));
    });
    expect(api.decideApproval).toHaveBeenCalledWith('http://server', 'ap 1', 'approve');
    expect(invalidated).toEqual(
      expect.arrayContaining([
        ['native-artifacts'],
        ['native-memory-items'],
        ['approvals'],
        ['session-detail', 'http://server', 's1'],
        ['session-tasks', 'http://server', 's1'],
      ]),
    );
    expect(toasts.success).toHaveBeenCalledWith('Approved');
    expect(onMessagePress).not.toHaveBeenCalled();
  });

  it('a failed decision shows nothing and changes nothing', async () => {
    api.decideApproval.mockRejectedValue(new Error('409'));
    const { invalidated } = draw({
      type: 'APPROVAL',
      approvalId: 'a',
      risk: 'LOW',
      status: 'PENDING',
    });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Reject' }));
    });
    expect(invalidated).toEqual([]);
    expect(Object.values(toasts).some((f) => f.mock.calls.length > 0)).toBe(false);
  });

  it('task audit and source save act through the store and the source operation', async () => {
    draw({ type: 'TASK', taskId: 't-9' });
    fireEvent.click(screen.getByRole('button', { name: 'Audit' }));
    expect(useAppStore.getState().taskAuditId).toBe('t-9');
    cleanup();

    api.sourceAction.mockResolvedValue({});
    draw({
      type: 'SOURCE',
      sourceId: 'src',
      sourceTitle: 'Pricing page',
      sourceUrl: 'https://e.test/p',
    });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    });
    expect(api.sourceAction).toHaveBeenCalledWith('http://server', 'src', 'save', {
      sessionId: 's1',
      projectId: 'p1',
      title: 'Pricing page',
      url: 'https://e.test/p',
    });
    expect(toasts.success).toHaveBeenCalledWith('Saved to memory');
  });
});
