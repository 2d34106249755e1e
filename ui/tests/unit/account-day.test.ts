import { afterAll, afterEach, describe, expect, it, vi } from "vitest";
import { setUpPanel } from "./fake-roamdesk";

// A day of the panel and the daemon against a backend that, as the hosted one does, ends a whole
// session when a refresh token that was already rotated comes back (no grace window here). The
// daemon is played by the test: it renews the session it was handed every hour, as the real one
// does. Neither side may lose its session: no renewal is refused all day, and both sessions still
// renew at the end.

const backend = await vi.hoisted(async () => {
  const { startBackendStandIn } = await import("./backend-stand-in");
  const standIn = await startBackendStandIn(["--user", "ada@roamdesk.test:s3cret", "--refresh-reuse-window", "0"]);
  window.roamdeskBackend = { url: standIn.url, key: standIn.key };
  return standIn;
});
afterAll(() => backend.stop());
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  localStorage.clear();
});

const HOUR_MS = 3_600_000;

function renew(refreshToken: string): Promise<Response> {
  return fetch(`${backend.url}/auth/v1/token?grant_type=refresh_token`, {
    method: "POST",
    headers: { apikey: backend.key, "content-type": "application/json" },
    body: JSON.stringify({ refresh_token: refreshToken }),
  });
}

// The daemon's side: what it was bound with, renewed by itself.
class Daemon {
  refreshToken: string | null = null;
  lastHeld: string | null = null;
  refused = 0;

  bind(args?: Record<string, unknown>): object {
    this.refreshToken = typeof args?.refreshToken === "string" ? args.refreshToken : null;
    if (this.refreshToken) this.lastHeld = this.refreshToken;
    return { ok: true };
  }

  async renew(): Promise<void> {
    if (!this.refreshToken) return;
    const reply = await renew(this.refreshToken);
    if (!reply.ok) {
      this.refused += 1;
      return;
    }
    this.refreshToken = (await reply.json()).refresh_token;
    this.lastHeld = this.refreshToken;
  }
}

// A fresh start of the panel's code: new modules, the same local storage.
async function startPanelCode() {
  vi.resetModules();
  const [binding, session, keepAlive, signIn, client] = await Promise.all([
    import("../../src/session/daemon-binding"),
    import("../../src/session/panel-session"),
    import("../../src/session/keep-alive"),
    import("../../src/account/sign-in"),
    import("../../src/session/backend-client"),
  ]);
  return { ...binding, ...session, ...keepAlive, ...signIn, ...client };
}

// Password grants other than the panel's own sign-in (the daemon's mint) answer 429.
function refuseMinting() {
  const fetchThrough = globalThis.fetch;
  let grants = 0;
  return vi.spyOn(globalThis, "fetch").mockImplementation((input, init) => {
    const url = String(input instanceof Request ? input.url : input);
    if (url.includes("grant_type=password") && ++grants > 1) return Promise.resolve(new Response("{}", { status: 429 }));
    return fetchThrough(input, init);
  });
}

describe("a day of restarts, re-bindings and keep-alives", () => {
  it.each([
    ["the daemon's own session minted", false],
    ["minting refused at sign-in", true],
  ])("%s: neither the panel nor the daemon loses its session", async (_, mintRefused) => {
    const daemon = new Daemon();
    const h = setUpPanel({ daemon_bind_auth: (args) => daemon.bind(args) });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const refusal = mintRefused ? refuseMinting() : null;
    let panel = await startPanelCode();
    expect(await panel.signIn(h.p, "ada@roamdesk.test", "s3cret")).toBe(true);
    refusal?.mockRestore();
    warn.mockClear();

    vi.useFakeTimers({ toFake: ["Date"], now: Date.now() });
    for (let hour = 1; hour <= 24; hour++) {
      vi.setSystemTime(Date.now() + HOUR_MS);
      await daemon.renew();
      if (hour % 6 === 0) {
        // A restart: the old page's client stops, the new one reads what is stored, and the
        // daemon, reported as bound to no account, is bound again.
        await panel.backendClient().auth.stopAutoRefresh();
        panel = await startPanelCode();
        expect(await panel.sessionEmail()).toBe("ada@roamdesk.test");
        await panel.bindDaemonToAccount();
      }
      await panel.keepSessionAlive();
    }
    await panel.backendClient().auth.stopAutoRefresh();

    expect(daemon.refused).toBe(0);
    expect(warn).not.toHaveBeenCalledWith("[auth] keep-alive 续期失败（下次巡检重试）:", expect.anything());
    const { data, error } = await panel.backendClient().auth.refreshSession();
    expect(error).toBeNull();
    expect(data.session?.user?.email).toBe("ada@roamdesk.test");
    if (daemon.lastHeld) expect((await renew(daemon.lastHeld)).status).toBe(200);
    // Whatever the daemon was handed, it was never the panel's refresh token.
    expect(daemon.lastHeld === null).toBe(mintRefused);
  }, 180_000);
});
