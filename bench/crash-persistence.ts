// What the web engine has kept on disk when the program is killed (SIGKILL) a given time after the
// page wrote to its local storage, and right after an IndexedDB transaction completed: the facts
// behind how the client keeps a signed-in student (client/data/durable-signin.ts). Killed two ways:
// the program's own process alone (its web engine's helper processes then end by themselves), and
// the program with those helpers at once (as a crash of the session, the out-of-memory killer or a
// power cut ends them all).
//   scripts/bench.sh bench/crash-persistence.ts [tries per delay]
import { crash, startApp, waitInPage, type App } from "../e2e/harness.ts";

const tries = Number(process.argv[2] ?? 3);
type KillMode = "the program alone" | "the program and its helpers";
const MODES: KillMode[] = ["the program alone", "the program and its helpers"];
const LOCAL_STORAGE_DELAYS_MS = [0, 100, 250, 500, 750, 1000, 1500];
const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function ready(app: App): Promise<void> {
  await waitInPage(app.driver, `document.readyState === "complete" && document.querySelector("#root")?.childElementCount > 0`, 60_000);
}

async function killed(app: App, mode: KillMode): Promise<void> {
  if (mode === "the program alone") process.kill(app.pid(), "SIGKILL");
  else crash(app);
  await app.stop().catch(() => undefined);
}

/** Writes `key`, waits `delayMs`, kills the program and answers whether a new start finds the key. */
async function localStorageSurvives(mode: KillMode, delayMs: number, n: number): Promise<boolean> {
  const app = await startApp();
  await ready(app);
  const key = `qlm_crash_probe_${n}`;
  await app.driver.executeScript(`localStorage.setItem(arguments[0], "kept");`, key);
  await pause(delayMs);
  await killed(app, mode);
  const again = await startApp({ dataHome: app.dataHome });
  await ready(again);
  const found = await again.driver.executeScript<string | null>(`return localStorage.getItem(arguments[0]);`, key);
  await again.stop();
  return found === "kept";
}

/** Puts a record in IndexedDB, kills the program as soon as the transaction completed, and looks again. */
async function indexedDbSurvives(mode: KillMode, n: number): Promise<boolean> {
  const app = await startApp();
  await ready(app);
  const open = `const opening = indexedDB.open("qlm_crash_probe", 1);
    opening.onupgradeneeded = () => opening.result.createObjectStore("records");`;
  const written = await app.driver.executeAsyncScript<string>(
    `const done = arguments[arguments.length - 1];
     ${open}
     opening.onerror = () => done("open failed");
     opening.onsuccess = () => {
       const tx = opening.result.transaction("records", "readwrite");
       tx.objectStore("records").put("kept", arguments[0]);
       tx.oncomplete = () => done("ok");
       tx.onerror = () => done("write failed");
     };`,
    `r${n}`,
  );
  if (written !== "ok") throw new Error(`IndexedDB write: ${written}`);
  await killed(app, mode);
  const again = await startApp({ dataHome: app.dataHome });
  await ready(again);
  const found = await again.driver.executeAsyncScript<string | null>(
    `const done = arguments[arguments.length - 1];
     ${open}
     opening.onerror = () => done(null);
     opening.onsuccess = () => {
       const get = opening.result.transaction("records").objectStore("records").get(arguments[0]);
       get.onsuccess = () => done(get.result ?? null);
       get.onerror = () => done(null);
     };`,
    `r${n}`,
  );
  await again.stop();
  return found === "kept";
}

let n = 0;
const rows: string[] = [];
for (const mode of MODES) {
  for (const delay of LOCAL_STORAGE_DELAYS_MS) {
    let kept = 0;
    for (let i = 0; i < tries; i++) if (await localStorageSurvives(mode, delay, n++)) kept++;
    rows.push(`${mode} killed: local storage written ${delay} ms before: kept ${kept} of ${tries}`);
    console.error(rows.at(-1));
  }
  let kept = 0;
  for (let i = 0; i < tries; i++) if (await indexedDbSurvives(mode, n++)) kept++;
  rows.push(`${mode} killed: IndexedDB transaction just completed: kept ${kept} of ${tries}`);
  console.error(rows.at(-1));
}
console.log(`\nWhat the web engine kept when the program was killed (SIGKILL):\n${rows.map((r) => `  ${r}`).join("\n")}`);
