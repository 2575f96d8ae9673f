// Where the page keeps the signed-in student, read and arranged from the journeys: the sign-in
// library's record in local storage, its IndexedDB store (where the previous version kept the
// student, and this one keeps a durable copy), and the mark between them (client/data/stored-signin.ts).

import type { WebDriver } from "selenium-webdriver";

/**
 * Leaves the signed-in student the way the previous version kept them: in the library's IndexedDB
 * store (its database, version, object store and record shape), and nothing of it in local storage.
 */
export async function keepAsPreviousVersion(driver: WebDriver): Promise<void> {
  const moved = await driver.executeAsyncScript<string>(
    `const done = arguments[0];
     const key = Object.keys(localStorage).find((k) => k.startsWith("firebase:authUser:"));
     if (!key) return done("no stored sign-in");
     const value = JSON.parse(localStorage.getItem(key));
     const opening = indexedDB.open("firebaseLocalStorageDb", 1);
     opening.onupgradeneeded = () => opening.result.createObjectStore("firebaseLocalStorage", { keyPath: "fbase_key" });
     opening.onerror = () => done("open failed: " + opening.error);
     opening.onsuccess = () => {
       const db = opening.result;
       const tx = db.transaction("firebaseLocalStorage", "readwrite");
       tx.objectStore("firebaseLocalStorage").put({ fbase_key: key, value });
       tx.oncomplete = () => {
         db.close();
         localStorage.removeItem(key);
         localStorage.removeItem("qlm_signin_store");
         done("ok");
       };
       tx.onerror = () => done("write failed: " + tx.error);
     };`,
  );
  if (moved !== "ok") throw new Error(`Keeping the student as the previous version did failed: ${moved}`);
}

/** The signed-in student's address in local storage, the mark, and whether the IndexedDB store exists. */
export async function signInStores(driver: WebDriver): Promise<{ record: string | null; marker: string | null; indexedDbStore: boolean }> {
  return driver.executeAsyncScript(
    `const done = arguments[0];
     const key = Object.keys(localStorage).find((k) => k.startsWith("firebase:authUser:"));
     indexedDB.databases().then((list) => done({
       record: key ? JSON.parse(localStorage.getItem(key)).email : null,
       marker: localStorage.getItem("qlm_signin_store"),
       indexedDbStore: list.some((d) => d.name === "firebaseLocalStorageDb"),
     }));`,
  );
}

/**
 * Settles just after the first frame that shows the lobby ("Sign out"), at once if it is shown
 * already: the moment a student sees themselves signed in.
 */
export async function lobbyFirstFrame(driver: WebDriver): Promise<void> {
  await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const shown = () => document.body !== null && document.body.innerText.includes("Sign out");
     const drawn = () => requestAnimationFrame(() => done());
     if (shown()) return drawn();
     const observer = new MutationObserver(() => {
       if (!shown()) return;
       observer.disconnect();
       drawn();
     });
     observer.observe(document.documentElement, { subtree: true, childList: true, characterData: true });`,
  );
}
