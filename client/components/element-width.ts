// An element's width as a signal, following it as the window and the layout change. Null until the
// element has been measured (and where the engine cannot observe sizes).
import { createSignal, onCleanup, onMount, type Accessor } from "solid-js";

export function createElementWidth(element: () => HTMLElement | undefined): Accessor<number | null> {
  const [width, setWidth] = createSignal<number | null>(null);
  onMount(() => {
    const target = element();
    if (!target || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setWidth(target.getBoundingClientRect().width));
    observer.observe(target);
    onCleanup(() => observer.disconnect());
  });
  return width;
}
