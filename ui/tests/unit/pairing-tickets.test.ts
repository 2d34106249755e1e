import { afterAll, beforeEach, describe, expect, it, vi } from "vitest";
import { backendClient } from "../../src/session/backend-client";
import { accountSignIn } from "../../src/session/panel-session";
import { createPairingTicket, readPairingTicket } from "../../src/pairing/tickets";

// Tickets against the backend stand-in: its table API, its row-level security and the phone's
// redemption, through the panel's own backend client.

const backend = await vi.hoisted(async () => {
  const { startBackendStandIn } = await import("./backend-stand-in");
  const standIn = await startBackendStandIn(["--user", "ada@roamdesk.test:s3cret", "--ticket-ttl", "120"]);
  window.roamdeskBackend = { url: standIn.url, key: standIn.key };
  return standIn;
});
afterAll(() => backend.stop());

async function standIn(route: string, body: object): Promise<Response> {
  return fetch(`${backend.url}${route}`, {
    method: "POST",
    headers: { "x-stand-in-secret": backend.controlSecret, "content-type": "application/json" },
    body: JSON.stringify(body),
  });
}

beforeEach(async () => {
  await backendClient().auth.signOut().catch(() => {});
  localStorage.clear();
});

describe("pairing tickets", () => {
  it("are created under the signed-in account, read back, and seen redeemed by the phone", async () => {
    await accountSignIn("ada@roamdesk.test", "s3cret");
    const before = Date.now();
    const ticket = await createPairingTicket();
    expect(ticket.id).not.toBe("");
    expect(ticket.expiresAt).toBeGreaterThan(before + 110_000);
    expect(ticket.expiresAt).toBeLessThan(Date.now() + 130_000);
    expect(await readPairingTicket(ticket.id)).toEqual({ status: "pending", deviceLabel: "" });

    expect((await standIn("/stand-in/redeem", { ticket: ticket.id, label: "Pixel 8" })).status).toBe(200);
    expect(await readPairingTicket(ticket.id)).toEqual({ status: "redeemed", deviceLabel: "Pixel 8" });
    expect(await readPairingTicket("no-such-ticket")).toBeNull();
  });

  it("need a session, and report the backend's refusal", async () => {
    await expect(createPairingTicket()).rejects.toBe("请先登录：桌面端登录后才会生成接入二维码");
    await accountSignIn("ada@roamdesk.test", "s3cret");
    await standIn("/stand-in/faults", { failInsert: true });
    try {
      await expect(createPairingTicket()).rejects.toBe("stand-in fault: the insert failed");
    } finally {
      await standIn("/stand-in/faults", { failInsert: false });
    }
  });
});
