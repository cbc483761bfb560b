// The keyboard shortcut table shown by the help centre's "Keyboard shortcuts" article, and how a
// key code is written in each language. Seven groups, in the order the article lists them.
export const SHORTCUT_GROUPS = [
  {
    id: 'global',
    label: { zh: '全局', en: 'Global' },
    items: [
      { key: 'Ctrl+Space', platform: 'desktop', effect: { zh: '显示并聚焦窗口，切换到想法模块（macOS 使用 Control 键，非 ⌘）', en: 'Show and focus the window, switch to Ideas (macOS uses Control, not ⌘)' } },
    ],
  },
  {
    id: 'navigation',
    label: { zh: '画布导航', en: 'Canvas navigation' },
    items: [
      { key: 'Scroll', effect: { zh: '以光标为中心缩放', en: 'Zoom centred on the cursor' } },
      { key: 'Shift+Scroll', effect: { zh: '滚动状态框内的想法列表（光标在状态框上时）', en: 'Scroll the idea list inside a state box (while the cursor is over it)' } },
      { key: 'WASD', effect: { zh: '持续平移（画布聚焦、非编辑/列表视图、非移动端）', en: 'Continuous pan (canvas focused, not in edit/list view, not mobile)' } },
      { key: 'Empty drag', effect: { zh: '在画布空白处左键拖拽平移（带惯性）', en: 'Left-drag on empty canvas to pan (with inertia)' } },
      { key: 'Middle-drag', effect: { zh: '中键拖拽平移（带惯性）', en: 'Middle-drag to pan (with inertia)' } },
    ],
  },
  {
    id: 'selection',
    label: { zh: '选择与焦点', en: 'Selection & focus' },
    items: [
      { key: 'Mod+Click', effect: { zh: '多选想法卡', en: 'Multi-select idea cards' } },
      { key: 'Tab', effect: { zh: '聚焦连线（SVG 可访问性）', en: 'Focus a connection (SVG accessibility)' } },
    ],
  },
  {
    id: 'action',
    label: { zh: '打开与编辑', en: 'Open & edit' },
    items: [
      { key: 'Double-click', effect: { zh: '打开想法编辑器或连线 Inspector', en: 'Open idea editor or connection Inspector' } },
      { key: 'Enter', effect: { zh: '打开聚焦的卡 / 选中或聚焦的连线 Inspector', en: 'Open focused card or selected/focused connection Inspector' } },
      { key: 'Space', effect: { zh: '激活聚焦的想法卡或连线（同 Enter）', en: 'Activate focused idea card or connection (same as Enter)' } },
    ],
  },
  {
    id: 'editor',
    label: { zh: '编辑器（Markdown）', en: 'Editor (Markdown)' },
    items: [
      { key: 'Mod+B', effect: { zh: '粗体', en: 'Bold' } },
      { key: 'Mod+I', effect: { zh: '斜体', en: 'Italic' } },
      { key: 'Mod+K', effect: { zh: '插入链接', en: 'Insert link' } },
      { key: 'Mod+E', effect: { zh: '行内代码', en: 'Inline code' } },
      { key: 'Mod+S', effect: { zh: '保存', en: 'Save' } },
      { key: 'Tab', effect: { zh: '缩进选中行', en: 'Indent selected lines' } },
      { key: 'Shift+Tab', effect: { zh: '减少缩进', en: 'Outdent selected lines' } },
      { key: 'Enter', effect: { zh: '继续列表项', en: 'Continue list item' } },
      { key: 'Shift+Enter', effect: { zh: '换行', en: 'New line' } },
    ],
  },
  {
    id: 'cancel',
    label: { zh: '断开与取消', en: 'Disconnect & cancel' },
    items: [
      { key: 'Delete', effect: { zh: '静默断开选中或聚焦的连线（与鼠标点击一致）', en: 'Silently break selected or focused connection (same as mouse click)' } },
      { key: 'Backspace', effect: { zh: '同 Delete（静默断开连线）', en: 'Same as Delete (silently break connection)' } },
      { key: 'Esc', effect: { zh: '逐层撤销：① 取消连线拖拽 → ② 清除卡多选/焦点 → ③ 取消选中连线 → ④ 关闭模态框/帮助中心/欢迎弹窗', en: 'Layered undo: ① cancel wire drag → ② clear card selection/focus → ③ deselect connection → ④ close modal / Help Center / welcome dialog' } },
    ],
  },
  {
    id: 'todo',
    label: { zh: '待办与搜索', en: 'Todos & search' },
    items: [
      { key: 'Shift+Enter', effect: { zh: '待办标题换行', en: 'New line in todo title' } },
      { key: 'Enter', effect: { zh: '提交待办 / 运行搜索', en: 'Submit todo / run search' } },
      { key: 'Esc', effect: { zh: '关闭搜索面板 / 取消待办编辑', en: 'Close search panel / cancel todo edit' } },
    ],
  },
];

export const KEY_LABELS = {
  'Mod': 'Ctrl / ⌘',
  'Scroll': { zh: '滚轮', en: 'Scroll' },
  'Shift+Scroll': { zh: 'Shift + 滚轮', en: 'Shift + scroll' },
  'WASD': 'WASD',
  'Empty drag': { zh: '空白处拖拽', en: 'Empty drag' },
  'Middle-drag': { zh: '中键拖拽', en: 'Middle-drag' },
  'Mod+Click': { zh: 'Ctrl / ⌘ + 单击', en: 'Ctrl / ⌘ + click' },
  'Tab': 'Tab',
  'Double-click': { zh: '双击', en: 'Double-click' },
  'Enter': 'Enter',
  'Space': 'Space',
  'Delete': 'Delete',
  'Backspace': 'Backspace',
  'Esc': 'Esc',
  'Mod+B': 'Ctrl / ⌘ + B',
  'Mod+I': 'Ctrl / ⌘ + I',
  'Mod+K': 'Ctrl / ⌘ + K',
  'Mod+E': 'Ctrl / ⌘ + E',
  'Mod+S': 'Ctrl / ⌘ + S',
  'Shift+Tab': 'Shift + Tab',
  'Shift+Enter': 'Shift + Enter',
  'Ctrl+Space': 'Ctrl + Space',
};

const DESKTOP_NOTE = { zh: '（仅桌面端）', en: ' (desktop app only)' };
const ARTICLE_TITLE = { zh: '快捷键一览', en: 'Keyboard shortcuts' };
const COLUMN_TITLES = { zh: ['按键', '效果'], en: ['Key', 'Effect'] };

function inLanguage(texts, language) {
  return texts[language] ?? texts.en;
}

// A code from the key-label table in the given language (English where it has one text per
// language and none for this one); any other code as it stands.
export function shortcutKeyLabel(code, language = 'en') {
  const label = KEY_LABELS[code];
  if (label === undefined) return code;
  return typeof label === 'string' ? label : inLanguage(label, language);
}

const row = (cells) => `${cells.map((cell) => `| ${cell} `).join('')}|`;

export function shortcutsArticleBody(language) {
  const [keyTitle, effectTitle] = inLanguage(COLUMN_TITLES, language);
  const groups = SHORTCUT_GROUPS.map((group) => {
    const rows = group.items.map((item) => {
      const effect = inLanguage(item.effect, language) + (item.platform === 'desktop' ? inLanguage(DESKTOP_NOTE, language) : '');
      return row([shortcutKeyLabel(item.key, language), effect]);
    });
    return [`## ${inLanguage(group.label, language)}`, '', row([keyTitle, effectTitle]), '|------|------|', ...rows].join('\n');
  });
  return [`# ${inLanguage(ARTICLE_TITLE, language)}`, ...groups].join('\n\n');
}
