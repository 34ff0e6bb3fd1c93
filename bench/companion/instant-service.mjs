// A companion service that never holds a request: every loadout request is answered at once with
// the same linked loadout, so a pet that waits for a newer one is told "nothing new" immediately.
// It counts the requests of one device and tells its parent over IPC; other devices are told 503,
// as a service that does not know them would. It runs in a process of its own so that the pet it
// measures does not share its event loop.
// Usage (through fork): instant-service.mjs PORT DEVICE-ID   (port 0 picks a free one)
import http from "node:http";

const port = Number(process.argv[2]);
const loadoutPath = `/api/device/${process.argv[3]}/loadout`;
// The origins the real service lets read across origins (see src/site/site_origins.cpp).
const petOrigins = new Set(["mipo://localhost", "http://zindra-mipo.localhost"]);
const answer = JSON.stringify({
  linked: true,
  petName: "Bench",
  loadout: { hue: 30, size: 1, form: "blob", updatedAt: 1 },
});
const counts = { loadoutRequests: 0, preflights: 0 };

function handle(request, response) {
  const origin = request.headers.origin;
  if (origin !== undefined && petOrigins.has(origin)) {
    // The same headers as the real service, so the pet's preflights are cached the same way.
    response.setHeader("Access-Control-Allow-Origin", origin);
    response.setHeader("Access-Control-Allow-Methods", "GET, PUT, DELETE");
    response.setHeader("Access-Control-Allow-Headers", "Authorization, Content-Type");
    response.setHeader("Access-Control-Max-Age", "600");
  }
  const isLoadout = new URL(request.url ?? "/", "http://localhost").pathname === loadoutPath;
  if (request.method === "OPTIONS" && isLoadout) {
    counts.preflights++;
    response.writeHead(204).end();
  } else if (request.method === "GET" && isLoadout) {
    counts.loadoutRequests++;
    response.writeHead(200, { "Content-Type": "application/json" }).end(answer);
  } else {
    response.writeHead(503).end();
  }
}

const servers = [];
// The pet asks for "localhost", which may resolve to either loopback address.
for (const host of ["127.0.0.1", "::1"]) {
  const server = http.createServer({ keepAlive: true }, handle);
  servers.push(server);
  server.on("error", (error) => {
    process.send({
      error: `cannot listen on ${host} port ${port}: ${error.message}`,
    });
    process.exit(1);
  });
  await new Promise((resolve) =>
    server.listen(host === "::1" ? servers[0].address().port : port, host, resolve),
  );
}

process.on("message", (message) => {
  if (message === "counts") process.send({ counts });
  if (message === "stop") {
    for (const server of servers) {
      server.close();
      server.closeAllConnections();
    }
    process.disconnect();
  }
});
process.send({ port: servers[0].address().port });
