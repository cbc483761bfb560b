// The notifications at the bottom of the window. Views call `showToast`; `ToastRegion` shows the
// list and runs each toast's own timing.
function createToastStore() {
  let toasts = $state([]);
  let lastId = 0;

  function dismissToast(id) {
    toasts = toasts.filter((toast) => toast.id !== id);
  }

  return {
    get toasts() {
      return toasts;
    },
    showToast({ message, type = 'info', action = null }) {
      const id = ++lastId;
      toasts = [...toasts, { id, message, type, action }];
      return id;
    },
    dismissToast,
    async runToastAction(id) {
      const toast = toasts.find((item) => item.id === id);
      dismissToast(id);
      if (!toast?.action) return;
      try {
        await toast.action.run();
      } catch {
        // the action reports its own failure (usually with a toast of its own)
      }
    },
  };
}

export const toastStore = createToastStore();
export const showToast = (toast) => toastStore.showToast(toast);
