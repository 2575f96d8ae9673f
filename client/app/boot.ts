// The guarded part of start-up: theme, watcher, mount. A throw shows the start page's
// boot-error overlay with the error's text and is rethrown for the page-wide handlers.

export interface BootSteps {
  applyTheme(): void;
  watchAuthState(): unknown;
  mount(root: HTMLElement): void;
}

export function bootErrorText(error: unknown): string {
  if (error instanceof Error) return error.stack || error.message;
  return String(error);
}

export function runBoot(steps: BootSteps, doc: Document = document): void {
  try {
    steps.applyTheme();
    // Lives as long as the page; its unsubscribe is not needed.
    steps.watchAuthState();
    const root = doc.getElementById("root");
    if (!root) return;
    steps.mount(root);
    const overlay = doc.getElementById("boot-error");
    if (overlay) overlay.style.display = "none";
  } catch (error) {
    const overlay = doc.getElementById("boot-error");
    const message = doc.getElementById("boot-error-msg");
    if (overlay && message) {
      overlay.style.display = "block";
      message.textContent = bootErrorText(error);
    }
    throw error;
  }
}
