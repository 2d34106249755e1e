import { afterAll, afterEach, describe, expect, it, vi } from "vitest";
import { signOut } from "../../src/account/account-forms";
import { wireAccount } from "../../src/account/account-forms";
import { backendClient } from "../../src/session/backend-client";
import { daemonSessionKey, jwtPayload } from "../../src/session/daemon-session";
import { keepSessionAlive } from "../../src/session/keep-alive";
import { sessionAccessToken, sessionUserId } from "../../src/session/panel-session";
import { firstPresent } from "../../src/session/account-owner";
import { accountTelemetryOptIn } from "../../src/session/account-telemetry";
import { refreshDaemonStatus } from "../../src/polls/refresh";
import { connectFlow } from "../../src/home/connect-flow";
import { wireSettingsPage } from "../../src/settings/settings-page";
import { stopPairing } from "../../src/pairing/login-qr";
import { keepPairing } from "../../src/pairing/keep-pairing";
import { qrAreaView } from "../../src/pairing/qr-view";
import { publicAccessBaseUrl } from "../../src/runtime/config";
import type { Panel } from "../../src/runtime/panel";
import { SIGN_IN_AGAIN } from "../../src/pairing/qr-gate";
import { installFakeCanvas } from "./fake-canvas";
import { connectedDaemon, deferred, fails, setUpPanel, type Handler, type Harness } from "./fake-roamdesk";

// Sign-in, sign-out, the daemon's binding and the telemetry choice, with the real backend client
// against the backend stand-in and a scripted shell.

const backend = await vi.hoisted(async () => {
  const { startBackendStandIn } = await import("./backend-stand-in");
  const standIn = await startBackendStandIn([
    "--user", "ada@roamdesk.test:s3cret",
    "--user", "on@roamdesk.test:s3cret:true",
    "--user", "off@roamdesk.test:s3cret:false",
    // Its own account: the backend caps the pending login tickets of each.
    "--user", "qr@roamdesk.test:s3cret",
  ]);
  window.roamdeskBackend = { url: standIn.url, key: standIn.key };
  return standIn;
});
afterAll(() => backend.stop());

afterEach(async () => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  await backendClient().auth.signOut({ scope: "local" });
  localStorage.clear();
});

// A daemon with an account binding of unknown owner: nothing re-binds it by itself.
const stopped = { ...connectedDaemon, network: { deviceId: "mac-1", authBound: true } };
const running = { ...stopped, transport: { running: true, peerState: "idle" } };

async function panel(overrides: Record<string, Handler> = {}): Promise<Harness> {
  const h = setUpPanel({ daemon_bind_auth: () => ({ ok: true }), ...overrides });
  wireAccount(h.p);
  await refreshDaemonStatus(h.p);
  h.calls.length = 0;
  return h;
}

const bindings = (h: Harness) => h.calls.filter((c) => c.command === "daemon_bind_auth").map((c) => c.args);

function type(h: Harness, id: string, text: string): void {
  (h.byId(id) as HTMLInputElement).value = text;
}

async function signInFromSettings(h: Harness, email: string, password = "s3cret"): Promise<void> {
  type(h, "auth-email-input", ` ${email} `);
  type(h, "auth-password-input", password);
  h.byId("btn-login").click();
  expect(h.byId("btn-login").textContent).toBe("登录中…");
  await vi.waitFor(() => expect(h.byId("btn-login").textContent).toBe("登录"), { timeout: 10_000 });
}

const refreshOf = (refreshToken: string) =>
  fetch(`${backend.url}/auth/v1/token?grant_type=refresh_token`, {
    method: "POST",
    headers: { apikey: backend.key, "content-type": "application/json" },
    body: JSON.stringify({ refresh_token: refreshToken }),
  });

// The payload of the code the QR area shows.
function shownPayload(p: Panel): string | null {
  const view = qrAreaView(p.vm, Date.now(), publicAccessBaseUrl);
  return view.kind === "code" ? view.payload : null;
}

describe("sign-in", () => {
  it.each([
    ["running", running, ["daemon_bind_auth", "daemon_disconnect", "daemon_connect"]],
    ["stopped", stopped, ["daemon_bind_auth"]],
  ])("binds the daemon to its own session of the account; a %s data plane is restarted only when it ran", async (_, status, expected) => {
    const h = await panel({ daemon_status: () => status });
    await signInFromSettings(h, "ada@roamdesk.test");

    expect(h.toasts).toEqual(["已登录 ada@roamdesk.test，设备已绑定账号"]);
    const daemonCalls = h.commands().filter((c) => c.startsWith("daemon_") && c !== "daemon_status");
    expect(daemonCalls).toEqual(expected);

    const stored = JSON.parse(localStorage.getItem(daemonSessionKey())!);
    const bound = h.calls.find((c) => c.command === "daemon_bind_auth")!.args!;
    expect(bound).toEqual({ accessToken: stored.accessToken, refreshToken: expect.any(String) });
    // The daemon alone holds the refresh token now.
    expect(stored.refreshToken).toBeNull();
    expect(jwtPayload(stored.accessToken).sub).toBe(await sessionUserId());
    expect(stored.accessToken).not.toBe(await sessionAccessToken());

    expect(h.p.vm.signedInEmail).toBe("ada@roamdesk.test");
    expect(h.byId("auth-done").hidden).toBe(false);
    expect(h.byId("auth-form").hidden).toBe(true);
    expect(h.byId("auth-email").textContent).toBe("ada@roamdesk.test");
    expect((h.byId("btn-login") as HTMLButtonElement).disabled).toBe(false);
  });

  it.each([
    ["a wrong password", "ada@roamdesk.test", "nope", "登录失败：邮箱或密码不正确"],
    ["an unknown account", "who@roamdesk.test", "s3cret", "登录失败：邮箱或密码不正确"],
  ])("with %s says so and stays signed out", async (_, email, password, toast) => {
    const h = await panel();
    await signInFromSettings(h, email, password);
    expect(h.toasts).toEqual([toast]);
    expect(h.commands()).toEqual([]);
    expect(h.p.vm.signedInEmail).toBeNull();
    expect(h.byId("auth-form").hidden).toBe(false);
    expect(localStorage.getItem(daemonSessionKey())).toBeNull();
  });

  it("asks for both fields before sending anything", async () => {
    const h = await panel();
    const signIns = async () => (await backend.requests()).filter((r) => r.endsWith("grant_type=password")).length;
    const before = await signIns();
    type(h, "auth-email-input", "   ");
    type(h, "auth-password-input", "s3cret");
    h.byId("btn-login").click();
    type(h, "auth-email-input", "ada@roamdesk.test");
    type(h, "auth-password-input", "");
    h.byId("btn-login").click();
    expect(h.toasts).toEqual(["请输入邮箱和密码", "请输入邮箱和密码"]);
    expect(await signIns()).toBe(before);
  });

  it("from the home gate with the Enter key hides the gate", async () => {
    const h = await panel();
    h.byId("qr-gate").hidden = false;
    type(h, "home-email", "ada@roamdesk.test");
    type(h, "home-password", "s3cret");
    h.byId("home-password").dispatchEvent(new KeyboardEvent("keydown", { key: "Enter" }));
    expect(h.byId("btn-home-login").textContent).toBe("登录中…");
    await vi.waitFor(() => expect(h.toasts).toEqual(["已登录 ada@roamdesk.test，手机扫码即可连接"]), { timeout: 10_000 });
    expect(h.byId("qr-gate").hidden).toBe(true);
    expect(h.byId("btn-home-login").textContent).toBe("登录");
    expect(h.byId("auth-done").hidden).toBe(false);
  });

  it("with the daemon unreachable reports the daemon's error, yet the account is signed in", async () => {
    const h = await panel({ daemon_bind_auth: fails("无法连接 daemon：connection refused") });
    await signInFromSettings(h, "ada@roamdesk.test");
    expect(h.toasts).toEqual(["登录失败：无法连接 daemon：connection refused"]);
    expect(h.byId("auth-done").hidden).toBe(false);
    expect(h.byId("auth-email").textContent).toBe("ada@roamdesk.test");
  });

  it("counts as signed in once the password is taken, before the daemon is bound", async () => {
    const bind = deferred();
    const h = await panel({ daemon_bind_auth: () => bind.promise });
    type(h, "auth-email-input", "ada@roamdesk.test");
    type(h, "auth-password-input", "s3cret");
    h.byId("btn-login").click();
    await vi.waitFor(() => expect(bindings(h)).toHaveLength(1), { timeout: 10_000 });
    expect(h.p.vm.signedInEmail).toBe("ada@roamdesk.test");
    expect(h.byId("auth-done").hidden).toBe(false);
    bind.resolve({ ok: true });
    await vi.waitFor(() => expect(h.toasts).toEqual(["已登录 ada@roamdesk.test，设备已绑定账号"]), { timeout: 10_000 });
  });

  it.each([
    [["ada@x", "b@x", "c@x"], "ada@x"],
    [["  ", "b@x", "c@x"], "b@x"],
    [[null, null, " typed@x "], "typed@x"],
    [[undefined, "", ""], null],
  ])("takes the first e-mail that is not empty: %j", (candidates, chosen) => {
    expect(firstPresent(...candidates)).toBe(chosen);
  });
});

describe("sign-out", () => {
  it("ends every session of the account at the backend and forgets the daemon's record, but tells the daemon nothing", async () => {
    const h = await panel({ daemon_status: () => running });
    await signInFromSettings(h, "ada@roamdesk.test");
    expect(localStorage.getItem(daemonSessionKey())).not.toBeNull();
    const daemonRefreshToken = String(h.calls.find((c) => c.command === "daemon_bind_auth")!.args!.refreshToken);
    h.calls.length = 0;
    type(h, "home-password", "typed");

    await signOut(h.p);
    expect(h.commands()).toEqual(["daemon_status"]);
    expect(h.toasts.at(-1)).toBe("已退出登录（配置保留，重新登录即可恢复）");
    expect(h.p.vm.signedInEmail).toBeNull();
    expect(h.byId("auth-form").hidden).toBe(false);
    expect((h.byId("home-password") as HTMLInputElement).value).toBe("");
    expect(await sessionAccessToken()).toBeNull();
    expect(await backend.requests()).toContain("POST /auth/v1/logout?scope=global");

    // Its access token was the account's for up to an hour; the backend no longer renews the daemon's.
    expect(localStorage.getItem(daemonSessionKey())).toBeNull();
    expect((await refreshOf(daemonRefreshToken)).status).toBe(400);
    expect(h.byId("signout-unended").hidden).toBe(true);
  });
});

describe("sign-out's global logout refused", () => {
  const refusal = (status: number) => new Response(JSON.stringify({ msg: "refused" }), { status, headers: { "content-type": "application/json" } });
  it.each([
    ["401, an access token that ran out: it is renewed and the logout tried again", 401, 2],
    ["403, a session that no longer exists: counts as ended", 403, 1],
    ["404: counts as ended", 404, 1],
  ])("%s", async (_, status, logouts) => {
    const h = await panel();
    await signInFromSettings(h, "ada@roamdesk.test");
    const daemonRefreshToken = String(h.calls.find((c) => c.command === "daemon_bind_auth")!.args!.refreshToken);
    const fetchThrough = globalThis.fetch;
    let sent = 0;
    vi.spyOn(globalThis, "fetch").mockImplementation((input, init) => {
      if (!String(input instanceof Request ? input.url : input).includes("/logout")) return fetchThrough(input, init);
      return ++sent === 1 ? Promise.resolve(refusal(status)) : fetchThrough(input, init);
    });

    await signOut(h.p);
    expect(h.toasts.at(-1)).toBe("已退出登录（配置保留，重新登录即可恢复）");
    expect(h.byId("signout-unended").hidden).toBe(true);
    expect(sent).toBe(logouts);
    // After the renewal the second logout ended them all, the daemon's too.
    if (logouts === 2) expect((await refreshOf(daemonRefreshToken)).status).toBe(400);
  });
});

describe("sign-out when the backend fails", () => {
  const reply503 = () => new Response(JSON.stringify({ msg: "unavailable" }), { status: 503, headers: { "content-type": "application/json" } });
  it.each<[string, () => Promise<Response>]>([
    ["cannot be reached", () => Promise.reject(new TypeError("Failed to fetch"))],
    ["answers 503", async () => reply503()],
  ])("ends the session here, says the others still live when the backend %s, and ends them on a retry", async (_, logout) => {
    const h = await panel();
    await signInFromSettings(h, "ada@roamdesk.test");
    const daemonRefreshToken = String(h.calls.find((c) => c.command === "daemon_bind_auth")!.args!.refreshToken);
    const fetchThrough = globalThis.fetch;
    const failing = vi.spyOn(globalThis, "fetch").mockImplementation((input, init) =>
      String(input instanceof Request ? input.url : input).includes("/logout") ? logout() : fetchThrough(input, init),
    );
    const retry = async (toast: string) => {
      h.byId("btn-signout-retry").click();
      await vi.waitFor(() => expect(h.toasts.at(-1)).toBe(toast));
      await vi.waitFor(() => expect((h.byId("btn-signout-retry") as HTMLButtonElement).disabled).toBe(false));
    };

    await signOut(h.p);
    expect(h.toasts.at(-1)).toBe(
      "已在本机退出登录，但未能在服务端结束此账号的其他会话（包括后台服务的会话），它们仍然有效，请稍后重试",
    );
    expect(h.p.vm.signedInEmail).toBeNull();
    expect(Object.keys(localStorage).filter((key) => key.startsWith("sb-"))).toEqual([]);
    expect(localStorage.getItem(daemonSessionKey())).toBeNull();
    expect(await sessionAccessToken()).toBeNull();
    expect(h.byId("signout-unended").hidden).toBe(false);
    expect(h.byId("signout-unended-text").textContent).toBe(
      "未能在服务端结束账号 ada@roamdesk.test 的登录：它的其他会话（包括后台服务的会话）仍然有效。",
    );
    // As the card says: the daemon's session still renews.
    const renewed = await refreshOf(daemonRefreshToken);
    expect(renewed.status).toBe(200);
    const daemonNow = String((await renewed.json()).refresh_token);

    await retry("仍未能在服务端结束此账号的会话，请检查网络后重试");
    expect(h.byId("signout-unended").hidden).toBe(false);

    // The backend answers again, long after the panel's access token ran out.
    failing.mockRestore();
    h.p.vm.unendedSessions = [{ ...h.p.vm.unendedSessions[0], exp: 1 }];
    const served = (await backend.requests()).length;
    await retry("已在服务端结束此账号的全部会话（包括后台服务的会话）");
    expect(h.byId("signout-unended").hidden).toBe(true);
    const retried = (await backend.requests()).slice(served);
    expect(retried).toContain("POST /auth/v1/token?grant_type=refresh_token");
    expect(retried).toContain("POST /auth/v1/logout?scope=global");
    expect((await refreshOf(daemonNow)).status).toBe(400);
  });
});

describe("a sign-out while a sign-in runs", () => {
  const slowBackend = (slowMs: number) =>
    fetch(`${backend.url}/stand-in/faults`, {
      method: "POST",
      headers: { apikey: backend.key, "content-type": "application/json" },
      body: JSON.stringify({ slowMs }),
    });

  it.each<[string, { beforeClick?: () => Promise<unknown>; untilStep?: (h: Harness) => Promise<unknown> }]>([
    ["while the backend checks the password", { beforeClick: () => slowBackend(1_500) }],
    // The sign-in reaches the binding after two round trips to the backend stand-in, which a busy
    // machine can stretch past vi.waitFor's default second.
    [
      "while the daemon is being bound",
      { untilStep: (h) => vi.waitFor(() => expect(h.commands()).toContain("daemon_bind_auth"), { timeout: 10_000 }) },
    ],
  ])("%s: the sign-in does nothing more", async (_, { beforeClick, untilStep }) => {
    const bind = deferred();
    const h = await panel({ daemon_status: () => running, daemon_bind_auth: () => bind.promise });
    await beforeClick?.();
    type(h, "auth-email-input", "ada@roamdesk.test");
    type(h, "auth-password-input", "s3cret");
    h.byId("btn-login").click();
    await untilStep?.(h);

    await signOut(h.p);
    await slowBackend(0);
    bind.resolve({ ok: true });
    await vi.waitFor(() => expect(h.byId("btn-login").textContent).toBe("登录"), { timeout: 10_000 });

    expect(h.toasts).toEqual(["已退出登录（配置保留，重新登录即可恢复）"]);
    expect(h.commands()).not.toContain("daemon_connect");
    expect(h.p.vm.signedInEmail).toBeNull();
    expect(h.byId("auth-form").hidden).toBe(false);
    expect(await sessionAccessToken()).toBeNull();
  });
});

describe("telemetry follows the account", () => {
  it.each([
    ["on", false, [{ enabled: true }]],
    ["off", true, [{ enabled: false }]],
    ["off", false, []],
    ["ada", false, []],
  ])("account %s, workbench %s: console_set_telemetry %j", async (user, workbench, calls) => {
    const h = await panel({
      console_config: () => ({ ui: { port: 3001 }, telemetryOptIn: workbench }),
    });
    await signInFromSettings(h, `${user}@roamdesk.test`);
    expect(h.calls.filter((c) => c.command === "console_set_telemetry").map((c) => c.args)).toEqual(calls);
  });

  it("saves a change of the switch into the account while signed in", async () => {
    const h = await panel();
    wireSettingsPage(h.p);
    await signInFromSettings(h, "ada@roamdesk.test");
    const toggle = h.byId("telemetry-toggle") as HTMLInputElement;
    toggle.checked = true;
    toggle.dispatchEvent(new Event("change"));
    await vi.waitFor(async () => expect(await accountTelemetryOptIn()).toBe(true));
    expect(h.toasts.at(-1)).toBe("已开启遥测，感谢支持");

    // The account session is gone but the panel still shows the account: the write fails.
    await backendClient().auth.signOut({ scope: "local" });
    toggle.checked = false;
    toggle.dispatchEvent(new Event("change"));
    await vi.waitFor(() => expect(h.toasts.at(-1)).toBe("云端同步失败：其他设备暂不会跟随此次变更"));
  });
});

describe("connect re-binds the daemon to the signed-in account", () => {
  it.each([
    ["bound to another account", { uid: "someone-else", authBound: true }, true],
    ["not bound", { authBound: false }, true],
    ["bound, uid unknown", { authBound: true }, false],
  ])("when the daemon is %s: %s", async (_, network, rebinds) => {
    const h = await panel({ daemon_status: () => ({ ...connectedDaemon, network: { deviceId: "mac-1", ...network } }) });
    await signInFromSettings(h, "ada@roamdesk.test");
    h.calls.length = 0;
    await connectFlow(h.p, false);
    const order = h.commands().filter((c) => c === "daemon_bind_auth" || c === "daemon_connect");
    expect(order).toEqual(rebinds ? ["daemon_bind_auth", "daemon_connect"] : ["daemon_connect"]);
  });
});

describe("the QR area's re-binding beside a sign-in", () => {
  // A daemon bound to another account that takes whatever binding it is given.
  function daemonOfAnotherAccount(reachable: boolean) {
    const daemon = { reachable, uid: "someone-else" };
    const status = () =>
      daemon.reachable
        ? { ...running, network: { deviceId: "mac-1", uid: daemon.uid, authBound: true } }
        : Promise.reject("无法连接 daemon：connection refused");
    const bind: Handler = (args) => {
      if (!daemon.reachable) return Promise.reject("无法连接 daemon：connection refused");
      daemon.uid = String(jwtPayload(String(args!.accessToken)).sub);
      return { ok: true };
    };
    return { daemon, status, bind };
  }
  afterEach(() => stopPairing(h.p));
  let h: Harness;

  it("waits for a sign-in that is running, and then finds the daemon bound", async () => {
    const { status, bind } = daemonOfAnotherAccount(true);
    const held = deferred();
    h = await panel({ daemon_status: status, daemon_bind_auth: async (args) => (await held.promise, bind(args)) });
    type(h, "auth-email-input", "qr@roamdesk.test");
    type(h, "auth-password-input", "s3cret");
    h.byId("btn-login").click();
    await vi.waitFor(() => expect(bindings(h)).toHaveLength(1), { timeout: 10_000 });

    await refreshDaemonStatus(h.p);
    const pairing = keepPairing(h.p);
    held.resolve(null);
    await vi.waitFor(() => expect(h.byId("btn-login").textContent).toBe("登录"), { timeout: 10_000 });
    await pairing;
    expect(bindings(h)).toHaveLength(1);
    expect(h.toasts).toEqual(["已登录 qr@roamdesk.test，设备已绑定账号"]);
  });

  it("re-binds a daemon that comes up bound to another account after the sign-in's binding failed", async () => {
    installFakeCanvas();
    const { daemon, status, bind } = daemonOfAnotherAccount(false);
    h = await panel({ daemon_status: status, daemon_bind_auth: bind });
    await signInFromSettings(h, "qr@roamdesk.test");
    expect(h.toasts).toEqual(["登录失败：无法连接 daemon：connection refused"]);

    daemon.reachable = true;
    await refreshDaemonStatus(h.p);
    await vi.waitFor(() => expect(h.toasts.at(-1)).toBe("已把本机绑定到当前登录账号"), { timeout: 10_000 });
    // The daemon's own session, which the failed binding never handed over.
    const { accessToken } = JSON.parse(localStorage.getItem(daemonSessionKey())!);
    expect(bindings(h).at(-1)).toEqual({ accessToken, refreshToken: expect.any(String) });
    expect(daemon.uid).toBe(await sessionUserId());
    await vi.waitFor(() => expect(h.byId("qr-box").hidden).toBe(false), { timeout: 10_000 });
    expect(shownPayload(h.p)).toMatch(/\/connect\?t=.+&d=mac-1/);
  });
});

describe("a binding without a session of the daemon's own", () => {
  let h: Harness;
  afterEach(() => stopPairing(h.p));

  it("after a connect's re-binding: the QR area asks for a sign-in, which hands the daemon a session of its own", async () => {
    installFakeCanvas();
    const daemon = { uid: "", running: false };
    h = await panel({
      daemon_status: () => ({ ...connectedDaemon, network: { deviceId: "mac-1", uid: daemon.uid, authBound: true }, transport: { running: daemon.running } }),
      daemon_bind_auth: (args) => {
        daemon.uid = String(jwtPayload(String(args!.accessToken)).sub);
        return { ok: true };
      },
      daemon_connect: () => ((daemon.running = true), { ok: true }),
      daemon_disconnect: () => ((daemon.running = false), { ok: true }),
    });
    await signInFromSettings(h, "qr@roamdesk.test");
    // Meanwhile the daemon was bound to another account; its own session was handed over already.
    daemon.uid = "someone-else";
    await connectFlow(h.p, false);
    expect(bindings(h).at(-1)).toEqual({ accessToken: expect.any(String), refreshToken: null });
    await vi.waitFor(() => expect(h.byId("qr-gate").hidden).toBe(false));
    expect(h.byId("qr-hint").textContent).toBe(SIGN_IN_AGAIN);
    expect(h.byId("qr-box").hidden).toBe(true);
    expect((h.byId("home-email") as HTMLInputElement).value).toBe("qr@roamdesk.test");
    expect(document.activeElement).toBe(h.byId("home-password"));

    type(h, "home-password", "s3cret");
    h.byId("btn-home-login").click();
    await vi.waitFor(() => expect(h.toasts.at(-1)).toBe("已登录 qr@roamdesk.test，手机扫码即可连接"), { timeout: 10_000 });
    expect(bindings(h).at(-1)).toEqual({ accessToken: expect.any(String), refreshToken: expect.any(String) });
    await vi.waitFor(() => expect(h.byId("qr-box").hidden).toBe(false));
    expect(h.byId("qr-gate").hidden).toBe(true);
  });

  it("at a sign-in whose minting is refused: no success toast, the request for another sign-in instead", async () => {
    const fetchThrough = globalThis.fetch;
    let passwordGrants = 0;
    vi.spyOn(globalThis, "fetch").mockImplementation((input, init) => {
      const url = String(input instanceof Request ? input.url : input);
      if (url.includes("grant_type=password") && ++passwordGrants > 1) return Promise.resolve(new Response("{}", { status: 429 }));
      return fetchThrough(input, init);
    });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    h = await panel();
    await signInFromSettings(h, "qr@roamdesk.test");
    expect(bindings(h)).toEqual([{ accessToken: expect.any(String), refreshToken: null }]);
    expect(h.toasts).toEqual([SIGN_IN_AGAIN]);
  }, 15_000);
});

describe("session keep-alive", () => {
  it("with nobody signed in, makes no backend client: an idle panel runs none of its timers", async () => {
    vi.resetModules();
    const { keepSessionAlive: keepAliveOfFreshPanel } = await import("../../src/session/keep-alive");
    vi.useFakeTimers();
    await keepAliveOfFreshPanel();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("renews a session with less than 5 minutes left, and logs a renewal that fails in the app's log too", async () => {
    const h = await panel();
    await signInFromSettings(h, "ada@roamdesk.test");
    const refreshes = async () => (await backend.requests()).filter((r) => r.endsWith("refresh_token")).length;
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});

    const before = await refreshes();
    await keepSessionAlive();
    expect(await refreshes()).toBe(before);

    // The stand-in's tokens live an hour: 3,420 s later, 180 s are left.
    vi.useFakeTimers({ toFake: ["Date"], now: Date.now() + 3_420_000 });
    await keepSessionAlive();
    expect(await refreshes()).toBe(before + 1);
    expect(warn).not.toHaveBeenCalled();

    // Every session of the account ended elsewhere: the renewal is refused.
    const { accessToken } = JSON.parse(localStorage.getItem(daemonSessionKey())!);
    await fetch(`${backend.url}/auth/v1/logout?scope=global`, {
      method: "POST",
      headers: { apikey: backend.key, authorization: `Bearer ${accessToken}` },
    });
    vi.setSystemTime(Date.now() + 3_420_000);
    await keepSessionAlive();
    expect(warn).toHaveBeenCalledWith(expect.stringMatching(/^\[auth\] keep-alive 续期失败（下次巡检重试）: /));
    expect(h.logs).toEqual([`warning: ${warn.mock.calls[0][0]}`]);
    expect(JSON.stringify(warn.mock.calls)).not.toContain(accessToken);
  });
});
