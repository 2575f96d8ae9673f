// The Debian package, built once by scripts/package.sh from the configured build: its files,
// its control fields (Depends as dpkg-shlibdeps computed it, with the theme's font), the desktop
// entry and AppStream metadata as the desktop's own validators see them, and the packaged program
// answering --version with no display.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join, resolve } from "node:path";
import { after, before, describe, test } from "node:test";

const ROOT = resolve(import.meta.dirname, "../..");
const VERSION = /project\(qlm_student VERSION (\S+)/.exec(readFileSync(join(ROOT, "CMakeLists.txt"), "utf8"))![1];
const LOCAL_CLOUD = /^QLM_LOCAL_CLOUD:BOOL=(\w+)$/m.exec(readFileSync(join(ROOT, "build", "CMakeCache.txt"), "utf8"))?.[1] !== "OFF";
const ENTRY = "usr/share/applications/com.quillmont.student.desktop";
const METAINFO = "usr/share/metainfo/com.quillmont.student.metainfo.xml";

const run = (program: string, args: string[], env = process.env) =>
  execFileSync(program, args, { encoding: "utf8", env, stdio: ["ignore", "pipe", "pipe"] });

describe("Debian package", () => {
  let out: string | undefined;
  let deb: string;
  let unpacked: string;

  before(() => {
    out = mkdtempSync(join(tmpdir(), "qlm-package-"));
    deb = run(join(ROOT, "scripts", "package.sh"), [out]).trim().split("\n").at(-1)!;
    unpacked = join(out, "root");
    run("dpkg-deb", ["-x", deb, unpacked]);
  });

  after(() => {
    if (out) rmSync(out, { recursive: true, force: true });
  });

  test("is named after the package, its version and the machine's architecture", () => {
    const arch = run("dpkg", ["--print-architecture"]).trim();
    assert.equal(basename(deb), `qlm-student_${VERSION}_${arch}.deb`);
    assert.equal(run("dpkg-deb", ["-f", deb, "Package"]).trim(), "qlm-student");
    assert.equal(run("dpkg-deb", ["-f", deb, "Version"]).trim(), VERSION);
    assert.equal(run("dpkg-deb", ["-f", deb, "Architecture"]).trim(), arch);
  });

  test("holds the program, the desktop entry, the icons and the AppStream metadata", () => {
    const files = run("dpkg-deb", ["-c", deb])
      .split("\n")
      .map((line) => line.split(/\s+/).at(-1)!.replace(/^\.\//, ""));
    for (const file of [
      "usr/bin/qlm-student",
      ENTRY,
      METAINFO,
      "usr/share/icons/hicolor/128x128/apps/com.quillmont.student.png",
      "usr/share/icons/hicolor/256x256/apps/com.quillmont.student.png",
    ]) {
      assert.ok(files.includes(file), `${file} in ${files.join(", ")}`);
    }
    const mode = run("stat", ["-c", "%a", join(unpacked, "usr/bin/qlm-student")]).trim();
    assert.equal(mode, "755");
  });

  test("depends on the libraries the program links, WebKitGTK and GTK among them, and on the theme's font", () => {
    const depends = run("dpkg-deb", ["-f", deb, "Depends"]).split(",").map((d) => d.trim().split(" ")[0]);
    for (const needed of ["libwebkit2gtk-4.1-0", "libjavascriptcoregtk-4.1-0", "libgtk-3-0", "libc6", "fonts-inter"]) {
      assert.ok(depends.includes(needed), `${needed} in ${depends.join(", ")}`);
    }
  });

  test("says in its description which cloud the program talks to", () => {
    const description = run("dpkg-deb", ["-f", deb, "Description"]);
    const [synopsis, first] = description.split("\n");
    assert.equal(synopsis, "Quillmont Student App");
    assert.match(first, /^ The desktop client of Quillmont/);
    assert.match(description, LOCAL_CLOUD ? /Cloud flavour: local\./ : /Cloud flavour: production\./);
  });

  test("its desktop entry and AppStream metadata pass the validators", () => {
    run("desktop-file-validate", [join(unpacked, ENTRY)]);
    const appstream = run("appstreamcli", ["validate", "--no-net", join(unpacked, METAINFO)]);
    assert.match(appstream, /Validation was successful/);
  });

  test("its program answers --version with no display", () => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    assert.equal(run(join(unpacked, "usr/bin/qlm-student"), ["--version"], env), `QLM Student ${VERSION}\n`);
  });
});
