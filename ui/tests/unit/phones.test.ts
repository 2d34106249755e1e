import { afterAll, afterEach, describe, expect, it, vi } from "vitest";
import { wirePhonesSignOut } from "../../src/account/phones-signout";
import { signOut } from "../../src/account/account-forms";
import { signIn } from "../../src/account/sign-in";
import { selectTab } from "../../src/app/tabs";
import { joinedText } from "../../src/model/phones";
import { createPairingTicket } from "../../src/pairing/tickets";
import { stopPairing } from "../../src/pairing/login-qr";
import { refreshDaemonStatus } from "../../src/polls/refresh";
import { backendClient } from "../../src/session/backend-client";
import { accountSignIn, sessionAccessToken } from "../../src/session/panel-session";
import { connectedDaemon, deferred, fails, setUpPanel, type Handler, type Harness } from "./fake-roamdesk";

// The settings card of the account's phones and the run that signs every phone out, with the real
// backend client against the backend stand-in and a scripted shell.

const backend = await vi.hoisted(async () => {
  const { startBackendStandIn } = await import("./backend-stand-in");
  // An account of its own for each test: phones and pending tickets add up within one.
  const users = Array.from({ length: 12 }, (_, i) => ["--user", `user${i}@roamdesk.test:s3cret`]).flat();
  const standIn = await startBackendStandIn(users);
  window.roamdeskBackend = { url: standIn.url, key: standIn.key };
  return standIn;
});
afterAll(() => backend.stop());

let h: Harness | null = null;
let accounts = 0;
const nextAccount = () => `user${accounts++}@roamdesk.test`;
// The account of the test's panel.
let email = "";
afterEach(async () => {
  if (h) stopPairing(h.p);
  h = null;
  vi.restoreAllMocks();
  await backendClient().auth.signOut({ scope: "local" });
  localStorage.clear();
});

const running = { ...connectedDaemon, network: { deviceId: "mac-1", authBound: true }, transport: { running: true, peerState: "idle" } };

async function signedIn(): Promise<Harness> {
  h = setUpPanel({ daemon_status: () => running, daemon_bind_auth: () => ({ ok: true }) });
  wirePhonesSignOut(h.p);
  await refreshDaemonStatus(h.p);
  email = nextAccount();
  expect(await signIn(h.p, email, "s3cret")).toBe(true);
  h.calls.length = 0;
  h.toasts.length = 0;
  return h;
}

interface Session {
  access_token: string;
  refresh_token: string;
}

// A phone redeems a login code of the signed-in account, as the phone side's server does.
async function phoneJoins(label: string): Promise<Session> {
  const ticket = await createPairingTicket();
  const reply = await fetch(`${backend.url}/stand-in/redeem`, {
    method: "POST",
    headers: { "x-stand-in-secret": backend.controlSecret, "content-type": "application/json" },
    body: JSON.stringify({ ticket: ticket.id, label }),
  });
  return (await reply.json()).session;
}

const authRequest = (path: string, init: RequestInit = {}) =>
  fetch(`${backend.url}/auth/v1/${path}`, { ...init, headers: { apikey: backend.key, "content-type": "application/json", ...init.headers } });
const alive = async (session: Session) => (await authRequest("user", { headers: { authorization: `Bearer ${session.access_token}` } })).status === 200;
const refreshWorks = async (refreshToken: string) =>
  (await authRequest("token?grant_type=refresh_token", { method: "POST", body: JSON.stringify({ refresh_token: refreshToken }) })).status === 200;
const otherComputer = async (): Promise<Session> =>
  (await authRequest("token?grant_type=password", { method: "POST", body: JSON.stringify({ email, password: "s3cret" }) })).json();

const rows = (h: Harness) => Array.from(h.byId("phone-list").children).map((row) => Array.from(row.children).map((cell) => cell.textContent));
const daemonCommands = (h: Harness) => h.commands().filter((c) => c.startsWith("daemon_") && c !== "daemon_status");
const note = (h: Harness) => (h.byId("phones-note").hidden ? null : h.byId("phones-note").textContent);

async function listSettles(h: Harness): Promise<void> {
  await vi.waitFor(() => expect(note(h)).not.toBe("读取中…"));
}

// Backend requests whose URL contains `part` fail with 500 (a 503 would be retried); the rest go through.
function backendFails(part: string): void {
  const through = globalThis.fetch;
  vi.spyOn(globalThis, "fetch").mockImplementation((input, init) =>
    String(input instanceof Request ? input.url : input).includes(part)
      ? Promise.resolve(new Response(JSON.stringify({ message: "unavailable", msg: "unavailable" }), { status: 500, headers: { "content-type": "application/json" } }))
      : through(input, init),
  );
}

describe("when a phone joined", () => {
  const day = (hours: number, minutes = 0) => new Date(2026, 11, 16, hours, minutes).getTime();
  it.each([
    [day(10) - 30_000, day(10), "zh-CN", "现在"],
    [day(10, 0) + 10_000, day(10), "zh-CN", "现在"],
    [day(9, 55), day(10), "zh-CN", "5分钟前"],
    [day(7), day(10, 30), "zh-CN", "3小时前"],
    [day(0, 1), day(23, 59), "zh-CN", "23小时前"],
    [day(-1), day(0, 5), "zh-CN", "2026年12月15日"],
    [day(9, 55), day(10), "en", "5 minutes ago"],
    [day(-1), day(0, 5), "en", "Dec 15, 2026"],
  ])("%#: joined %d, now %d, in %s: %s", (joined, now, locale, text) => {
    expect(joinedText(joined, now, locale)).toBe(text);
  });
});

describe("the card of the account's phones", () => {
  it("shows only while signed in, and lists the account's active phones newest first when the settings page opens", async () => {
    h = setUpPanel();
    expect(h.byId("phones-card").hidden).toBe(true);
    await accountSignIn(nextAccount(), "s3cret");
    await phoneJoins("another account's phone");
    h = await signedIn();
    expect(h.byId("phones-card").hidden).toBe(false);

    selectTab(h.p, "settings");
    await listSettles(h);
    expect([rows(h), note(h)]).toEqual([[], "还没有手机接入"]);

    await phoneJoins("Pixel 8");
    await phoneJoins("   ");
    selectTab(h.p, "settings");
    await vi.waitFor(() => expect(rows(h!)).toEqual([["手机", "现在"], ["Pixel 8", "现在"]]));
    expect(note(h)).toBeNull();

    // A redemption seen by the QR area reads the list again.
    await phoneJoins("iPad");
    h.p.changes.announce("phoneJoined");
    await vi.waitFor(() => expect(rows(h!).map(([name]) => name)).toEqual(["iPad", "手机", "Pixel 8"]));

    await signOut(h.p);
    expect(h.byId("phones-card").hidden).toBe(true);
    expect(rows(h)).toEqual([]);
  });

  it("says when the list cannot be read, and shows no list from before", async () => {
    h = await signedIn();
    await phoneJoins("Pixel 8");
    selectTab(h.p, "settings");
    await vi.waitFor(() => expect(rows(h!)).toHaveLength(1));

    backendFails("/rest/v1/paired_phones");
    selectTab(h.p, "settings");
    await vi.waitFor(() => expect(note(h!)).toBe("手机列表读取失败：unavailable"));
    expect(rows(h)).toEqual([]);
  });
});

describe("signing every phone out", () => {
  async function confirmWith(h: Harness, password: string): Promise<void> {
    h.byId("btn-phones-signout").click();
    expect(h.byId("phones-confirm").hidden).toBe(false);
    (h.byId("phones-password-input") as HTMLInputElement).value = password;
    h.byId("btn-phones-confirm").click();
    expect((h.byId("phones-password-input") as HTMLInputElement).value).toBe("");
    await vi.waitFor(() => expect((h.byId("btn-phones-confirm") as HTMLButtonElement).disabled).toBe(false), { timeout: 15_000 });
  }
  const dialogError = (h: Harness) => (h.byId("phones-confirm-error").hidden ? null : h.byId("phones-confirm-error").textContent);
  const boundRefreshToken = (h: Harness) => String(h.calls.filter((c) => c.command === "daemon_bind_auth").at(-1)?.args?.refreshToken);

  it("ends every other sign-in, binds the daemon again, keeps the panel signed in and empties the list", async () => {
    h = await signedIn();
    h.p.vm.daemonBindingLapses = true; // an earlier binding handed the daemon an access token alone
    const phone = await phoneJoins("Pixel 8");
    const computer = await otherComputer();
    selectTab(h.p, "settings");
    await vi.waitFor(() => expect(rows(h!)).toHaveLength(1));

    await confirmWith(h, "s3cret");
    expect(h.toasts).toEqual(["已让所有手机下线，本机保持登录"]);
    expect(h.byId("phones-confirm").hidden).toBe(true);
    expect([rows(h), note(h)]).toEqual([[], "还没有手机接入"]);

    expect(await refreshWorks(phone.refresh_token)).toBe(false);
    expect(await refreshWorks(computer.refresh_token)).toBe(false);
    expect(daemonCommands(h)).toEqual(["daemon_bind_auth", "daemon_disconnect", "daemon_connect"]);
    expect(await refreshWorks(boundRefreshToken(h))).toBe(true);
    expect(h.p.vm.daemonBindingLapses).toBe(false);
    expect(h.p.vm.signedInEmail).toBe(email);
    expect(await alive({ access_token: (await sessionAccessToken())!, refresh_token: "" })).toBe(true);
  });

  it("asks for the password, and a cancel closes the confirmation", async () => {
    h = await signedIn();
    await confirmWith(h, "");
    expect(dialogError(h)).toBe("请输入账号密码");
    (h.byId("phones-password-input") as HTMLInputElement).value = "typed";
    h.byId("btn-phones-cancel").click();
    expect(h.byId("phones-confirm").hidden).toBe(true);
    expect((h.byId("phones-password-input") as HTMLInputElement).value).toBe("");
    expect(daemonCommands(h)).toEqual([]);
  });

  it.each<[string, { password?: string; fail?: string; daemon?: Record<string, Handler> }, string, { phoneEnded: boolean; bound: boolean }]>([
    ["a wrong password", { password: "nope" }, "登录失败：邮箱或密码不正确", { phoneEnded: false, bound: false }],
    ["the backend failing the sign-out", { fail: "/logout" }, "其他登录未能结束：账号服务暂时无法访问（HTTP 500）", { phoneEnded: false, bound: false }],
    [
      "the daemon refusing the binding",
      { daemon: { daemon_bind_auth: fails("无法连接 daemon：connection refused") } },
      "其他登录已结束，但本机后台服务未能重新绑定：无法连接 daemon：connection refused",
      { phoneEnded: true, bound: false },
    ],
    [
      "the data plane not starting again",
      { daemon: { daemon_connect: () => ({ error: "relay unreachable" }) } },
      "其他登录已结束，本机后台服务也已重新绑定，但数据面未能重新启动，现在处于关闭状态：relay unreachable",
      { phoneEnded: true, bound: true },
    ],
    ["the backend failing the revocation", { fail: "/rpc/revoke_paired_phones" }, "其他登录已结束，但手机列表未能更新：unavailable", { phoneEnded: true, bound: true }],
  ])("stopped by %s: the panel stays signed in and the confirmation says how far it got", async (_, { password, fail, daemon }, error, outcome) => {
    h = await signedIn();
    Object.assign(h.handlers, daemon);
    const phone = await phoneJoins("Pixel 8");
    if (fail) backendFails(fail);

    await confirmWith(h, password ?? "s3cret");
    expect(dialogError(h)).toBe(error);
    expect(h.byId("phones-confirm").hidden).toBe(false);
    expect(h.toasts).toEqual([]);
    expect(await alive(phone)).toBe(!outcome.phoneEnded);
    expect(daemonCommands(h).includes("daemon_connect")).toBe(outcome.bound);
    expect(h.p.vm.signedInEmail).toBe(email);
    vi.restoreAllMocks();
    expect(await alive({ access_token: (await sessionAccessToken())!, refresh_token: "" })).toBe(true);
  });

  it("a sign-out while it runs ends it without a word", async () => {
    const bind = deferred();
    h = await signedIn();
    h.handlers.daemon_bind_auth = () => bind.promise;
    h.byId("btn-phones-signout").click();
    (h.byId("phones-password-input") as HTMLInputElement).value = "s3cret";
    h.byId("btn-phones-confirm").click();
    await vi.waitFor(() => expect(h!.commands()).toContain("daemon_bind_auth"), { timeout: 15_000 });

    await signOut(h.p);
    bind.resolve({ ok: true });
    await vi.waitFor(() => expect((h!.byId("btn-phones-confirm") as HTMLButtonElement).disabled).toBe(false));
    expect(h.toasts).toEqual(["已退出登录（配置保留，重新登录即可恢复）"]);
    expect(h.commands()).not.toContain("daemon_connect");
    expect(dialogError(h)).toBeNull();
    expect(await sessionAccessToken()).toBeNull();
  });
});
