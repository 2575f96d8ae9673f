/** The Lucide icon names inside an element, in document order ("chevron-right", "check", …). */
export function iconNames(element: Element): string[] {
  return [...element.querySelectorAll("svg.lucide")].map((svg) => {
    const names = [...svg.classList].filter((c) => c.startsWith("lucide-") && c !== "lucide-icon");
    return names[names.length - 1].slice("lucide-".length);
  });
}
