// A small stand-in workbench on loopback for the console tests: pages that write
// and read local storage, an auto-login page that never moves on (and reports
// what it finds stored), a page that says "Offline" on its first load, one that
// says so once its server is gone, a page that records the keys typed into it, and pages that report each watchdog check
// (the check reads the body's text). Counts requests per path and keeps each
// request's target exactly as it arrived.
import http from "node:http";
import { once } from "node:events";

const page = (title, body, script = "") =>
  `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head>` +
  `<body>${body}<script>${script}</script></body></html>`;

// Reports every read of the body's text (the watchdog's check) to /check.
const reportsChecks =
  "const text = Object.getOwnPropertyDescriptor(Node.prototype, 'textContent');" +
  "Object.defineProperty(document.body, 'textContent', { get() {" +
  "fetch('/check?from=' + encodeURIComponent(location.pathname + location.search));" +
  "return text.get.call(this); } });";

// `port`: the port to listen on, any free one when not given; `host`: the address.
export async function startWorkbench({ port: wanted = 0, host = "127.0.0.1" } = {}) {
  const hits = new Map();
  const targets = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://localhost");
    hits.set(url.pathname, (hits.get(url.pathname) || 0) + 1);
    targets.push(request.url);
    response.setHeader("content-type", "text/html; charset=utf-8");
    response.setHeader("cache-control", "no-store");
    switch (url.pathname) {
      case "/store":
        response.end(page("stored", "stored", `localStorage.setItem("probe", ${JSON.stringify(url.searchParams.get("value"))});`));
        break;
      case "/api/auth/auto":
        response.end(page("signing in", "signing in", "fetch('/seen?probe=' + localStorage.getItem('probe'));"));
        break;
      case "/keys":
        response.end(
          page(
            "keys",
            "<input autofocus>",
            "window.keysSeen = [];" +
              "document.addEventListener('keydown', (e) => keysSeen.push((e.ctrlKey ? 'ctrl+' : '') + (e.shiftKey ? 'shift+' : '') + e.key.toLowerCase()));",
          ),
        );
        break;
      case "/old":
      case "/new":
        response.end(page(url.pathname.slice(1), url.pathname.slice(1), reportsChecks));
        break;
      case "/broken":
        request.socket.destroy();
        break;
      case "/polls":
        // Asks its server every 300 ms; once it is gone the page says so and stops asking.
        response.end(
          page(
            "polls",
            "polling",
            "const poll = setInterval(() => fetch('/ping').catch(() => {" +
              "clearInterval(poll); document.body.textContent = 'Offline: workbench unreachable'; }), 300);",
          ),
        );
        break;
      case "/offline":
        response.end(hits.get("/offline") === 1 ? page("down", "  Offline: workbench unreachable") : page("back", "back"));
        break;
      default:
        response.end(page("Workbench", "workbench home"));
    }
  });
  server.listen({ port: wanted, host, ipv6Only: true });
  await once(server, "listening");
  const { port } = server.address();
  return {
    port,
    url: (route) => `http://${host.includes(":") ? `[${host}]` : host}:${port}${route}`,
    hits: (route) => hits.get(route) || 0,
    // Request targets as they arrived, e.g. "/seen?probe=null".
    targets: (prefix = "/") => targets.filter((t) => t.startsWith(prefix)),
    stop: () => {
      // Kept-alive connections of a browser would hold close() open.
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}
