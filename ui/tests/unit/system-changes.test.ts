import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startPanel } from "../../src/app/startup";
import { subscribeSystemChanges } from "../../src/app/system-changes";
import type { DaemonStatus } from "../../src/model/records";
import { stopPairing } from "../../src/pairing/login-qr";
import { refreshDaemonStatus } from "../../src/polls/refresh";
import { fakeBackend } from "./fake-backend";
import { installFakeCanvas, paintingOf } from "./fake-canvas";
import { connectedDaemon, deferred, settle, setUpPanel, useFakeClock, type Harness } from "./fake-roamdesk";

vi.mock("../../src/session/backend-client", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../src/session/backend-client")>();
  const { fakeBackend, storeSessionsUnder } = await import("./fake-backend");
  storeSessionsUnder(actual.panelSessionKey(actual.backendOrigin()));
  return { ...actual, backendClient: () => fakeBackend.client };
});

const off: DaemonStatus = connectedDaemon;
const running: DaemonStatus = { ...connectedDaemon, transport: { running: true, tunnel: { url: "https://t.example/a" } } };
const relayed: DaemonStatus = {
  ...connectedDaemon,
  transport: { running: true, peerState: "connected", pairType: "relay", relayAddr: "turn.example:3478" },
};

let h: Harness;
let status: DaemonStatus;

beforeEach(async () => {
  useFakeClock();
  installFakeCanvas();
  fakeBackend.reset();
  localStorage.clear();
  status = running;
  h = setUpPanel({ daemon_status: () => status });
  subscribeSystemChanges(h.p);
  await refreshDaemonStatus(h.p);
  await settle();
  h.calls.length = 0;
});

afterEach(() => {
  stopPairing(h.p);
  vi.useRealTimers();
});

async function told(change: string): Promise<void> {
  h.emit("system-changed", change);
  await settle();
}

const lastTrayState = () => h.calls.filter((c) => c.command === "update_tray").at(-1)?.args?.state;

describe("a wake or a network change", () => {
  it.each(["wake", "network"])("%s: the status and the workbench at once, the tray with them", async (change) => {
    status = relayed;
    await told(change);
    expect(h.commands()).toEqual(["daemon_status", "console_status", "console_config"]);
    expect(lastTrayState()).toBe("relay");
    expect(h.byId("status-text").textContent).toBe("TURN 中转");
  });

  it("a second one while the round runs joins it; the next one after it starts another", async () => {
    const answer = deferred<DaemonStatus>();
    h.handlers.daemon_status = () => answer.promise;
    await told("wake");
    await told("wake");
    await told("network");
    expect(h.commands().filter((c) => c === "daemon_status")).toHaveLength(1);
    answer.resolve(running);
    await settle();
    h.handlers.daemon_status = () => running;
    await told("wake");
    expect(h.commands().filter((c) => c === "daemon_status")).toHaveLength(2);
  });

  it.each([
    ["an access token that ran out", -60, 1],
    ["one about to run out", 120, 1],
    ["one with an hour left", 3_600, 0],
  ])("the account session: %s", async (_, expiresInS, refreshes) => {
    fakeBackend.signIn("u1", expiresInS);
    await told("wake");
    expect(fakeBackend.refreshes).toBe(refreshes);
  });

  it("a login code whose ticket ran out during the sleep is replaced", async () => {
    fakeBackend.signIn("u1");
    h.p.vm.signedInEmail = "a@example.com";
    await refreshDaemonStatus(h.p);
    await settle();
    expect(h.p.vm.pairing.pairingTicket?.id).toBe("tk-1");

    vi.setSystemTime(Date.now() + 10 * 60_000);
    await told("wake");
    expect(h.p.vm.pairing.pairingTicket?.id).toBe("tk-2");
    expect(paintingOf(h.byId("qr-canvas")).imagesPut).toBe(2);
  });
});

describe("the data plane after a wake", () => {
  // Signed in here as the daemon's account: a daemon bound to an account stays off while nobody is.
  beforeEach(() => {
    fakeBackend.signIn("u1");
    h.p.vm.signedInEmail = "ada@roamdesk.test";
  });

  // Each run: what the daemon reports before the sleep, the changes told with what it reports
  // meanwhile, and whether the panel connects.
  it.each([
    ["ran before the sleep, off after it", running, [["sleep", off], ["wake", off]], true],
    ["a poll between the resume and the wake", running, [["sleep", running], ["poll", off], ["wake", off]], true],
    ["no word of the sleep: what the panel held at the wake", running, [["wake", off]], true],
    ["off before the sleep", off, [["sleep", off], ["wake", off]], false],
    ["running again after it", running, [["sleep", running], ["wake", running]], false],
    ["a network change", running, [["network", off]], false],
  ] as const)("%s", async (_, before, steps, connects) => {
    status = before;
    await refreshDaemonStatus(h.p);
    for (const [step, reported] of steps) {
      status = reported;
      if (step === "poll") await refreshDaemonStatus(h.p);
      else await told(step);
    }
    await settle();
    expect(h.commands().includes("daemon_connect")).toBe(connects);
  });

  // Without logind the wake is told during the first status request after it, which a network
  // change may have started: the wake joins that round and keeps its reconnect.
  it("a wake that joins a network change's round still reconnects", async () => {
    status = running;
    await refreshDaemonStatus(h.p);
    const answer = deferred<DaemonStatus>();
    h.handlers.daemon_status = () => answer.promise;
    await told("network");
    await told("wake");
    h.handlers.daemon_status = () => off;
    answer.resolve(off);
    await settle();
    expect(h.commands().filter((c) => c === "daemon_connect")).toHaveLength(1);
  });
});

it("the regular polls go on as before", async () => {
  startPanel(h.p);
  await settle();
  const statusPolls = () => h.commands().filter((c) => c === "daemon_status").length;
  const startUp = statusPolls();
  await told("wake");
  expect(statusPolls()).toBe(startUp + 1);
  await vi.advanceTimersByTimeAsync(5_000);
  expect(statusPolls()).toBe(startUp + 2);
  await vi.advanceTimersByTimeAsync(5_000);
  expect(statusPolls()).toBe(startUp + 3);
});
