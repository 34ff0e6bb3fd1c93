// The program installed like any desktop program: its desktop entry and metainfo are valid,
// `cmake --install` and the Debian package put the executable, the entry, the metainfo and the
// icons where the desktop looks for them, and the package depends on the libraries the
// executable links against. Everything is installed into throwaway folders, never the system.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { buildDir, root } from "./x11.mjs";

const ID = "roz.ududivedad.uru";
const ICON_SIZES = [16, 24, 32, 48, 64, 128, 256];
const desktopEntry = path.join(root, "data", `${ID}.desktop`);
const metainfo = path.join(root, "data", `${ID}.metainfo.xml`);
const version = readFileSync(path.join(root, "CMakeLists.txt"), "utf8").match(
  /project\(\S+ VERSION (\d+\.\d+\.\d+)/,
)[1];

const scratch = mkdtempSync(path.join(tmpdir(), "mipo-package-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

function run(command, ...args) {
  return execFileSync(command, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
}

// The keys of the [Desktop Entry] group.
function desktopKeys(file) {
  const keys = {};
  for (const line of readFileSync(file, "utf8").split("\n")) {
    const pair = line.match(/^([A-Za-z]+)=(.*)$/);
    if (pair) keys[pair[1]] = pair[2];
  }
  return keys;
}

// Width and height from a PNG's header chunk.
function pngSize(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.toString("latin1", 1, 4), "PNG", `${file} is not a PNG`);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

// Checks an installed tree below `prefix` (the folder that holds bin/ and share/).
function checkInstalled(prefix) {
  const program = path.join(prefix, "bin", "zindra-mipo");
  assert.equal(run(program, "--version"), `Zindra Mipo ${version}\n`);

  const entry = path.join(prefix, "share", "applications", `${ID}.desktop`);
  const installedMetainfo = path.join(prefix, "share", "metainfo", `${ID}.metainfo.xml`);
  assert.equal(readFileSync(entry, "utf8"), readFileSync(desktopEntry, "utf8"));
  assert.equal(readFileSync(installedMetainfo, "utf8"), readFileSync(metainfo, "utf8"));

  // The entry starts the installed program and names the installed icon.
  const keys = desktopKeys(entry);
  assert.ok(existsSync(path.join(prefix, "bin", keys.Exec)), `Exec=${keys.Exec} is not installed`);
  const icons = path.join(prefix, "share", "icons", "hicolor");
  for (const size of ICON_SIZES) {
    const icon = path.join(icons, `${size}x${size}`, "apps", `${keys.Icon}.png`);
    assert.deepEqual(pngSize(icon), [size, size], icon);
  }
  assert.match(
    readFileSync(path.join(icons, "scalable", "apps", `${keys.Icon}.svg`), "utf8"),
    /<svg[\s>]/,
  );
}

test("the desktop entry and the metainfo pass their validators and name this release", () => {
  run("desktop-file-validate", desktopEntry);
  run("appstreamcli", "validate", "--no-net", metainfo);

  const keys = desktopKeys(desktopEntry);
  assert.equal(keys.Name, "Zindra Mipo");
  assert.equal(keys.Comment, "A lightweight floating desktop pet companion");
  const xml = readFileSync(metainfo, "utf8");
  assert.match(xml, new RegExp(`<launchable type="desktop-id">${ID}\\.desktop</launchable>`));
  // The newest release listed comes first and is the version being built.
  assert.equal(xml.match(/<release version="([^"]+)"/)[1], version);
});

test("cmake --install puts the program, its entry, metainfo and icons under the prefix", () => {
  const prefix = path.join(scratch, "prefix");
  run("cmake", "--install", buildDir, "--prefix", prefix);
  checkInstalled(prefix);
});

test("the Debian package installs into a fresh root and depends on the libraries it links", () => {
  const output = path.join(scratch, "cpack");
  run("cpack", "--config", path.join(buildDir, "CPackConfig.cmake"), "-B", output);
  const deb = path.join(
    output,
    `zindra-mipo_${version}_${run("dpkg", "--print-architecture").trim()}.deb`,
  );
  assert.ok(existsSync(deb), `no ${deb} among ${readdirSync(output)}`);

  assert.equal(run("dpkg-deb", "-f", deb, "Package").trim(), "zindra-mipo");
  assert.equal(run("dpkg-deb", "-f", deb, "Version").trim(), version);
  const depends = run("dpkg-deb", "-f", deb, "Depends")
    .split(",")
    .map((dependency) => dependency.trim().split(" ")[0]);
  for (const library of [
    "libc6",
    "libstdc++6",
    "libgtk-3-0",
    "libwebkit2gtk-4.1-0",
    "libsodium23",
  ]) {
    assert.ok(depends.includes(library), `Depends lacks ${library}: ${depends}`);
  }

  // dpkg keeps its database inside the throwaway root; the libraries are the real system's,
  // so the dependencies are not checked there.
  const system = path.join(scratch, "root");
  const database = path.join(system, "var", "lib", "dpkg");
  mkdirSync(path.join(database, "info"), { recursive: true });
  mkdirSync(path.join(database, "updates"), { recursive: true });
  mkdirSync(path.join(system, "var", "log"), { recursive: true });
  writeFileSync(path.join(database, "status"), "");
  run(
    "dpkg",
    `--root=${system}`,
    "--force-not-root",
    "--force-script-chrootless",
    "--force-depends",
    "--install",
    deb,
  );
  assert.match(
    run("dpkg-query", `--root=${system}`, "-W", "-f=${Status}", "zindra-mipo"),
    /install ok installed/,
  );
  checkInstalled(path.join(system, "usr"));
});
