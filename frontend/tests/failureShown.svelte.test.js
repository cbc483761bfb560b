// Every view that shows a failed command reads the failure with toAppError: the shell's payload
// with or without a code, a text that is no JSON and the page's own time-out read the same in
// every view. The views run on the real bridge and facade over a stand-in for the shell.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { flushSync, mount, unmount } from 'svelte';
import { localeStore } from '../src/lib/stores/locale.svelte.js';
import TrashView from '../src/views/browse/TrashView.svelte';
import IdeaEditor from '../src/views/editor/IdeaEditor.svelte';
import SettingsView from '../src/views/settings/SettingsView.svelte';
import AgentWaitlistCard from '../src/views/settings/AgentWaitlistCard.svelte';

const TIME_OUT = Symbol('no answer');

// What the shell rejects with, and what the user reads (Chinese, the default language).
const FAILURES = [
  ['a payload with a code', '{"error":"database is locked","error_code":"storage_busy"}', '存储繁忙，请稍后重试'],
  ['a payload without a code', '{"error":"disk full"}', 'disk full'],
  ['a plain text', '注册失败 (500 Internal Server Error)', '注册失败 (500 Internal Server Error)'],
  ['the page time-out', TIME_OUT, '连接超时，请检查网络或重试'],
];

const IDEA = { id: 'idea_1', title: 'Kettle', body: 'b', workflow_state_id: 'wfstate_inbox', decisions: [], linked_todos: [], linked_events: [] };
const ANSWERS = {
  workflow_get: { workflow_id: 'default', states: [], transitions: [] },
  trash_list: [],
  idea_get: IDEA,
  perspective_list: [],
  vote_list: [],
  update_check: { current_version: '1.1.0', latest_version: '1.2.0', update_available: true, download: { url: 'https://example.test/dl' } },
};

// The shell's bridge: every command answers from ANSWERS except the refused one.
function installShell(refused, failure) {
  window.__LUMENO_SHELL__ = {
    invoke(command) {
      if (command !== refused) return Promise.resolve(ANSWERS[command] ?? null);
      return failure === TIME_OUT ? new Promise(() => {}) : Promise.reject(failure);
    },
  };
}

const find = (selector) => document.querySelector(selector);
const button = (name) => [...document.querySelectorAll('button')].find((el) => el.textContent.trim() === name);

async function shown(selector) {
  let el = null;
  await vi.waitFor(() => {
    flushSync();
    el = find(selector);
    expect(el).not.toBeNull();
  });
  return el;
}

async function press(name) {
  await vi.waitFor(() => {
    flushSync();
    expect(button(name)).toBeDefined();
  });
  button(name).click();
  flushSync();
}

// Each view: the command whose failure it shows, how it comes to call it, and where it shows it.
const VIEWS = [
  {
    label: 'the trash list',
    command: 'trash_list',
    view: TrashView,
    act: async () => {},
    where: '.trash-error',
  },
  {
    label: "the editor's export message",
    command: 'export_obsidian',
    view: IdeaEditor,
    props: { ideaId: IDEA.id },
    act: () => press('导出到 Obsidian'),
    where: '.idea-tools-message',
  },
  {
    label: 'the backup export',
    command: 'backup_export',
    view: SettingsView,
    act: () => press('导出备份'),
    where: '.settings-error',
  },
  {
    label: 'the update check',
    command: 'update_check',
    view: SettingsView,
    act: () => press('检查更新'),
    where: '.settings-error',
  },
  {
    label: 'the download hand-off',
    command: 'update_open_download',
    view: SettingsView,
    act: async () => {
      await press('检查更新');
      await press('打开下载页');
    },
    where: '.settings-error',
  },
  {
    label: 'the waitlist sign-up',
    command: 'waitlist_record_interest',
    view: AgentWaitlistCard,
    props: { onDismiss: () => {} },
    act: async () => {
      const field = find('.waitlist-form input');
      field.value = 'me@example.org';
      field.dispatchEvent(new Event('input', { bubbles: true }));
      await press('登记抢先体验');
    },
    where: '.waitlist-card .v-error',
  },
];

const CASES = VIEWS.flatMap((view) => FAILURES.map(([failure, reason, text]) => [view.label, failure, view, reason, text]));

describe('a failure as a view shows it', () => {
  let mounted = null;

  beforeAll(() => localeStore.setLocale('zh'));

  afterEach(() => {
    if (mounted) unmount(mounted);
    mounted = null;
    document.body.innerHTML = '';
    delete window.__LUMENO_SHELL__;
    vi.useRealTimers();
  });

  it.each(CASES)('%s: %s', async (_view, _failure, { command, view, props, act, where }, reason, text) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    if (reason === TIME_OUT) vi.useFakeTimers();
    installShell(command, reason);
    mounted = mount(view, { target: document.body, props: props ?? {} });
    flushSync();
    await act();
    if (reason === TIME_OUT) await vi.advanceTimersByTimeAsync(60000);
    expect((await shown(where)).textContent).toBe(text);
  });
});
