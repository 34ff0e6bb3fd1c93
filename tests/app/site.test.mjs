// The local companion service's pages in Chromium against the real mipo-site: customizing a pet,
// linking it, unlinking it from the account page, and a page of another origin that tries to read
// a loadout.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import readline from "node:readline";
import { after, before, test } from "node:test";
import { launchChromium } from "../../ui/tests/browser/support.mjs";
import { buildDir, until } from "./x11.mjs";

const KEY = "5a".repeat(32);
const deviceNamed = (n) => `mipo_${String(n).padStart(32, "0")}`;
const shared = {};

before(async () => {
  shared.data = mkdtempSync(path.join(tmpdir(), "mipo-site-"));
  shared.site = spawn(path.join(buildDir, "mipo-site"), ["--port", "0", "--data", shared.data], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const [line] = await once(readline.createInterface({ input: shared.site.stdout }), "line");
  const port = Number(/localhost:(\d+)$/.exec(line)?.[1]);
  assert.ok(port > 0, line);
  shared.base = `http://localhost:${port}`;
  shared.browser = await launchChromium();
});

after(async () => {
  await shared.browser?.close();
  if (shared.site) {
    shared.site.kill("SIGTERM");
    const [code] = await once(shared.site, "exit");
    assert.equal(code, 0, "the service stops cleanly on SIGTERM");
  }
  rmSync(shared.data, { recursive: true, force: true });
});

/** What the pet would read for this device, without waiting. */
async function loadoutOf(device) {
  const response = await fetch(
    `${shared.base.replace("localhost", "127.0.0.1")}/api/device/${device}/loadout?timeout=0`,
    {
      headers: { Authorization: `Bearer ${KEY}` },
    },
  );
  assert.equal(response.status, 200);
  return response.json();
}

async function openPage(address) {
  const page = await shared.browser.newPage({
    viewport: { width: 900, height: 700 },
  });
  await page.goto(`${shared.base}${address}`);
  return page;
}

test("the customize page previews the pet with its own figure and saves the loadout", async () => {
  const device = deviceNamed(1);
  const page = await openPage(`/customize?device=${device}&key=${KEY}`);
  assert.match(await page.title(), /Zindra Mipo/);
  await page.waitForSelector(".site-status:not(:has-text('Loading'))");

  await page.fill("input[name=hue]", "200");
  await page.fill("input[name=size]", "1.2");
  await page.check("input[name=form][value=legs]");
  await page.fill("input[name=petName]", "  Bo  ");
  // The preview follows the controls before anything is saved.
  const preview = page.locator(".site-preview .pet");
  assert.match(await preview.getAttribute("class"), /pet--form-legs/);
  const body = page.locator(".site-preview .pet__body");
  assert.equal(await body.evaluate((e) => e.style.getPropertyValue("--pet-hue")), "200");
  const box = await page.locator(".site-preview").boundingBox();
  assert.equal(Math.round(box.width), Math.round(136 * 1.2));
  // The figure is painted: the body has a size and a background of the chosen hue.
  const bodyBox = await body.boundingBox();
  assert.ok(bodyBox.width > 50 && bodyBox.height > 50);

  await page.click("button[type=submit]");
  await page.waitForSelector(".site-status:has-text('Saved')");
  const answer = await loadoutOf(device);
  assert.equal(answer.linked, true);
  assert.deepEqual(
    {
      hue: answer.loadout.hue,
      size: answer.loadout.size,
      form: answer.loadout.form,
    },
    { hue: 200, size: 1.2, form: "legs" },
  );
  assert.equal(answer.petName, "Bo");

  // Opened again, the page shows what was saved.
  await page.reload();
  await page.waitForSelector(".site-status:not(:has-text('Loading'))");
  assert.equal(await page.inputValue("input[name=hue]"), "200");
  assert.equal(await page.inputValue("input[name=petName]"), "Bo");
  assert.equal(await page.isChecked("input[name=form][value=legs]"), true);
  await page.close();
});

test("the login page links the pet here and goes on to the customize page", async () => {
  const device = deviceNamed(2);
  const page = await openPage(`/login?device=${device}&key=${KEY}`);
  assert.match(await page.title(), /Zindra Mipo/);
  assert.equal((await loadoutOf(device)).linked, false);
  await page.click("text=Link this pet");
  await page.waitForURL(/\/customize\?/);
  const answer = await loadoutOf(device);
  assert.equal(answer.linked, true);
  assert.equal(answer.loadout.form, "blob");
  await page.close();
});

test("the account page lists the linked pets and unlinks one", async () => {
  const device = deviceNamed(3);
  await fetch(`${shared.base}/api/device/${device}/loadout`, {
    method: "PUT",
    headers: {
      Authorization: `Bearer ${KEY}`,
      "Content-Type": "application/json",
    },
    body: JSON.stringify({ hue: 120, size: 1, form: "arms", petName: "Fin" }),
  });
  const page = await openPage("/account");
  assert.match(await page.title(), /Zindra Mipo/);
  const entry = page.locator(`[data-device="${device}"]`);
  await entry.waitFor();
  assert.equal(await entry.locator(".site-pets__name").textContent(), "Fin");
  await entry.locator("button").click();
  await entry.waitFor({ state: "detached" });
  assert.equal((await loadoutOf(device)).linked, false);
  await page.close();
});

test("a page of another origin can neither read nor change a loadout", async () => {
  const device = deviceNamed(4);
  await fetch(`${shared.base}/api/device/${device}/loadout`, {
    method: "PUT",
    headers: {
      Authorization: `Bearer ${KEY}`,
      "Content-Type": "application/json",
    },
    body: JSON.stringify({ hue: 10, size: 1, form: "blob" }),
  });
  const stranger = createServer((_, response) =>
    response
      .writeHead(200, { "content-type": "text/html" })
      .end("<!doctype html><title>elsewhere</title>"),
  );
  await new Promise((resolve) => stranger.listen(0, "127.0.0.1", resolve));
  const page = await shared.browser.newPage();
  try {
    await page.goto(`http://127.0.0.1:${stranger.address().port}/`);
    const attempts = await page.evaluate(
      async ({ base, device, key }) => {
        const url = `${base}/api/device/${device}/loadout`;
        const headers = { Authorization: `Bearer ${key}` };
        const outcome = (request) =>
          request.then(
            (r) => `read ${r.status}`,
            () => "blocked",
          );
        return [
          await outcome(fetch(url, { headers })),
          await outcome(fetch(`${base}/api/account/devices`)),
          await outcome(
            fetch(url, {
              method: "PUT",
              headers: { ...headers, "Content-Type": "application/json" },
              body: JSON.stringify({ hue: 99, size: 1, form: "blob" }),
            }),
          ),
        ];
      },
      { base: shared.base, device, key: KEY },
    );
    assert.deepEqual(attempts, ["blocked", "blocked", "blocked"]);
    assert.equal((await loadoutOf(device)).loadout.hue, 10);
  } finally {
    await page.close();
    await new Promise((resolve) => stranger.close(resolve));
  }
});

test("started with its parent's id, the service ends when the parent does", async () => {
  // The shell prints the service's process id, then the service its address; the shell ends when
  // its standard input closes, as scripts/run ends when the pet does.
  const shell = spawn(
    "/bin/sh",
    [
      "-c",
      '"$0" --port 0 --data "$1" --parent $$ & echo $!; read line',
      path.join(buildDir, "mipo-site"),
      shared.data,
    ],
    { stdio: ["pipe", "pipe", "inherit"] },
  );
  const lines = readline.createInterface({ input: shell.stdout })[Symbol.asyncIterator]();
  const pid = Number((await lines.next()).value);
  assert.match((await lines.next()).value, /listening on/);
  // A process that has ended but is not reaped yet counts as ended.
  const running = () => {
    try {
      return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
    } catch {
      return false;
    }
  };
  assert.ok(running());
  shell.stdin.end();
  await until(() => !running(), "the service to stop with its parent");
});
