// The English help centre: five categories, seventeen articles, bodies in Markdown.
// The Chinese tree in zh.js has the same shape, ids and order.
import { shortcutsArticleBody } from './shortcuts.js';

const SHORTCUTS_POINTER = 'For keyboard shortcuts, see **Getting started → Keyboard shortcuts**.';

const overview = `# What is Lumeno

Lumeno is a **local-first spatial thinking canvas**. Ideas are not rows in a list waiting to be filtered: you **place, connect and size** them by hand until they settle into judgement and decisions.

## How it differs

| | Typical notes / todo tools | Lumeno |
|---|---|---|
| Organisation | Folders, tags, lists | Spatial canvas: **position = state**, **connection = relation**, **size = weight** |
| Core action | Type, tick off, file away | **Drag to transition**; build your own workflow |
| Data | Often in someone's cloud | **Local SQLite**, privacy-first |

Lumeno sits beside other spatial canvas tools, but its focus is **accumulating, weighing and deciding** on ideas rather than free drawing or building a long-term knowledge graph.

## 60-second tour

1. Open **Ideas** in the left rail: the canvas with its state boxes.
2. Read the two welcome cards in the \`inbox\` box.
3. Press **New Idea** to capture a thought of your own.
4. Drag the new card into the \`active\` box to start working on it.
5. Come back to this **Help Center** any time from **Settings**.

## Welcome cards

On the first launch Lumeno places two welcome cards in the Inbox: **「欢迎来到Lumeno」** and **「Welcome to Lumeno」**. They carry the same content in Chinese and English. When you no longer need them, right-click a card and delete it.
`;

const semantics = `# Core semantics

Lumeno gives you three dimensions that you control by hand:

- **Position = state**: each state is a box on the canvas; the box an idea card sits in is its state.
- **Connection = relation**: a line between two states is a legal move — you draw *how ideas can travel*.
- **Size = weight**: the bigger a node, the more it weighs right now.

> This is the soul of the Lumeno workflow: what sets it apart from a generic whiteboard or a note list.

## Dimension discipline

Only **position**, **connection** and **size** get manual handles. Everything else — counts, recency, votes, history — is **derived**, **filtered** or shown as a **facet**, never drawn by hand.
`;

const states = `# State nodes & sinks

The map has six state nodes, each with a fixed colour.

- **States that show cards**: \`inbox\`, \`paused\`, \`active\`, \`review\`, \`voted\`.
- **States without cards**:
  - \`archived\` — the sink at the bottom: a drop target with a count badge; archived ideas live in the **Archive** module.
  - \`deleted\` — the trash; deleted ideas live in the **Trash** module.
- **Protected anchors**: \`inbox\`, \`archived\` and \`deleted\` (roles \`protected\` / \`system\`) cannot be deleted.

## Default linear layout

\`\`\`text
              inbox
                |
   paused <-> active <-> review
                 \\         /
                   voted
                     |
                 archived
\`\`\`

The layout is only a starting point: move, resize, add and wire states to fit your own process.
`;

const lifecycle = `# Lifecycle & palette

Every state has a **mid-luminance colour** tuned to the brand, so cards stay readable in both themes. The working state \`active\` belongs to the candle-amber family.

| State | Colour | Note |
|---|---|---|
| \`inbox\` | Sky blue | Capture entry, protected |
| \`paused\` | Grass green | On hold |
| \`active\` | Amber | In progress |
| \`review\` | Teal | Under review |
| \`voted\` | Soft purple | Voted |
| \`archived\` | Grey-blue | Archive sink, protected |

- **Node surfaces** mix the state colour into the surface colour.
- **Main-chain arrows** and the **minimap frame** use the brand colour.
`;

const workflowEdit = `# Customising the workflow

The map is always editable: there is no separate edit mode.

## Gestures on a state node

| Gesture | Effect |
|---|---|
| Drag the title bar | Move the box |
| Click the title | Open the state's list view |
| Double-click the title | Rename inline |
| Drag one of the eight handles (corners and edges, shown on hover) | Resize |
| Right-click a box | Rename, Edit, Delete (no Delete for protected states) |
| Right-click empty canvas | **Create state here** |

## Connections

- Drag from inside a box (not on a card) and release on the target state.
- \`inbox\` only has outgoing connections; \`archived\` only incoming ones.
- Click or right-click a pipe to break it.

## The state editor

Right-click a box and choose **Edit** to change its name, colour and roles (\`entry\`, \`map_visible\`, \`sink\`). The system state \`deleted\` cannot be edited.

> Layout changes are written after a 300 ms pause; the viewport is kept in session storage.
`;

const cards = `# Idea card gestures

- **Drag** a card into another box to move it; an illegal target bounces the card back and flashes.
- **Double-click** opens the in-canvas editor.
- **Right-click** opens the menu: rename, export Obsidian Markdown, move to a state, delete to the trash.
- **Click** frames the card; the statistics panel follows it.
- **Ctrl / Cmd + click** multi-selects and raises the bulk bar.
- **Hover** for about 300 ms to preview the title and body.

${SHORTCUTS_POINTER}

## Bulk move

The bulk bar shows how many cards are selected, a list of target states and a **Move** button; **Clear selection** ends the selection.

## Transition rules

- A legal target moves the card silently, with the reason "map drag-drop".
- An illegal target bounces the card back and flashes the target box.
- A drop on empty canvas bounces the card back.
- \`select\` and \`archive\` transitions ask for a reason.
`;

const connections = `# Connecting & breaking

- **Connect**: drag from inside a state box (not on a card) and release on the target state.
- **Break**: click or right-click a pipe to break it silently; a two-way connection breaks in both directions.
- **Inspect**: double-click a pipe to open its details.
- **Hover** a pipe and it glows.

${SHORTCUTS_POINTER}

> Connecting and breaking is still experimental.
`;

const navigation = `# Pan, zoom & minimap

- **Scroll** zooms around the cursor; **WASD**, dragging empty canvas or middle-dragging pans.
- The **minimap** at the bottom left shows the whole map with a translucent viewport frame; drag the frame to move.

${SHORTCUTS_POINTER}

## Breadcrumbs

| View | Path |
|---|---|
| Map | Ideas |
| List | Ideas › {state name} |
| Edit | Ideas › {state name} › {title} |

Every segment can be clicked; **Esc** goes back one level.

## Stats sidebar

State counts at the top, the 10 most recently edited ideas below, with **Show more**.
`;

const editing = `# Editor & export

- The in-canvas editor **replaces the canvas** while you write.
- **Top bar**: back, the state chip and the save status.
- **No body length limit**; changes are **saved automatically** about 1.2 s after you stop typing.
- **Unsaved new drafts** are kept in local storage and restored the next time.
- The collapsible **right rail** holds review, voting, linked work and decision records.
- **Export to Obsidian Markdown** from the editor or from the card menu.
- **Delete** moves the idea to the trash, with an optional reason.
`;

const archiveTrash = `# Archive & trash

- **Archive** an idea by dragging it into \`archived\` or through the card menu.
- The **Archive** module searches, previews, opens with a double-click and restores to a legal state.
- Clicking the \`archived\` title on the map opens its grid list.
- **Deleted** ideas go to the **Trash** module, where they can be restored or purged, filtered by time.

| States | On the canvas | Module |
|---|---|---|
| \`inbox\` … \`voted\` | Shown | Ideas |
| \`archived\` | Hidden, badge count | Archive |
| \`deleted\` | Off-canvas | Trash |
`;

const todos = `# Todos

Todos are a **long-lived reference list**, not a time-driven task manager.

- **Active** and **Archive** tabs hold open and done todos.
- The **checkbox** completes a todo: it fades out and moves to the archive.
- **Double-click** a title to edit it.
- Delete archived todos one by one, or all at once with **Clear archive**.
- **New todo** puts an empty row at the top: **Shift+Enter** for a new line, **Enter** to submit.
- **Drag** to reorder the active list; the archive is sorted by completion time, newest first.
`;

const calendar = `# Calendar

## Browse mode

A month grid with navigation (‹ ›). Day cells show the **emoji markers** of their events — up to 10, then "…". Click a day to open edit mode.

## Edit mode

- **Left**: the events of the chosen day.
- **Centre**: the event editor.
- **Right**: a mini month and **Back to calendar**.

The default marker is ⭐. Dates are set by clicking calendar cells; there is no date-time input.
`;

const modulesNav = `# Module entries

The left rail switches between the workspaces:

- **Ideas** — the default landing page, the spatial canvas
- **Todos** — the long-lived reference list
- **Calendar** — month view and event editing
- **Archive** — archived ideas
- **Trash** — deleted ideas
- **Settings** — appearance, language, backup, updates and this help

The status bar at the bottom always shows the current version.
`;

const preferences = `# Theme & language

In **Settings**:

- **Theme**: light or dark, from the "Dusk & Tide" visual system; applied at once and remembered.
- **Language**: 中文 / English for the whole interface.

> The welcome cards exist in both languages whatever the setting; the language only decides which card the first-run dialog opens.
`;

const search = `# Global search

- The **search box in the top bar** searches across modules: ideas, todos and calendar events.
- The **state list view** has its own search box that filters the ideas of that state right in the page.
`;

const data = `# Backup & updates

In **Settings**:

- **Export Backup** writes the SQLite data of Lumeno to a local backup folder.
- **Check for Updates** only reads version information: nothing is downloaded or installed.
- The status bar always shows the version.

> Your data stays on this machine. Nothing is uploaded.
`;

export default [
  {
    id: 'start',
    label: 'Getting started',
    articles: [
      { id: 'overview', title: 'What is Lumeno', keywords: 'start overview intro canvas spatial local welcome', body: overview },
      {
        id: 'shortcuts',
        title: 'Keyboard shortcuts',
        keywords: 'keyboard shortcuts wasd esc delete scroll ctrl space editor',
        body: shortcutsArticleBody('en'),
      },
    ],
  },
  {
    id: 'concepts',
    label: 'Canvas · Concepts',
    articles: [
      { id: 'semantics', title: 'Core semantics', keywords: 'semantics position state connection relation size weight canvas', body: semantics },
      { id: 'states', title: 'State nodes & sinks', keywords: 'state node inbox archived deleted sink trash archive', body: states },
      { id: 'lifecycle', title: 'Lifecycle & palette', keywords: 'lifecycle colour color palette state transition inbox active', body: lifecycle },
      { id: 'workflow-edit', title: 'Customising the workflow', keywords: 'workflow state create delete rename wire resize edit structure', body: workflowEdit },
    ],
  },
  {
    id: 'gestures',
    label: 'Canvas · Gestures',
    articles: [
      {
        id: 'cards',
        title: 'Idea card gestures',
        keywords: 'idea card drag transition double-click edit right-click menu click select multi-select ctrl',
        body: cards,
      },
      { id: 'connections', title: 'Connecting & breaking', keywords: 'connection wire pipe break delete edge transition', body: connections },
      { id: 'navigation', title: 'Pan, zoom & minimap', keywords: 'pan zoom scroll wasd space minimap viewport navigation breadcrumb', body: navigation },
      { id: 'editing', title: 'Editor & export', keywords: 'edit save autosave export obsidian delete sidebar review', body: editing },
    ],
  },
  {
    id: 'modules',
    label: 'Modules',
    articles: [
      { id: 'archive-trash', title: 'Archive & trash', keywords: 'archive trash restore delete search archived deleted', body: archiveTrash },
      { id: 'todos', title: 'Todos', keywords: 'todo list active archive complete sort', body: todos },
      { id: 'calendar', title: 'Calendar', keywords: 'calendar month view event edit emoji date', body: calendar },
    ],
  },
  {
    id: 'global',
    label: 'Global',
    articles: [
      { id: 'modules-nav', title: 'Module entries', keywords: 'module sidebar nav ideas todos calendar archive trash settings', body: modulesNav },
      { id: 'preferences', title: 'Theme & language', keywords: 'theme light dark appearance language chinese english settings', body: preferences },
      { id: 'search', title: 'Global search', keywords: 'search find top bar global locate', body: search },
      { id: 'data', title: 'Backup & updates', keywords: 'backup export update check version data local', body: data },
    ],
  },
];
