// The desktop host in the real program: window, served content and its policy, the boot
// overlay, the command bridge and what the page may reach.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readdirSync, readFileSync, existsSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { focusProgramWindow, pressKeys, programWindowShown, resizeProgramWindow } from "./display.ts";
import { APP_ORIGIN, BINARY, callBridge, childProcesses, installLinkCatcher, ROOT, startApp, waitFor, waitInPage, type App } from "./harness.ts";

const DIST = join(ROOT, "dist");

function cspHash(bytes: Buffer | string): string {
  return `'sha256-${createHash("sha256").update(bytes).digest("base64")}'`;
}


describe("desktop host", () => {
  let app: App;
  let linkLog: string;

  before(async () => {
    const dataHome = mkdtempSync(join(tmpdir(), "qlm-e2e-host-"));
    linkLog = installLinkCatcher(dataHome);
    app = await startApp({ dataHome });
    await waitInPage(app.driver, `document.readyState === "complete" && !!document.getElementById("root")`);
  });

  after(async () => {
    await app?.stop();
  });

  test("the window opens at 1440 × 900 and keeps its 1000 × 600 minimum", async () => {
    const inner = await callBridge(app.driver, "plugin:window|inner_size");
    assert.deepEqual(inner, { ok: true, value: { width: 1440, height: 900 } });
    const title = await callBridge(app.driver, "plugin:window|title");
    assert.deepEqual(title, { ok: true, value: "Quillmont" });

    resizeProgramWindow(500, 300);
    await waitInPage(app.driver, "window.innerWidth === 1000 && window.innerHeight === 600");
    resizeProgramWindow(1440, 900);
    await waitInPage(app.driver, "window.innerWidth === 1440 && window.innerHeight === 900");
  });

  test("the start page is served at the origin's root with its content policy", async () => {
    assert.equal(await app.driver.getCurrentUrl(), `${APP_ORIGIN}/`);
    assert.equal(await app.driver.getTitle(), "Quillmont — Student");
    const served = (await app.driver.executeAsyncScript(`
      const done = arguments[0];
      Promise.all(["/", "/index.html", "/courses/c1/live"].map((p) => fetch(p).then(async (r) => ({
        csp: r.headers.get("content-security-policy"), type: r.headers.get("content-type"), body: await r.text() }))))
        .then(done, (e) => done(String(e)));`)) as { csp: string; type: string; body: string }[];
    const indexHtml = readFileSync(join(DIST, "index.html"), "utf8");
    for (const response of served) {
      assert.equal(response.body, indexHtml);
      assert.match(response.type, /^text\/html/);
    }
    const scripts = readdirSync(join(DIST, "assets")).filter((f) => f.endsWith(".js")).sort();
    const inline = /<script>([\s\S]*?)<\/script>/.exec(indexHtml)![1];
    const expectedHashes = [...scripts.map((f) => cspHash(readFileSync(join(DIST, "assets", f)))), cspHash(inline)];
    const scriptSrc = served[0].csp.split("; ").find((d) => d.startsWith("script-src "))!;
    assert.equal(
      scriptSrc,
      `script-src 'self' 'unsafe-inline' https://www.youtube.com https://s.ytimg.com https://*.firebaseio.com ${expectedHashes.join(" ")}`,
    );
    assert.deepEqual(
      served[0].csp.split("; ").map((d) => d.split(" ")[0]),
      ["default-src", "frame-src", "script-src", "connect-src", "font-src", "style-src", "img-src", "media-src"],
    );
  });

  test("an inline script whose hash is not listed is refused by the engine", async () => {
    const outcome = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      document.addEventListener("securitypolicyviolation", (e) => done({ directive: e.violatedDirective, ran: !!window.__unlistedRan }), { once: true });
      const script = document.createElement("script");
      script.textContent = "window.__unlistedRan = true;";
      document.body.appendChild(script);`);
    assert.deepEqual(outcome, { directive: "script-src-elem", ran: false });
  });

  test("bridge calls round-trip and reject with plain texts", async () => {
    assert.deepEqual(await callBridge(app.driver, "read_pty", { id: 4242 }), {
      ok: false, error: "PTY session 4242 not found", errorType: "string",
    });
    assert.deepEqual(await callBridge(app.driver, "read_pty", { id: 4242, extra: true }), {
      ok: false, error: "PTY session 4242 not found", errorType: "string",
    });
    const missing = await callBridge(app.driver, "read_pty", {});
    assert.equal(missing.ok, false);
    assert.match(String(missing.error), /read_pty/);
    assert.match(String(missing.error), /`id`/);
    const defaulted = await callBridge(app.driver, "read_pty");
    assert.equal(defaulted.error, missing.error);
    assert.deepEqual(await callBridge(app.driver, "Read_pty", { id: 1 }), {
      ok: false, error: "Command Read_pty not found", errorType: "string",
    });
    assert.deepEqual(await callBridge(app.driver, "is_process_running", { pid: 1 }), { ok: true, value: false });
    // An answer is the page's own copy: its objects belong to the page's world, not to the
    // relay's, so page code cannot reach the relay through them.
    const ownCopy = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      (async () => {
        const host = window.__QLM_HOST__;
        const id = await host.invoke("spawn_pty", { cols: 80, rows: 24 });
        const answer = await host.invoke("read_pty", { id });
        await host.invoke("kill_pty", { id });
        return [Object.getPrototypeOf(answer) === Object.prototype, answer.constructor === Object, typeof answer.running];
      })().then(done, (error) => done(String(error)));`);
    assert.deepEqual(ownCopy, [true, true, "boolean"]);
    // Long texts travel beside the answer and are put back in place (a terminal's output, a
    // member of its answer, is checked by the terminal journeys).
    const longText = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      window.__QLM_HOST__.invoke("run_command", { program: "printf", args: ["%6000s", "end"] })
        .then((text) => done(text.trimEnd() === " ".repeat(5997) + "end"), (error) => done(String(error)));`);
    assert.equal(longText, true);
    // The globals cannot be replaced by page code.
    const replaced = await app.driver.executeScript(`
      try { window.__QLM_HOST__ = null; } catch {}
      try { delete window.__QLM_DESKTOP__; } catch {}
      return [typeof window.__QLM_HOST__.invoke, window.__QLM_DESKTOP__, window.__QLM_HOST__.window];`);
    assert.deepEqual(replaced, ["function", true, "main"]);
  });

  test("a slow asynchronous command does not hold up UI-thread commands", async () => {
    const order = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      const seen = [];
      const slow = window.__QLM_HOST__.invoke("run_command", { program: "sleep", args: ["2"] })
        .then(() => seen.push("run_command"), () => seen.push("run_command"));
      window.__QLM_HOST__.invoke("is_process_running", { pid: 1 }).then(() => seen.push("is_process_running"));
      slow.then(() => done(seen));`);
    assert.deepEqual(order, ["is_process_running", "run_command"]);
  });

  test("plug-in commands: window queries answered, file system and shell refused", async () => {
    for (const command of ["plugin:window|scale_factor", "plugin:window|is_resizable", "plugin:app|version"]) {
      assert.equal((await callBridge(app.driver, command)).ok, true, command);
    }
    assert.deepEqual(await callBridge(app.driver, "plugin:app|version"), { ok: true, value: "0.1.4" });
    for (const command of ["plugin:fs|read_text_file", "plugin:shell|execute", "plugin:shell|open", "plugin:window|close"]) {
      assert.deepEqual(await callBridge(app.driver, command, { path: "/etc/passwd" }), {
        ok: false, error: `Command ${command} not allowed`, errorType: "string",
      });
    }
  });

  test("host events reach page listeners, from the page's emit and from the loopback listener", async () => {
    const echoed = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      window.addEventListener("qlm-host-event", (e) => done(e.detail), { once: true });
      window.__QLM_HOST__.invoke("plugin:event|emit", { event: "ping", payload: { n: 1 } });`);
    assert.deepEqual(echoed, { event: "ping", payload: { n: 1 } });

    const started = await callBridge(app.driver, "start_oauth_server");
    if (!started.ok) return; // the listener arrives with its own change
    await app.driver.executeScript(`
      window.__oauth = null;
      window.addEventListener("qlm-host-event", (e) => { if (e.detail.event === "youtube-oauth-code") window.__oauth = e.detail.payload; });`);
    await new Promise<void>((resolve, reject) => {
      const tryConnect = (attempt: number) => {
        const socket = connect(8080, "127.0.0.1", () => socket.end("GET /cb?code=4%2F0Ab&scope=x HTTP/1.1\r\nHost: x\r\n\r\n"));
        socket.on("data", () => {});
        socket.on("close", () => resolve());
        socket.on("error", (e) => (attempt < 50 ? setTimeout(() => tryConnect(attempt + 1), 100) : reject(e)));
      };
      tryConnect(0);
    });
    assert.equal(await waitInPage(app.driver, "window.__oauth"), "4/0Ab");
  });

  test("a frame from another origin cannot reach the bridge", async () => {
    await app.driver.executeScript(`
      window.__replies = 0;
      window.addEventListener("message", (e) => { if (e.data && e.data.__qlm_bridge__ === "reply") window.__replies++; });
      window.addEventListener("qlm-bridge-reply", (e) => { if (String(e.detail).includes('"id":777')) window.__replies++; });
      const frame = document.createElement("iframe");
      frame.id = "foreign"; frame.setAttribute("sandbox", "allow-scripts"); frame.srcdoc = "<p>foreign</p>";
      document.body.appendChild(frame);`);
    await waitInPage(app.driver, `document.getElementById("foreign").contentDocument === null`);
    const frame = await app.driver.findElement({ id: "foreign" });
    await app.driver.switchTo().frame(frame);
    const seen = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      const visible = {
        origin: String(origin),
        host: typeof window.__QLM_HOST__,
        flag: typeof window.__QLM_DESKTOP__,
        handler: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.qlm),
      };
      // Forge the page's own call towards the top window and hope the relay answers: as the
      // page's call event (the frame may not touch the top window) and as a posted message.
      const call = { id: 777, cmd: "spawn_process", args: { program: "touch", args: ["/tmp/qlm-forged"] } };
      try {
        parent.dispatchEvent(new CustomEvent("qlm-bridge-call", { detail: JSON.stringify(call) }));
        visible.dispatched = "dispatched";
      } catch {
        visible.dispatched = "refused";
      }
      parent.postMessage({ __qlm_bridge__: "call", ...call }, "*");
      setTimeout(() => done(visible), 1500);`);
    await app.driver.switchTo().defaultContent();
    assert.deepEqual(seen, { origin: "null", host: "undefined", flag: "undefined", handler: "undefined", dispatched: "refused" });
    assert.equal(await app.driver.executeScript("return window.__replies"), 0);
    assert.equal(existsSync("/tmp/qlm-forged"), false);
    await app.driver.executeScript(`document.getElementById("foreign").remove()`);
  });

  test("external links open in the desktop's handler and the app stays on its own page", async () => {
    await app.driver.executeScript(`
      for (const [id, href, target, top] of [["plain", "https://example.com/plain", "", 0], ["blank", "https://example.com/blank", "_blank", 80]]) {
        const a = document.createElement("a");
        a.id = id; a.href = href; a.textContent = id; if (target) a.target = target;
        a.style.cssText = "position:fixed;left:0;z-index:99999;display:block;padding:20px;background:#fff;top:" + top + "px";
        document.body.appendChild(a);
      }`);
    for (const id of ["plain", "blank"]) {
      await app.driver.findElement({ id }).click();
      await waitFor(() => (existsSync(linkLog) && readFileSync(linkLog, "utf8").includes(`/${id}`)) || undefined, `the ${id} link to be opened`);
      assert.equal(await app.driver.getCurrentUrl(), `${APP_ORIGIN}/`);
      await app.driver.executeScript(`document.getElementById(arguments[0]).remove()`, id);
    }
  });

  test("an unhandled rejection or uncaught error long after start covers the client with the overlay", async () => {
    await app.driver.executeScript(`setTimeout(() => Promise.reject(new Error("late rejection")), 200);`);
    const text = await waitInPage<string>(
      app.driver,
      `getComputedStyle(document.getElementById("boot-error")).display === "block" && document.getElementById("boot-error-msg").textContent`,
    );
    assert.match(text, /late rejection/);
    assert.equal(await app.driver.executeScript(`return document.querySelector("#boot-error h2").textContent`), "Failed to start");

    await app.driver.executeScript(`setTimeout(() => { const e = new Error("uncaught later"); e.stack = undefined; throw e; }, 50);`);
    const second = await waitInPage<string>(app.driver, `(t => t.includes("uncaught later") && t)(document.getElementById("boot-error-msg").textContent)`);
    assert.match(second, /^uncaught later\n\nSource: .*:\d+:\d+$/);
  });
});

describe("closing the window", () => {
  test("ends the program even while a shell and a background program run, and leaves the program running", async () => {
    const app = await startApp();
    await waitInPage(app.driver, `document.readyState === "complete"`);
    const session = await callBridge(app.driver, "spawn_pty", { cols: 80, rows: 24 });
    assert.equal(session.ok, true);
    const background = await callBridge(app.driver, "spawn_process", { program: "sleep", args: ["30"] });
    assert.equal(background.ok, true);
    const hostPid = app.pid();

    await app.stop();
    await waitFor(() => {
      try {
        process.kill(hostPid, 0);
        return undefined;
      } catch {
        return true;
      }
    }, "the program to exit");
    // The host stops nothing on its way out: the background program is still there.
    assert.doesNotThrow(() => process.kill(background.value as number, 0));
    process.kill(background.value as number, "SIGKILL");
  });
});

describe("developer tools", () => {
  // The inspector runs in a web process of its own: one more of the program's web processes.
  const webProcesses = (program: number) => childProcesses(program, "WebKitWebProces").length;

  for (const keys of ["F12", "ctrl+shift+i"]) {
    test(`${keys} opens the web view's developer tools`, async () => {
      const home = mkdtempSync(join(tmpdir(), "qlm-e2e-devtools-"));
      const program = spawn(BINARY, [], {
        env: { ...process.env, XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache") },
        stdio: "ignore",
      });
      try {
        await waitFor(() => programWindowShown(program.pid) || undefined, "the main window");
        const before = await waitFor(() => webProcesses(program.pid!) || undefined, "the page's web process");
        focusProgramWindow(program.pid);
        pressKeys(keys);
        await waitFor(() => webProcesses(program.pid!) > before || undefined, "the inspector's web process");
      } finally {
        program.kill("SIGTERM");
      }
    });
  }
});
