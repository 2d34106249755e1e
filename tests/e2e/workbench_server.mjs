// A small stand-in workbench on loopback for the console tests: pages that write
// and read local storage, an auto-login page that never moves on, and a page
// that says "Offline" on its first load. Counts requests per path.
import http from "node:http";
import { once } from "node:events";

const page = (title, body, script = "") =>
  `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head>` +
  `<body>${body}<script>${script}</script></body></html>`;

export async function startWorkbench() {
  const hits = new Map();
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://localhost");
    hits.set(url.pathname, (hits.get(url.pathname) || 0) + 1);
    response.setHeader("content-type", "text/html; charset=utf-8");
    response.setHeader("cache-control", "no-store");
    switch (url.pathname) {
      case "/store":
        response.end(page("stored", "stored", `localStorage.setItem("probe", ${JSON.stringify(url.searchParams.get("value"))});`));
        break;
      case "/api/auth/auto":
        response.end(page("signing in", "signing in"));
        break;
      case "/offline":
        response.end(hits.get("/offline") === 1 ? page("down", "  Offline: workbench unreachable") : page("back", "back"));
        break;
      default:
        response.end(page("Workbench", "workbench home"));
    }
  });
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const { port } = server.address();
  return {
    port,
    url: (route) => `http://127.0.0.1:${port}${route}`,
    hits: (route) => hits.get(route) || 0,
    stop: () => {
      // Kept-alive connections of a browser would hold close() open.
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}
