// The guarded part of start-up: theme, watcher, mount. A throw shows the start page's
// boot-error overlay with the error's text and is rethrown for the page-wide handlers.

export interface BootSteps {
  applyTheme(): void;
  watchAuthState(): unknown;
  mount(root: HTMLElement): void;
}

// WebKit's stacks hold only the frames, so the message goes in front when the stack lacks it
// (the start page's own handlers use the same rule).
export function bootErrorText(error: unknown): string {
  if (!(error instanceof Error)) return String(error);
  const { stack, message } = error;
  if (stack && message && !stack.includes(message)) return `${error.name}: ${message}\n${stack}`;
  return stack || message;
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
