// The key under which the idea store caches one list: the state filter ("a|b", one
// reference, or "all") and the folder filter ("all", "none" for unfiled ideas, or a
// folder id), e.g. "wfstate_inbox|wfstate_active|folder:none".

function stateReferences(states) {
  if (Array.isArray(states)) return states.filter((state) => state != null && state !== '');
  if (states == null || states === '') return [];
  return [states];
}

// The `idea_list` state filter: the references joined with ",", or none at all.
export function ideaListStateFilter(states) {
  const references = stateReferences(states);
  return references.length > 0 ? references.join(',') : undefined;
}

// The `idea_list` folder filter: none for no filter or "all", else "none" or the folder id.
export function ideaListFolderFilter(folder) {
  return folder == null || folder === '' || folder === 'all' ? undefined : folder;
}

export function ideaListKey(states, folder) {
  const references = stateReferences(states);
  const statePart = references.length > 0 ? references.join('|') : 'all';
  return `${statePart}|folder:${ideaListFolderFilter(folder) ?? 'all'}`;
}

export function ideaStateId(idea) {
  return idea?.workflow_state_id ?? '';
}

export function ideaMatchesListKey(idea, key) {
  const marker = key.lastIndexOf('|folder:');
  const statePart = marker < 0 ? key : key.slice(0, marker);
  const folderPart = marker < 0 ? 'all' : key.slice(marker + '|folder:'.length);
  const folderId = idea?.folder_id ?? null;
  if (folderPart === 'none' && folderId != null) return false;
  if (folderPart !== 'all' && folderPart !== 'none' && folderId !== folderPart) return false;
  return statePart === 'all' || statePart.split('|').includes(ideaStateId(idea));
}
