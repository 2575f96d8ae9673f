import { render } from "solid-js/web";

const root = document.getElementById("root");
if (root) {
  render(() => <div class="splash">Loading…</div>, root);
  const overlay = document.getElementById("boot-error");
  if (overlay) overlay.style.display = "none";
}
