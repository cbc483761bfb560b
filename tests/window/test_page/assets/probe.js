// The smoke test's page: checks the policy and the bridge from inside the page, writes what it
// saw as idea titles through the bridge (read back from the vault after exit), and answers the
// quick-capture event and the close request the way the real page does.
const shell = window.__LUMENO_SHELL__;
const status = document.getElementById('status');
// A save handed in first thing, while the vault may still be opening: it waits in the shell for
// the runtime, and must be written even when the window is closed before the opening ends.
const bootSave = shell?.invoke('idea_add', { title: 'probe: sent at boot', body: '' });
if (bootSave) document.body.dataset.state = 'sent';

function show(state, text, count = 0) {
  document.body.dataset.state = state;
  document.body.dataset.count = String(count);
  status.textContent = text;
}

async function rejection(promise) {
  try {
    await promise;
    return 'resolved';
  } catch (err) {
    return typeof err === 'string' ? err : `non-string ${String(err)}`;
  }
}

function injectedInlineScriptRuns() {
  const script = document.createElement('script');
  script.textContent = 'window.injectedRan = true;';
  document.head.append(script);
  return window.injectedRan === true;
}

function evalRuns() {
  try {
    return eval('1 + 1') === 2;
  } catch {
    return false;
  }
}

async function fetchBlocked(url) {
  try {
    await fetch(url);
    return false;
  } catch {
    return true;
  }
}

function frameHasBridge() {
  return new Promise((resolve) => {
    const frame = document.createElement('iframe');
    frame.src = './guide/';
    frame.onload = () => resolve(frame.contentWindow.__LUMENO_SHELL__ !== undefined);
    document.body.append(frame);
  });
}

async function checks() {
  const failures = [];
  const expect = (name, ok) => { if (!ok) failures.push(name); };
  expect('bridge', shell != null);
  if (shell == null) return failures;
  expect('members', Object.keys(shell).join(',') === 'invoke,listen,onCloseRequested,close,destroy');
  expect('inline start script', window.inlineStartRan === true);
  expect('injected inline script blocked', !injectedInlineScriptRuns());
  expect('eval blocked', !evalRuns());
  expect('fetch of own origin blocked', await fetchBlocked('./assets/probe.css'));
  expect('fetch of other origin blocked', await fetchBlocked('http://127.0.0.1:9/'));
  expect('no bridge in frames', !(await frameHasBridge()));
  expect('random uuid', typeof crypto.randomUUID === 'function');
  expect('not found', (await rejection(shell.invoke('Idea_add', { title: 'x' }))) === 'Command Idea_add not found');
  expect(
    'missing key',
    (await rejection(shell.invoke('idea_add', {}))) ===
      'invalid args `title` for command `idea_add`: command idea_add missing required key title',
  );
  const payload = await rejection(shell.invoke('idea_get', { id: 'idea_missing' }));
  expect('error payload', JSON.parse(payload).error_code !== undefined);
  // Messages nested deeper than any call needs, posted straight to the channel as a hostile page
  // would: each is refused before it is read, and the bridge goes on.
  const channel = window.webkit.messageHandlers.lumeno;
  const deep = (levels) => '{"a":'.repeat(levels) + '1' + '}'.repeat(levels);
  for (const text of [
    `{"kind":"invoke","cmd":"idea_list","args":${deep(100000)}}`,
    `{"kind":"invoke","cmd":"idea_list","args":{},"x":${deep(100000)}}`,
    '['.repeat(100000) + ']'.repeat(100000),
  ]) {
    const answer = JSON.parse(await channel.postMessage(text));
    expect('deep message refused', answer.ok === false && answer.error === 'request is not valid JSON: recursion limit exceeded');
  }
  expect('bridge after deep messages', Array.isArray(await shell.invoke('idea_list', {})));
  const id = await shell.invoke('idea_add', { title: 'probe: added through the bridge', body: '' });
  expect('idea_add answer', typeof id === 'string' && id.startsWith('idea_'));
  const idea = await shell.invoke('idea_get', { id });
  expect('idea_get answer', idea.title === 'probe: added through the bridge');
  expect('large answer whole', await largeAnswerWhole());
  return failures;
}

// In a vault holding the idea "probe: large answer of N" and N ideas "probe: large I 大大…" (180
// times), their listing is an answer of more than a megabyte: every one of them must arrive,
// whole. Then "probe: large answer whole" is added; elsewhere nothing is checked.
const LARGE_MARKER = 'probe: large answer of ';
async function largeAnswerWhole() {
  const ideas = await shell.invoke('idea_list', {});
  const marker = ideas.find((idea) => idea.title.startsWith(LARGE_MARKER));
  if (!marker) return true;
  const count = Number(marker.title.slice(LARGE_MARKER.length));
  const seen = new Set();
  for (const idea of ideas) {
    const match = /^probe: large (\d+) (大+)$/.exec(idea.title);
    if (match && match[2].length === 180) seen.add(Number(match[1]));
  }
  const bytes = new TextEncoder().encode(JSON.stringify(ideas)).length;
  const whole = bytes > 1 << 20 && seen.size === count && [...Array(count).keys()].every((i) => seen.has(i));
  if (whole) await shell.invoke('idea_add', { title: 'probe: large answer whole', body: '' });
  return whole;
}

// Counts the starts in the web view's local storage, which must outlive the program.
async function countStart() {
  const runs = Number(localStorage.getItem('probe-starts') ?? 0) + 1;
  localStorage.setItem('probe-starts', String(runs));
  await shell.invoke('idea_add', { title: `probe: start ${runs}`, body: '' });
}

async function start() {
  if (bootSave) await bootSave;
  const failures = await checks();
  if (failures.length > 0) {
    show('failed', `failed: ${failures.join(', ')}`);
    return;
  }
  await countStart();
  let captures = 0;
  await shell.listen('lumeno:quick-capture', async ({ event, payload }) => {
    captures += 1;
    show('captured', `quick capture ${captures}`, captures);
    await shell.invoke('idea_add', { title: `probe: ${event} ${captures} payload ${JSON.stringify(payload)}`, body: '' });
  });
  let closing = false;
  // In a vault that holds this idea the page holds every close and never lets go, as a hung page
  // would.
  const ideas = await shell.invoke('idea_list', {});
  const hangs = ideas.some((idea) => idea.title === 'probe: hold every close');
  await shell.onCloseRequested(async (request) => {
    if (closing) return;
    request.preventDefault();
    if (hangs) {
      show('held', 'holding the close');
      return;
    }
    await shell.invoke('idea_add', { title: 'probe: saved while the close was held', body: '' });
    closing = true;
    await shell.close();
  });
  show('ready', 'ready');
}

start().catch((err) => show('failed', `failed: ${err && err.stack ? err.stack : err}`));
