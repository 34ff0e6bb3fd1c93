// Bridge calls per second of the pet at rest: the built demo page in Debian's Chromium, its
// simulated host wrapped so that every answer arrives in a later task, as the real host's do
// (the simulated host alone answers within the same turn, which would hide how many queries
// the pet's polls share), and every request counted by operation. The wrapper also reports the
// pointer's moves once the page has asked for it, checking it every 50 ms as the real host
// does (the simulated host does not, so that tests can set its cursor directly); those checks
// are the host's own work and are not counted.
// Usage: node bench/idle/bridge-calls.mjs [seconds]   (after `npm run build:demo` in ui/)
import { setTimeout as sleep } from "node:timers/promises";
import { launchChromium, openDemo, serveDemo } from "../../ui/tests/browser/support.mjs";

const seconds = Number(process.argv[2] ?? 20);
const settle = 5;

// Runs in every frame before the page's own scripts: the pet window's page sets its
// transport from the desktop's simulated host, and this wraps whatever it sets.
function countBridgeCalls() {
  let wrapped;
  const counts = {};
  Object.defineProperty(window, "mipoBridgeCounts", { value: counts });
  Object.defineProperty(window, "mipoTransport", {
    configurable: true,
    get: () => wrapped,
    set(transport) {
      const later = () => new Promise((resolve) => setTimeout(resolve, 0));
      const cursorListeners = new Set();
      let watching = false;
      const watchCursor = (first) => {
        let told = JSON.stringify(first);
        const report = (point) => cursorListeners.forEach((callback) => callback(point));
        report(first);
        setInterval(async () => {
          const point = await transport.invoke("window.cursor_position", {});
          if (JSON.stringify(point) === told) return;
          told = JSON.stringify(point);
          report(point);
        }, 50);
      };
      wrapped = {
        invoke: async (cmd, args) => {
          counts[cmd] = (counts[cmd] ?? 0) + 1;
          try {
            const answer = await transport.invoke(cmd, args);
            if (cmd === "window.cursor_position" && !watching) {
              watching = true;
              setTimeout(() => watchCursor(answer), 0);
            }
            return answer;
          } finally {
            await later();
          }
        },
        listen: (event, callback) => {
          if (event === "cursor") cursorListeners.add(callback);
          return transport.listen(event, callback);
        },
      };
    },
  });
}

const server = await serveDemo();
const browser = await launchChromium();
try {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 720 },
  });
  await context.addInitScript(countBridgeCalls);
  const { frame } = await openDemo(context, server.url);
  await sleep(settle * 1000);
  const before = await frame.evaluate(() => ({ ...window.mipoBridgeCounts }));
  await sleep(seconds * 1000);
  const after = await frame.evaluate(() => ({ ...window.mipoBridgeCounts }));
  const rates = Object.keys(after)
    .map((cmd) => [cmd, ((after[cmd] ?? 0) - (before[cmd] ?? 0)) / seconds])
    .filter(([, rate]) => rate > 0)
    .sort((a, b) => b[1] - a[1]);
  const total = rates.reduce((sum, [, rate]) => sum + rate, 0);
  console.log(`bridge calls at rest over ${seconds} s, pointer away from the pet:`);
  for (const [cmd, rate] of rates)
    console.log(`  ${cmd.padEnd(32)} ${rate.toFixed(1).padStart(6)} /s`);
  // Floor: the pointer rests, so the polls ask for it once a second, as they do for the window's
  // position, its scale factor and its monitor while the window stays put; the foreground
  // application is asked every 700 ms and the on-screen keeper asks twice every 5 s.
  console.log(`  ${"total".padEnd(32)} ${total.toFixed(1).padStart(6)} /s   (floor 5.8 /s)`);
} finally {
  await browser.close();
  await server.close();
}
