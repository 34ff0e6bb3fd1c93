// A private session bus for one test, the stand-in tray host on it, and D-Bus calls through gdbus.
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import path from "node:path";
import readline from "node:readline";

// Starts a session bus of its own and answers its address.
export async function startBus() {
  const child = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const [line] = await once(readline.createInterface({ input: child.stdout }), "line");
  return { child, address: line.trim() };
}

// The stand-in tray host (tests/app/tray-host.py). `next(event)` waits for the next line it
// prints with that event: "ready", "registered" or "unregistered".
export function startTrayHost(address) {
  const child = spawn("/usr/bin/python3", [path.join(import.meta.dirname, "tray-host.py")], {
    stdio: ["ignore", "pipe", "inherit"],
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
  });
  const seen = [];
  const waiting = [];
  readline.createInterface({ input: child.stdout }).on("line", (line) => {
    seen.push(JSON.parse(line));
    for (const wake of waiting.splice(0)) wake();
  });
  let read = 0;
  const next = async (event) => {
    for (;;) {
      while (read < seen.length) {
        const message = seen[read++];
        if (message.event === event) return message;
      }
      await new Promise((resolve, reject) => {
        waiting.push(resolve);
        setTimeout(() => reject(new Error(`the tray host saw no ${event}`)), 10000).unref();
      });
    }
  };
  return { child, next };
}

// Calls a method with gdbus and answers its reply in GVariant text.
export function call(address, service, objectPath, method, ...args) {
  return execFileSync(
    "gdbus",
    [
      "call",
      "--session",
      "--dest",
      service,
      "--object-path",
      objectPath,
      "--method",
      method,
      "--",
      ...args,
    ],
    {
      encoding: "utf8",
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
      // A tray icon's pixmaps at every size print as a few megabytes of text.
      maxBuffer: 16 << 20,
    },
  ).trim();
}

// Whether a bus name has an owner.
export function hasOwner(address, name) {
  return (
    call(
      address,
      "org.freedesktop.DBus",
      "/org/freedesktop/DBus",
      "org.freedesktop.DBus.NameHasOwner",
      name,
    ) === "(true,)"
  );
}
