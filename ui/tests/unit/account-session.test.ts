import { afterAll, beforeEach, describe, expect, it, vi } from "vitest";
import { bindDaemonToAccount } from "../../src/session/daemon-binding";
import {
  DAEMON_SESSION_KEY,
  jwtPayload,
  loadDaemonSession,
  mintDaemonSession,
  type DaemonSession,
} from "../../src/session/daemon-session";
import { setUpPanel } from "./fake-roamdesk";

// The daemon's own session against the backend stand-in: minting, the payload of its token, and
// when a stored session is refreshed before it is handed to the daemon.

const backend = await vi.hoisted(async () => {
  const { startBackendStandIn } = await import("./backend-stand-in");
  const standIn = await startBackendStandIn(["--user", "ada@roamdesk.test:s3cret"]);
  window.roamdeskBackend = { url: standIn.url, key: standIn.key };
  return standIn;
});
afterAll(() => backend.stop());

const nowSeconds = () => Math.floor(Date.now() / 1000);
const refreshes = async () => (await backend.requests()).filter((r) => r.endsWith("grant_type=refresh_token")).length;

function storeRecord(record: DaemonSession): void {
  localStorage.setItem(DAEMON_SESSION_KEY, JSON.stringify(record));
}

beforeEach(() => localStorage.clear());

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
    expect(await loadDaemonSession()).toEqual({ ...minted, exp: nowSeconds() + 121 });
    expect(await refreshes()).toBe(before);

    storeRecord({ ...minted, exp: nowSeconds() + 120 });
    const fresh = await loadDaemonSession();
    expect(await refreshes()).toBe(before + 1);
    expect(fresh!.refreshToken).not.toBe(minted.refreshToken);
    expect(fresh!.exp).toBe(jwtPayload(fresh!.accessToken).exp);
    expect(JSON.parse(localStorage.getItem(DAEMON_SESSION_KEY)!)).toEqual(fresh);
  });

  it("keeps the stored record when the refresh is refused, and the daemon is bound with it", async () => {
    const stale = { accessToken: (await mintDaemonSession("ada@roamdesk.test", "s3cret")).accessToken, refreshToken: "revoked", exp: 1 };
    storeRecord(stale);
    const h = setUpPanel({ daemon_bind_auth: () => ({ ok: true }) });

    await bindDaemonToAccount();
    expect(await backend.requests()).toContain("POST /auth/v1/token?grant_type=refresh_token");
    expect(JSON.parse(localStorage.getItem(DAEMON_SESSION_KEY)!)).toEqual(stale);
    expect(h.calls).toEqual([{ command: "daemon_bind_auth", args: { accessToken: stale.accessToken, refreshToken: "revoked" } }]);
  });

  it.each([
    ["absent", null],
    ["not JSON", "{broken"],
    ["JSON without a token", "42"],
  ])("is none when the stored record is %s; binding then needs the panel's session", async (_, stored) => {
    if (stored !== null) localStorage.setItem(DAEMON_SESSION_KEY, stored);
    expect(await loadDaemonSession()).toBeNull();
    const h = setUpPanel();
    await expect(bindDaemonToAccount()).rejects.toThrow("登录态获取失败，请重新登录");
    expect(h.calls).toEqual([]);
  });
});
