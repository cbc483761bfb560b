// Stand-in until the workflow store lands: the page shell only asks it about pending state saves.
export const workflowStore = {
  hasPendingStateSaves: () => false,
  flushStateSaves: async () => {},
  error: '',
};
