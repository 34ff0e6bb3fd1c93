// The memory of the pet's process tree, read every two seconds on a thread of its own and summed
// up once a minute as the median of that minute's readings, with the lowest and highest of the
// web process's anonymous memory beside it.
//
// A single reading a minute catches whatever that moment holds: a burst of quick pokes raises
// the web process's anonymous memory by 10 to 19 MB for its fifteen seconds, until the engine's
// next trim gives it back, and a reading made just after one stands up to 8 MB above its
// neighbours. Memory the pet keeps moves the median; a passing burst does not. The readings run
// on a worker because the scripted user blocks the main thread while xdotool runs.
import { Worker, isMainThread, parentPort, workerData } from "node:worker_threads";
import { procField, procText, tree } from "../lib/proc.mjs";

const EVERY_MS = 2000;

// PSS of the whole tree, and the private and anonymous memory of its web process, in MB.
function readMemory(root) {
  let pss = 0;
  let webPrivate = 0;
  let webAnonymous = 0;
  for (const pid of tree(root)) {
    const rollup = procText(`/proc/${pid}/smaps_rollup`);
    pss += procField(rollup, "Pss");
    if (procText(`/proc/${pid}/comm`).startsWith("WebKitWebProces")) {
      webPrivate += procField(rollup, "Private_Clean") + procField(rollup, "Private_Dirty");
      webAnonymous += procField(rollup, "Anonymous");
    }
  }
  return { pss: pss / 1024, webPrivate: webPrivate / 1024, webAnonymous: webAnonymous / 1024 };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function summarise(readings) {
  const anonymous = readings.map((r) => r.webAnonymous);
  return {
    pss: median(readings.map((r) => r.pss)),
    webPrivate: median(readings.map((r) => r.webPrivate)),
    webAnonymous: median(anonymous),
    webAnonymousLow: Math.min(...anonymous),
    webAnonymousHigh: Math.max(...anonymous),
  };
}

// Starts the readings of the tree under `root`; `minute()` answers the summary of the readings
// made since the last call and starts afresh.
export function startMemoryReadings(root) {
  const worker = new Worker(new URL(import.meta.url), { workerData: { root } });
  worker.unref();
  worker.on("error", (error) => {
    console.error(`the memory readings stopped: ${error.stack ?? error}`);
    process.exit(1);
  });
  return {
    minute: () =>
      new Promise((resolve) => {
        worker.once("message", resolve);
        worker.postMessage("minute");
      }),
  };
}

if (!isMainThread) {
  const { root } = workerData;
  let readings = [readMemory(root)];
  setInterval(() => readings.push(readMemory(root)), EVERY_MS);
  parentPort.on("message", () => {
    if (readings.length === 0) readings.push(readMemory(root));
    parentPort.postMessage(summarise(readings));
    readings = [];
  });
}
