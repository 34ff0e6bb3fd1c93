// Holds N waiting loadout requests (one pet each) on a fresh mipo-site and prints what that costs
// the service. Usage: node bench/companion/hold.mjs [N]
import { readFileSync } from "node:fs";
import http from "node:http";
import { setTimeout as sleep } from "node:timers/promises";
import { startSite } from "./local-service.mjs";

const count = Number(process.argv[2] ?? 1000);
const key = "b7".repeat(32);
const deviceOf = (i) => `mipo_${i.toString(16).padStart(32, "0")}`;

const site = await startSite({ options: ["--max-held", String(count)] });
const { port } = site;
// One connection per pet, as every pet has its own.
const agent = new http.Agent({ keepAlive: true, maxSockets: Infinity });

function request(method, address, body) {
  return new Promise((resolve, reject) => {
    const outgoing = http.request(
      {
        host: "127.0.0.1",
        port,
        path: address,
        method,
        agent,
        headers: {
          Authorization: `Bearer ${key}`,
          "Content-Type": "application/json",
        },
      },
      (response) => {
        let text = "";
        response.on("data", (chunk) => (text += chunk));
        response.on("end", () => resolve({ status: response.statusCode, body: text }));
      },
    );
    outgoing.on("error", reject);
    outgoing.end(body);
  });
}

const save = (i, hue) =>
  request(
    "PUT",
    `/api/device/${deviceOf(i)}/loadout`,
    JSON.stringify({ hue, size: 1, form: "blob" }),
  );

/** Resident memory (kB), threads and CPU time (ms) of the service, from /proc. */
function usage() {
  const status = readFileSync(`/proc/${site.pid}/status`, "utf8");
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(status)[1]);
  const stat = readFileSync(`/proc/${site.pid}/stat`, "utf8").split(") ")[1].split(" ");
  const ticks = Number(stat[11]) + Number(stat[12]); // utime + stime, at 100 per second
  return {
    rssKb: field("VmRSS"),
    threads: field("Threads"),
    cpuMs: ticks * 10,
  };
}

const versions = [];
for (let i = 0; i < count; i++)
  versions.push(JSON.parse((await save(i, 10)).body).loadout.updatedAt);
const idle = usage();

const started = performance.now();
const answers = versions.map((since, i) =>
  request("GET", `/api/device/${deviceOf(i)}/loadout?wait=1&since=${since}&timeout=9000`),
);
// Let every request reach the service and settle into its wait.
await sleep(3000);
const holding = usage();
await sleep(3000);
const stillHolding = usage();

const woken = performance.now();
await Promise.all(versions.map((_, i) => save(i, 200)));
const results = await Promise.all(answers);
const answered = performance.now();
const changed = results.filter(
  (r) => r.status === 200 && JSON.parse(r.body).unchanged === false,
).length;

const mb = (kb) => (kb / 1024).toFixed(1);
console.log(`waiting pets:                  ${count} (${changed} answered with the new loadout)`);
console.log(`memory, all linked, none held: ${mb(idle.rssKb)} MB, ${idle.threads} threads`);
console.log(`memory, all held:              ${mb(holding.rssKb)} MB, ${holding.threads} threads`);
console.log(
  `per held request:              ${((holding.rssKb - idle.rssKb) / count).toFixed(1)} kB`,
);
console.log(`CPU while all wait for 3 s:    ${stillHolding.cpuMs - holding.cpuMs} ms`);
console.log(`saving all and answering all:  ${(answered - woken).toFixed(0)} ms`);
console.log(`from first request to last:    ${(answered - started).toFixed(0)} ms`);

agent.destroy();
await site.stop();
