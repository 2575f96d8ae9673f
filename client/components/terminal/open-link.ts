// Opens an address from the terminal's output the way lesson links open: as a new window, which the
// desktop host hands to the system's browser; the client itself never navigates away.

export function openLinkOutside(uri: string): void {
  if (!/^https?:\/\//i.test(uri)) return;
  const anchor = document.createElement("a");
  anchor.href = uri;
  anchor.target = "_blank";
  anchor.rel = "noopener noreferrer";
  anchor.click();
}
