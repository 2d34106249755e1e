import { createPanel } from "../src/runtime/panel";
import { renderAll } from "../src/app/render";

// Times renderAll on the real page markup and stylesheet, with a view-model that fills every row.

const MB = 1_048_576;

function richPanel() {
  window.roamdesk ??= Object.freeze({
    invoke: () => Promise.resolve(null),
    listen: () => Promise.resolve(1),
    unlisten: () => Promise.resolve(),
    version: () => Promise.resolve("2.0.0-beta.11"),
    openUrl: () => Promise.resolve(),
    log: () => Promise.resolve(),
  });
  const p = createPanel(document);
  Object.assign(p.vm, {
    daemonReachable: true,
    daemonStatus: {
      version: "2.0.0-beta.9",
      network: { deviceId: "mac-7f3a9c21d4e8", uid: "u-1", authBound: true },
      transport: { running: true, peerState: "connected", pairType: "relay", relayAddr: "turn-hk:3478", rttMs: 48 },
      traffic: { rxBytes: 12.4 * MB, txBytes: 3.1 * MB },
      runtime: { uptimeSec: 5_460, startCount: 2 },
      ports: { onContract: false, control: 19627, discovery: 19628, contract: { control: 19527 }, contractFree: { control: false } },
      auth: { hasToken: true, expired: true, lastError: "invalid_grant" },
    },
    workbenchStatus: { running: true, healthy: true },
    workbenchConfig: { ui: { port: 3001, autoLoginToken: "tk-42", adminUser: "admin", adminPassword: "pw" }, telemetryOptIn: true },
    firstAdminPassword: "first",
  });
  return p;
}

function measure(iterations: number, withLayout: boolean): number {
  const p = richPanel();
  const started = performance.now();
  for (let i = 0; i < iterations; i++) {
    // Alternate one field so each pass really changes texts, as a poll with news does.
    p.vm.daemonStatus!.transport!.rttMs = 40 + (i % 2);
    renderAll(p);
    if (withLayout) void document.body.offsetHeight;
  }
  return ((performance.now() - started) / iterations) * 1000;
}

(window as unknown as Record<string, unknown>).__benchRenderAll = (iterations: number) => ({
  renderOnlyMicros: measure(iterations, false),
  withLayoutMicros: measure(iterations, true),
});

// One redraw with news, for timing single calls from outside (tools/bench/render_bench.mjs).
let benchPanel: ReturnType<typeof richPanel> | undefined;
let flip = 0;
(window as unknown as Record<string, unknown>).__benchRenderOnce = () => {
  benchPanel ??= richPanel();
  flip ^= 1;
  benchPanel.vm.daemonStatus!.transport!.rttMs = 40 + flip;
  renderAll(benchPanel);
};
