import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { backendClient, createBackendClient } from "../../src/session/backend-client";
import { bindDaemonToAccount } from "../../src/session/daemon-binding";
import {
  daemonSessionKey,
  jwtPayload,
  loadDaemonSession,
  mintDaemonSession,
  type DaemonSession,
} from "../../src/session/daemon-session";
import { accountSignIn, sessionEmail, sessionUserId } from "../../src/session/panel-session";
import { setUpPanel } from "./fake-roamdesk";

// The daemon's own session against the backend stand-in: minting, the payload of its token, and
// when a stored session is refreshed before it is handed to the daemon.

const backend = await vi.hoisted(async () => {
  const { startBackendStandIn } = await import("./backend-stand-in");
  const standIn = await startBackendStandIn(["--user", "ada@roamdesk.test:s3cret", "--user", "bob@roamdesk.test:s3cret"]);
  window.roamdeskBackend = { url: standIn.url, key: standIn.key };
  return standIn;
});
afterAll(() => backend.stop());

const nowSeconds = () => Math.floor(Date.now() / 1000);
const refreshes = async () => (await backend.requests()).filter((r) => r.endsWith("grant_type=refresh_token")).length;

function storeRecord(record: DaemonSession): void {
  localStorage.setItem(daemonSessionKey(), JSON.stringify(record));
}
const storedRecord = () => JSON.parse(localStorage.getItem(daemonSessionKey())!);
const userOf = (session: DaemonSession) => String(jwtPayload(session.accessToken).sub);

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe("token payload", () => {
  // base64url without padding, as JWTs carry it; each length modulo 4 that occurs.
  const encode = (claims: object) => Buffer.from(JSON.stringify(claims)).toString("base64url");
  it.each([
    ["no padding needed", { sub: "u-1", exp: 1700000000 }],
    ["one pad missing", { sub: "u-12", exp: 1700000000 }],
    ["two pads missing", { sub: "u-123", exp: 1700000000 }],
    ["url alphabet and UTF-8", { email: "测试?>>@roamdesk.test", exp: 1 }],
  ])("decodes a payload with %s", (_, claims) => {
    expect(jwtPayload(`header.${encode(claims)}.signature`)).toEqual(claims);
  });

  it("also reads a payload that kept its padding", () => {
    const padded = Buffer.from(JSON.stringify({ exp: 50 })).toString("base64");
    expect(padded.endsWith("==")).toBe(true);
    expect(jwtPayload(`h.${padded}.s`)).toEqual({ exp: 50 });
  });
});

describe("daemon session", () => {
  it("is minted with the account's password; its expiry is the token's exp claim", async () => {
    const minted = await mintDaemonSession("ada@roamdesk.test", "s3cret");
    const claims = jwtPayload(minted.accessToken);
    expect(minted.exp).toBe(claims.exp);
    expect(minted.exp).toBeGreaterThan(nowSeconds());
    expect(minted.refreshToken).not.toBe("");
    await expect(mintDaemonSession("ada@roamdesk.test", "wrong")).rejects.toThrow("daemon 会话铸建失败（HTTP 400）");
  });

  it("is handed out unchanged while it has more than 120 s left, refreshed and stored otherwise", async () => {
    const minted = await mintDaemonSession("ada@roamdesk.test", "s3cret");
    const before = await refreshes();

    storeRecord({ ...minted, exp: nowSeconds() + 121 });
    expect(await loadDaemonSession(userOf(minted))).toEqual({ ...minted, exp: nowSeconds() + 121 });
    expect(await refreshes()).toBe(before);

    storeRecord({ ...minted, exp: nowSeconds() + 120 });
    const fresh = await loadDaemonSession(userOf(minted));
    expect(await refreshes()).toBe(before + 1);
    expect(fresh!.refreshToken).not.toBe(minted.refreshToken);
    expect(fresh!.exp).toBe(jwtPayload(fresh!.accessToken).exp);
    expect(storedRecord()).toEqual(fresh);
  });

  it("keeps the stored record when the refresh is refused, and the daemon is bound with it", async () => {
    await accountSignIn("ada@roamdesk.test", "s3cret");
    const minted = await mintDaemonSession("ada@roamdesk.test", "s3cret");
    const stale = { ...minted, refreshToken: "revoked", exp: 1 };
    storeRecord(stale);
    const h = setUpPanel({ daemon_bind_auth: () => ({ ok: true }) });

    await bindDaemonToAccount();
    expect(await backend.requests()).toContain("POST /auth/v1/token?grant_type=refresh_token");
    expect(h.calls.filter((c) => c.command === "daemon_bind_auth")).toEqual([
      { command: "daemon_bind_auth", args: { accessToken: stale.accessToken, refreshToken: "revoked" } },
    ]);
    // The daemon holds it now: the stored copy keeps no refresh token.
    expect(storedRecord()).toEqual({ ...stale, refreshToken: null });
  });

  it.each([
    ["absent", null],
    ["not JSON", "{broken"],
    ["JSON without a token", "42"],
  ])("is none when the stored record is %s; binding then needs the panel's session", async (_, stored) => {
    if (stored !== null) localStorage.setItem(daemonSessionKey(), stored);
    expect(await loadDaemonSession("any-user")).toBeNull();
    const h = setUpPanel();
    await expect(bindDaemonToAccount()).rejects.toThrow("登录态获取失败，请重新登录");
    expect(h.calls).toEqual([]);
  });
});

describe("the daemon's refresh token has one holder", () => {
  it.each<[string, Record<string, () => unknown>, boolean]>([
    // The daemon took the tokens, but its reply never came back.
    ["the binding's reply is lost", { daemon_bind_auth: () => Promise.reject("无法连接 daemon：Operation timed out") }, true],
    ["the daemon does not answer", { daemon_status: () => Promise.reject("无法连接 daemon：connection refused") }, false],
  ])("%s: the stored copy keeps the refresh token only while it was not sent", async (_, faults, sent) => {
    await accountSignIn("ada@roamdesk.test", "s3cret");
    const minted = await mintDaemonSession("ada@roamdesk.test", "s3cret");
    storeRecord(minted);
    const h = setUpPanel({ daemon_bind_auth: () => ({ ok: true }), ...faults });

    await expect(bindDaemonToAccount()).rejects.toMatch(/无法连接 daemon/);
    expect(h.commands().includes("daemon_bind_auth")).toBe(sent);
    expect(storedRecord().refreshToken).toBe(sent ? null : minted.refreshToken);
  });
});

describe("stored tokens belong to their account and their backend", () => {
  const bindCalls = (h: ReturnType<typeof setUpPanel>) => h.calls.filter((c) => c.command === "daemon_bind_auth").map((c) => c.args);

  it("hands the daemon no record of another account: the signed-in one's access token alone", async () => {
    storeRecord(await mintDaemonSession("ada@roamdesk.test", "s3cret"));
    await accountSignIn("bob@roamdesk.test", "s3cret");
    const h = setUpPanel({ daemon_bind_auth: () => ({ ok: true }) });

    await bindDaemonToAccount();
    const [bound] = bindCalls(h);
    expect(jwtPayload(String(bound!.accessToken)).sub).toBe(await sessionUserId());
    expect(bound!.refreshToken).toBeNull();
  });

  it("hands the daemon its session once; later bindings give an access token alone and renew nothing", async () => {
    await accountSignIn("ada@roamdesk.test", "s3cret");
    const minted = await mintDaemonSession("ada@roamdesk.test", "s3cret");
    storeRecord(minted);
    const h = setUpPanel({ daemon_bind_auth: () => ({ ok: true }) });

    await bindDaemonToAccount();
    // Long after, when the daemon has long renewed (and so rotated) that refresh token itself.
    storeRecord({ ...storedRecord(), exp: 1 });
    const before = await refreshes();
    await bindDaemonToAccount();
    expect(await refreshes()).toBe(before);
    expect(bindCalls(h)).toEqual([
      { accessToken: minted.accessToken, refreshToken: minted.refreshToken },
      { accessToken: expect.any(String), refreshToken: null },
    ]);
  });

  it.each([
    ["under the old fixed key", (record: DaemonSession) => localStorage.setItem("rdk.daemon.session", JSON.stringify(record)), "rdk.daemon.session"],
    ["of another backend", (record: DaemonSession) => storeRecord({ ...record, origin: "https://roamdeskproject0001.evil.example" }), null],
  ])("drops a daemon record %s", async (_, store, key) => {
    await accountSignIn("ada@roamdesk.test", "s3cret");
    store(await mintDaemonSession("ada@roamdesk.test", "s3cret"));
    expect(await loadDaemonSession(await sessionUserId())).toBeNull();
    expect(localStorage.getItem(key ?? daemonSessionKey())).toBeNull();
  });

  it("keeps the panel's session under its backend's whole origin", async () => {
    await accountSignIn("ada@roamdesk.test", "s3cret");
    // Same first host label, another origin: the old key was made from that label alone.
    const elsewhere = createBackendClient(backend.url.replace("127.0.0.1", "127.0.0.2"), backend.key);
    expect((await elsewhere.auth.getSession()).data.session).toBeNull();
    expect((await backendClient().auth.getSession()).data.session).not.toBeNull();
  });

  it("tells who is signed in from the stored session, offline and with the access token run out", async () => {
    await accountSignIn("ada@roamdesk.test", "s3cret");
    const userId = await sessionUserId();
    const key = Object.keys(localStorage).find((name) => name.startsWith("sb-"))!;
    localStorage.setItem(key, JSON.stringify({ ...JSON.parse(localStorage.getItem(key)!), expires_at: nowSeconds() - 60 }));
    const offline = vi.spyOn(globalThis, "fetch").mockRejectedValue(new TypeError("Failed to fetch"));

    expect(await sessionEmail()).toBe("ada@roamdesk.test");
    expect(await sessionUserId()).toBe(userId);
    expect(offline).not.toHaveBeenCalled();
  });
});
