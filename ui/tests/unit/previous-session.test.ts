import { afterAll, beforeEach, describe, expect, it, vi } from "vitest";
import { backendClient } from "../../src/session/backend-client";
import { mintDaemonSession } from "../../src/session/daemon-session";
import { adoptPreviousPanelSession } from "../../src/session/previous-session";

// The session record the previous build kept under its own storage key, after the upgrade: taken
// over once when this backend issued it, its old key removed in every case.

const backend = await vi.hoisted(async () => {
  const { startBackendStandIn } = await import("./backend-stand-in");
  const standIn = await startBackendStandIn(["--user", "ada@roamdesk.test:s3cret"]);
  window.roamdeskBackend = { url: standIn.url, key: standIn.key };
  return standIn;
});
afterAll(() => backend.stop());

// The stand-in listens on 127.0.0.1: the previous build's key named "127", this one the origin.
const previousKey = "sb-127-auth-token";
const currentKey = () => `sb-${backend.url}-auth-token`;

const encode = (claims: object) => Buffer.from(JSON.stringify(claims)).toString("base64url");
const record = (issuer: string, email = "ada@roamdesk.test") =>
  JSON.stringify({
    access_token: `h.${encode({ iss: issuer, sub: "u-1", email })}.s`,
    refresh_token: "rt-previous",
    expires_at: 4102444800,
    user: { id: "u-1", email },
  });

beforeEach(() => localStorage.clear());

describe("the previous build's session record", () => {
  const thisIssuer = () => `${backend.url}/auth/v1`;
  const otherIssuer = () => `http://127.0.0.1:${Number(new URL(backend.url).port) + 1}/auth/v1`;
  const newer = "the record this build wrote";
  // What the current key holds afterwards: the previous record, the newer one, or nothing.
  it.each([
    ["issued by this backend", () => record(thisIssuer()), null, "previous"],
    ["issued by another backend with the same first host label", () => record(otherIssuer()), null, null],
    ["without an issuer", () => JSON.stringify({ access_token: "not-a-jwt", refresh_token: "rt" }), null, null],
    ["that is not JSON", () => "{", null, null],
    ["beside a newer record", () => record(thisIssuer()), newer, newer],
  ])("%s", (_, previous, current, kept) => {
    const old = previous();
    localStorage.setItem(previousKey, old);
    if (current) localStorage.setItem(currentKey(), current);
    adoptPreviousPanelSession();
    expect(localStorage.getItem(previousKey)).toBeNull();
    expect(localStorage.getItem(currentKey())).toBe(kept === "previous" ? old : kept);
  });

  it("signs the panel in again as before the upgrade, and nothing is sent for it", async () => {
    const minted = await mintDaemonSession("ada@roamdesk.test", "s3cret");
    const session = {
      access_token: minted.accessToken,
      refresh_token: minted.refreshToken,
      expires_at: minted.exp,
      expires_in: minted.exp - Math.floor(Date.now() / 1000),
      token_type: "bearer",
      user: { id: "u-ada", email: "ada@roamdesk.test" },
    };
    localStorage.setItem(previousKey, JSON.stringify(session));
    const served = (await backend.requests()).length;
    adoptPreviousPanelSession();
    const { data } = await backendClient().auth.getSession();
    expect(data.session?.access_token).toBe(minted.accessToken);
    expect(data.session?.user.email).toBe("ada@roamdesk.test");
    expect((await backend.requests()).length).toBe(served);
    expect(localStorage.getItem(previousKey)).toBeNull();
  });
});
