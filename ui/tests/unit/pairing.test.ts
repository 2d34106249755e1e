import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderAll } from "../../src/app/render";
import { initialPairingState } from "../../src/model/pairing";
import { stopPairing, type PairingPanel } from "../../src/pairing/login-qr";
import { keepPairing } from "../../src/pairing/keep-pairing";
import { qrAreaView } from "../../src/pairing/qr-view";
import { publicAccessBaseUrl } from "../../src/runtime/config";
import { createChanges, type Change } from "../../src/runtime/changes";
import type { Panel } from "../../src/runtime/panel";
import { initialState, type ViewModel } from "../../src/runtime/state";
import { SIGN_IN_AGAIN } from "../../src/pairing/qr-gate";
import { backendOrigin } from "../../src/session/backend-client";
import { storeDaemonSession } from "../../src/session/daemon-session";
import { freshAccessToken } from "../../src/pairing/tickets";
import type { DaemonStatus } from "../../src/model/records";
import { fakeBackend } from "./fake-backend";
import { installFakeCanvas, paintingOf } from "./fake-canvas";
import { settle, setUpPanel, useFakeClock, type Harness } from "./fake-roamdesk";

vi.mock("../../src/session/backend-client", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../src/session/backend-client")>();
  const { fakeBackend, storeSessionsUnder } = await import("./fake-backend");
  storeSessionsUnder(actual.panelSessionKey(actual.backendOrigin()));
  return { ...actual, backendClient: () => fakeBackend.client };
});

const network = { deviceId: "mac-7f3a", uid: "user-1", authBound: true };
const running: DaemonStatus = { network, transport: { running: true, tunnel: { url: "https://t.example/a" } } };
const WAITING = "点「连接」后，此处显示登录二维码。";

let h: Harness;

beforeEach(() => {
  useFakeClock();
  installFakeCanvas();
  fakeBackend.reset();
  localStorage.clear();
  h = setUpPanel();
});

afterEach(() => {
  stopPairing(h.p);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function panelWith(status: DaemonStatus | null, signedIn: boolean): void {
  h.p.vm.daemonReachable = status !== null;
  h.p.vm.daemonStatus = status;
  h.p.vm.signedInEmail = signedIn ? "a@example.com" : null;
  if (signedIn) fakeBackend.signIn();
}

async function render(): Promise<void> {
  await keepPairing(h.p);
  await settle();
}

// What the area shows: the hint's text when visible, and which of gate and code are visible.
function area(): { hint: string | null; gate: boolean; code: boolean } {
  const hint = h.byId("qr-hint");
  return { hint: hint.hidden ? null : hint.textContent, gate: !h.byId("qr-gate").hidden, code: !h.byId("qr-box").hidden };
}

const drawnCodes = () => paintingOf(h.byId("qr-canvas")).imagesPut;
const currentTicket = () => h.p.vm.pairing.pairingTicket?.id;

// The payload of the code the QR area shows.
function shownPayload(p: Panel): string | null {
  const view = qrAreaView(p.vm, Date.now(), publicAccessBaseUrl);
  return view.kind === "code" ? view.payload : null;
}

describe("the QR area's state", () => {
  it.each([
    ["daemon unreachable", null, true],
    ["data plane off", { network, transport: { running: false } }, true],
    ["no account network", { transport: { running: true } }, true],
  ])("%s: the waiting hint, no ticket", async (_, status, signedIn) => {
    panelWith(status as DaemonStatus | null, signedIn);
    await render();
    expect(area()).toEqual({ hint: WAITING, gate: false, code: false });
    expect(fakeBackend.tickets).toEqual([]);
  });

  it("nobody signed in: the gate with the mosaic, pulsing once shown", async () => {
    panelWith(running, false);
    await render();
    expect(area()).toEqual({ hint: null, gate: true, code: false });
    expect(h.byId("qr-gate").classList.contains("pulse")).toBe(true);
    expect(paintingOf(h.byId("qr-mosaic")).rects.length).toBeGreaterThan(200);
    expect(fakeBackend.tickets).toEqual([]);
  });

  it("signed in: a ticket and its code, drawn again only when the payload changes", async () => {
    panelWith(running, true);
    await render();
    expect(area()).toEqual({ hint: null, gate: false, code: true });
    expect(shownPayload(h.p)).toBe("https://access.roamdesk.io/connect?t=tk-1&d=mac-7f3a&u=https%3A%2F%2Ft.example%2Fa");
    await render();
    expect(drawnCodes()).toBe(1);
    h.p.vm.daemonStatus = { ...running, discoveryPort: 19600 };
    await render();
    expect(drawnCodes()).toBe(2);
    expect(shownPayload(h.p)).toMatch(/&dsc=19600$/);
    expect(fakeBackend.tickets).toHaveLength(1);
  });

  it.each([
    ["no session", () => (fakeBackend.session = null), "登录票据创建失败：请先登录：桌面端登录后才会生成接入二维码"],
    ["backend refuses the insert", () => (fakeBackend.insertFailure = "permission denied"), "登录票据创建失败：permission denied"],
    ["no row comes back", () => (fakeBackend.insertGivesNoRow = true), "登录票据创建失败：未知错误"],
  ])("ticket creation fails (%s): the reason in the hint", async (_, fault, hint) => {
    panelWith(running, true);
    fault();
    await render();
    expect(area()).toEqual({ hint, gate: false, code: false });
    expect(h.p.redemptionPoll).toBeNull();
  });
});

describe("freshAccessToken", () => {
  it.each([
    ["61 s left: the stored token", 61, true, "at-user-1", 0],
    ["59 s left: refreshed first", 59, true, "at-user-1", 1],
    ["no expiry: the stored token", undefined, true, "at-user-1", 0],
  ])("%s", async (_, expiresInS, refreshWorks, token, refreshes) => {
    fakeBackend.signIn("user-1", expiresInS ?? 0);
    if (expiresInS === undefined) delete fakeBackend.session!.expires_at;
    fakeBackend.refreshWorks = refreshWorks;
    expect(await freshAccessToken()).toBe(token);
    expect(fakeBackend.refreshes).toBe(refreshes);
  });

  it("a session that cannot be refreshed is signed out and reported", async () => {
    fakeBackend.signIn("user-1", 30);
    fakeBackend.refreshWorks = false;
    await expect(freshAccessToken()).rejects.toBe("登录已过期，请重新登录后再生成二维码");
    expect(fakeBackend.signOuts).toBe(1);
    await expect(freshAccessToken()).rejects.toBe("请先登录：桌面端登录后才会生成接入二维码");
  });
});

describe("the redemption poll", () => {
  it("a redeemed ticket: the phone's arrival for 15 s, then a new code", async () => {
    panelWith(running, true);
    await render();
    await vi.advanceTimersByTimeAsync(4_000);
    expect(fakeBackend.reads).toEqual(["tk-1", "tk-1"]);

    fakeBackend.redeem("tk-1", "Pixel 8");
    await vi.advanceTimersByTimeAsync(2_000);
    expect(area()).toEqual({ hint: "📱 Pixel 8 已接入", gate: false, code: false });
    expect(h.toasts).toEqual(["Pixel 8 已扫码接入"]);
    expect(h.p.vm.pairing.pairingTicket).toBeNull();

    await vi.advanceTimersByTimeAsync(12_000);
    await render();
    expect(area().hint).toBe("📱 Pixel 8 已接入");
    expect(fakeBackend.reads).toHaveLength(3);

    await vi.advanceTimersByTimeAsync(3_001);
    await render();
    expect(area()).toEqual({ hint: null, gate: false, code: true });
    expect(currentTicket()).toBe("tk-2");
    expect(shownPayload(h.p)).toContain("t=tk-2&");
  });

  it("a phone without a name is called 手机", async () => {
    panelWith(running, true);
    await render();
    fakeBackend.redeem("tk-1", "");
    await vi.advanceTimersByTimeAsync(2_000);
    expect(area().hint).toBe("📱 手机 已接入");
    expect(h.toasts).toEqual(["手机 已扫码接入"]);
  });

  it("an unredeemed ticket ends at its expiry and the next render replaces it", async () => {
    fakeBackend.ticketLifetimeMs = 9_000;
    panelWith(running, true);
    await render();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(fakeBackend.reads).toHaveLength(4);
    expect(h.p.vm.pairing.pairingTicket).toBeNull();
    expect(h.p.redemptionPoll).toBeNull();

    await render();
    expect(currentTicket()).toBe("tk-2");
    expect(shownPayload(h.p)).toContain("t=tk-2&");
  });

  it("a ticket with less than 3 s left is replaced by the next render, the poll follows", async () => {
    fakeBackend.ticketLifetimeMs = 10_000;
    panelWith(running, true);
    await render();
    await vi.advanceTimersByTimeAsync(7_500);
    await render();
    expect(currentTicket()).toBe("tk-2");
    fakeBackend.reads.length = 0;
    await vi.advanceTimersByTimeAsync(4_000);
    expect(fakeBackend.reads).toEqual(["tk-2", "tk-2"]);
  });
});

describe("overlapping renders and stops", () => {
  it("two renders while a ticket is being created share it: one ticket, one code, one poll", async () => {
    let letThrough: () => void = () => {};
    fakeBackend.insertGate = () => new Promise((resolve) => (letThrough = resolve));
    panelWith(running, true);
    const first = keepPairing(h.p);
    await settle();
    const second = keepPairing(h.p);
    await settle();
    letThrough();
    await Promise.all([first, second]);

    expect(fakeBackend.tickets).toHaveLength(1);
    expect(currentTicket()).toBe("tk-1");
    expect(drawnCodes()).toBe(1);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(fakeBackend.reads).toEqual(["tk-1"]);
  });

  it("signing out while a ticket is being created drops it", async () => {
    let letThrough: () => void = () => {};
    fakeBackend.insertGate = () => new Promise((resolve) => (letThrough = resolve));
    panelWith(running, true);
    const pending = keepPairing(h.p);
    await settle();
    h.p.vm.signedInEmail = null;
    await render();
    letThrough();
    await pending;
    expect(area()).toEqual({ hint: null, gate: true, code: false });
    expect(h.p.vm.pairing.pairingTicket).toBeNull();
    expect(h.p.redemptionPoll).toBeNull();
  });

  it("a read answered after sign-out changes nothing, even when it says redeemed", async () => {
    let letThrough: () => void = () => {};
    fakeBackend.readGate = () => new Promise((resolve) => (letThrough = resolve));
    panelWith(running, true);
    await render();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(fakeBackend.reads).toEqual(["tk-1"]);
    h.p.vm.signedInEmail = null;
    await render();
    fakeBackend.redeem("tk-1", "Pixel 8");
    letThrough();
    await settle();
    expect(area()).toEqual({ hint: null, gate: true, code: false });
    expect(h.toasts).toEqual([]);
    expect(h.p.vm.pairing.qrQuietUntil).toBe(0);
  });

  it("signing out while a code shows: the gate pulses in and the poll stops", async () => {
    panelWith(running, true);
    await render();
    h.p.vm.signedInEmail = null;
    await render();
    expect(area()).toEqual({ hint: null, gate: true, code: false });
    expect(h.byId("qr-gate").classList.contains("pulse")).toBe(true);
    const reads = fakeBackend.reads.length;
    await vi.advanceTimersByTimeAsync(10_000);
    expect(fakeBackend.reads).toHaveLength(reads);
  });

  it("a lost data plane stops the poll", async () => {
    panelWith(running, true);
    await render();
    h.p.vm.daemonStatus = { network, transport: { running: false } };
    await render();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(fakeBackend.reads).toEqual([]);
    expect(area().hint).toBe(WAITING);
  });
});

describe("re-binding from the QR area", () => {
  const bindCalls = () => h.commands().filter((c) => c !== "daemon_status");
  const boundWith = () => h.calls.find((c) => c.command === "daemon_bind_auth")?.args;
  // The daemon's own session of user-1, minted at an earlier sign-in and not handed over yet.
  const ownAccessToken = `h.${btoa(JSON.stringify({ sub: "user-1", exp: 4_000_000_000 }))}.s`;
  const storeOwnSession = () => storeDaemonSession({ accessToken: ownAccessToken, refreshToken: "rt-daemon", exp: 4_000_000_000, origin: backendOrigin() });

  it.each([
    ["another account's uid", { ...network, uid: "user-2" }, "已把本机绑定到当前登录账号"],
    ["no account binding", { ...network, authBound: undefined }, "已切换到账号网络"],
  ])("%s: bind with the daemon's own session, restart the data plane, once per page life", async (_, daemonNetwork, toast) => {
    storeOwnSession();
    panelWith({ ...running, network: daemonNetwork }, true);
    h.handlers.daemon_status = () => ({ ...running, network: daemonNetwork });
    h.handlers.daemon_bind_auth = () => ({ ok: true });
    await render();
    expect(bindCalls()).toEqual(["daemon_bind_auth", "daemon_disconnect", "daemon_connect"]);
    expect(boundWith()).toEqual({ accessToken: ownAccessToken, refreshToken: "rt-daemon" });
    expect(h.toasts).toEqual([toast]);

    h.calls.length = 0;
    await render();
    expect(bindCalls()).toEqual([]);
    expect(area().code).toBe(true);
  });

  it("without a session of the daemon's own: binds the access token, then asks for a sign-in instead of showing a code", async () => {
    const other = { ...network, uid: "user-2" };
    panelWith({ ...running, network: other }, true);
    h.handlers.daemon_status = () => ({ ...running, network });
    h.handlers.daemon_bind_auth = () => ({ ok: true });
    await render();
    expect(boundWith()).toEqual({ accessToken: "at-user-1", refreshToken: null });
    expect(h.toasts).toEqual([SIGN_IN_AGAIN]);

    await render();
    expect(area()).toEqual({ hint: SIGN_IN_AGAIN, gate: true, code: false });
    expect((h.byId("home-email") as HTMLInputElement).value).toBe("a@example.com");
    expect(document.activeElement).toBe(h.byId("home-password"));
    expect(fakeBackend.tickets).toEqual([]);
  });

  it("overlapping renders re-bind only once", async () => {
    const other = { ...network, uid: "user-2" };
    panelWith({ ...running, network: other }, true);
    h.handlers.daemon_status = () => ({ ...running, network: other });
    h.handlers.daemon_bind_auth = () => ({ ok: true });
    await Promise.all([keepPairing(h.p), keepPairing(h.p)]);
    await settle();
    expect(h.commands().filter((c) => c === "daemon_bind_auth")).toHaveLength(1);
  });

  it("a failed binding is reported and not tried again; the code shows afterwards", async () => {
    panelWith({ ...running, network: { ...network, uid: "user-2" } }, true);
    h.handlers.daemon_bind_auth = () => Promise.reject("daemon 不可达");
    await render();
    expect(h.toasts).toEqual(["账号绑定失败：daemon 不可达"]);
    expect(area().code).toBe(false);
    await render();
    expect(h.commands().filter((c) => c === "daemon_bind_auth")).toHaveLength(1);
    expect(area().code).toBe(true);
  });
});

describe("the QR area's view", () => {
  const now = Date.parse("2026-12-16T10:00:00Z");
  const pairing = (changes: object) => ({ ...initialPairingState(), ...changes });
  const signedIn = (changes: Partial<ViewModel>): ViewModel => ({
    ...initialState(),
    daemonReachable: true,
    daemonStatus: running,
    signedInEmail: "a@example.com",
    ...changes,
  });

  it.each([
    ["no data plane", { daemonStatus: { network, transport: { running: false } } }, { kind: "hint", text: WAITING }],
    ["a phone joined a moment ago", { pairing: pairing({ joinedPhone: "Pixel 8", qrQuietUntil: now + 1 }) }, { kind: "hint", text: "📱 Pixel 8 已接入" }],
    ["nobody signed in", { signedInEmail: null }, { kind: "gate", text: null, email: null }],
    ["the daemon's login lapses", { daemonBindingLapses: true }, { kind: "gate", text: SIGN_IN_AGAIN, email: "a@example.com" }],
    ["no ticket could be made", { pairing: pairing({ ticketError: "permission denied" }) }, { kind: "hint", text: "登录票据创建失败：permission denied" }],
    ["a ticket on its way", {}, { kind: "code", payload: null }],
    [
      "a ticket",
      { pairing: pairing({ pairingTicket: { id: "tk-9", expiresAt: now + 60_000 } }) },
      { kind: "code", payload: "https://access.example/connect?t=tk-9&d=mac-7f3a&u=https%3A%2F%2Ft.example%2Fa" },
    ],
  ])("%s", (_, changes, view) => {
    expect(qrAreaView(signedIn(changes as Partial<ViewModel>), now, "https://access.example")).toEqual(view);
  });

  it("drawing the whole panel needs the view-model alone: it calls nothing and makes no ticket", async () => {
    panelWith(running, true);
    renderAll(h.p);
    await settle();
    expect(area()).toEqual({ hint: null, gate: false, code: false });
    h.p.vm.pairing.pairingTicket = { id: "tk-9", expiresAt: Date.now() + 60_000 };
    renderAll(h.p);
    await settle();
    expect(area()).toEqual({ hint: null, gate: false, code: true });
    expect(drawnCodes()).toBe(1);
    expect(h.calls).toEqual([]);
    expect(fakeBackend.tickets).toEqual([]);
  });
});

describe("pairing as a reaction", () => {
  it("needs no page: a running data plane of the signed-in account gets a ticket and its poll, announced", async () => {
    document.body.replaceChildren();
    fakeBackend.signIn();
    const announced: Change[] = [];
    const changes = createChanges();
    changes.subscribe((change) => announced.push(change));
    const vm: ViewModel = { ...initialState(), daemonReachable: true, daemonStatus: running, signedInEmail: "a@example.com" };
    const p: PairingPanel = { vm, changes, showToast: () => {}, redemptionPoll: null };
    await keepPairing(p);
    expect(vm.pairing.pairingTicket?.id).toBe("tk-1");
    expect(announced).toContain("pairing");
    await vi.advanceTimersByTimeAsync(2_000);
    expect(fakeBackend.reads).toEqual(["tk-1"]);
    stopPairing(p);
  });
});
