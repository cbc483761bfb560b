// The Markdown toolbar: thirteen tools in three clusters, their shortcuts and
// the key handling of the text area. `applyTool` runs a tool on { text, start, end }.
import {
  wrapSelection,
  toggleLinePrefix,
  toggleNumbering,
  insertBlock,
  insertLink,
} from './markdownOps.js';

const TABLE_TEMPLATE = '| Column | Column |\n| --- | --- |\n| Cell | Cell |\n';

export const MARKDOWN_TOOLS = [
  { id: 'bold', labelKey: 'mdEditor.bold', icon: 'B', shortcut: 'Mod+B',
    run: (input, t) => wrapSelection(input, '**', t('mdEditor.boldText')) },
  { id: 'italic', labelKey: 'mdEditor.italic', icon: 'I', shortcut: 'Mod+I',
    run: (input, t) => wrapSelection(input, '*', t('mdEditor.italicText')) },
  { id: 'strike', labelKey: 'mdEditor.strike', icon: 'S', shortcut: null,
    run: (input) => wrapSelection(input, '~~') },
  { id: 'heading', labelKey: 'mdEditor.heading', icon: 'H', shortcut: null,
    run: (input) => toggleLinePrefix(input, '## ') },
  { id: 'quote', labelKey: 'mdEditor.quote', icon: '❝', shortcut: null,
    run: (input) => toggleLinePrefix(input, '> ') },
  { id: 'code', labelKey: 'mdEditor.code', icon: '</>', shortcut: 'Mod+E',
    run: (input) => wrapSelection(input, '`') },
  { id: 'codeBlock', labelKey: 'mdEditor.codeBlock', icon: '{ }', shortcut: null,
    run: (input) => insertBlock(input, '```\n\n```\n') },
  { id: 'bulletList', labelKey: 'mdEditor.bulletList', icon: '•', shortcut: null,
    run: (input) => toggleLinePrefix(input, '- ') },
  { id: 'orderedList', labelKey: 'mdEditor.orderedList', icon: '1.', shortcut: null,
    run: (input) => toggleNumbering(input) },
  { id: 'taskList', labelKey: 'mdEditor.taskList', icon: '☑', shortcut: null,
    run: (input) => toggleLinePrefix(input, '- [ ] ') },
  { id: 'link', labelKey: 'mdEditor.link', icon: '🔗', shortcut: 'Mod+K',
    run: (input, t) => insertLink(input, t('mdEditor.linkText')) },
  { id: 'table', labelKey: 'mdEditor.table', icon: '▦', shortcut: null,
    run: (input) => insertBlock(input, TABLE_TEMPLATE) },
  { id: 'rule', labelKey: 'mdEditor.rule', icon: '―', shortcut: null,
    run: (input) => insertBlock(input, '\n---\n') },
];

// A thin rule follows each of these tools in the toolbar.
export const CLUSTER_ENDS = new Set(['strike', 'codeBlock', 'taskList']);

const TOOLS_BY_ID = new Map(MARKDOWN_TOOLS.map((tool) => [tool.id, tool]));

export function applyTool(toolId, input, t) {
  const tool = TOOLS_BY_ID.get(toolId);
  if (!tool) throw new Error(`unknown Markdown tool: ${toolId}`);
  return tool.run(input, t);
}

// The declared key shortcut of a tool: control+b for Mod+B.
export function ariaKeyShortcut(shortcut) {
  return shortcut ? shortcut.replace(/^Mod\+/, 'Control+').toLowerCase() : null;
}

const SHORTCUT_TOOLS = { b: 'bold', i: 'italic', k: 'link', e: 'code' };

// Under X11 Shift+Tab is the key ISO_Left_Tab, which WebKitGTK hands over with the key
// "Unidentified"; its code still names the Tab key.
function isTab(event, key) {
  return key === 'Tab' || (key === 'Unidentified' && event.code === 'Tab');
}

// What a key press in the text area asks for: { tool }, { save: true },
// { enter: true }, { tab: true, outdent }, or null for the browser's own handling.
export function textAreaKeyAction(event) {
  const mod = event.ctrlKey || event.metaKey;
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  if (mod && !event.altKey) {
    if (key === 's') return { save: true };
    if (!event.shiftKey && SHORTCUT_TOOLS[key]) return { tool: SHORTCUT_TOOLS[key] };
  }
  if (key === 'Enter' && !event.shiftKey && !event.ctrlKey && !event.metaKey) return { enter: true };
  if (isTab(event, key) && !mod && !event.altKey) return { tab: true, outdent: event.shiftKey };
  return null;
}
