import { afterAll, afterEach, describe, expect, it, vi } from "vitest";
import { signOut, wireAccount } from "../../src/account/account-forms";
import { signIn } from "../../src/account/sign-in";
import { signOutEveryPhone } from "../../src/account/phones-signout";
import { subscribeSystemChanges } from "../../src/app/system-changes";
import { connectIfOff } from "../../src/home/auto-connect";
import { stopPairing } from "../../src/pairing/login-qr";
import { refreshDaemonStatus } from "../../src/polls/refresh";
import { laneIdle } from "../../src/session/account-lane";
import { restoreAccount, retryEndingSessions } from "../../src/session/account-owner";
import { backendClient, backendOrigin, panelSessionKey } from "../../src/session/backend-client";
import { jwtPayload } from "../../src/session/daemon-session";
import { connectedDaemon, setUpPanel, type Harness } from "./fake-roamdesk";

// The account's owner against the backend stand-in and a daemon played by the test: sequences of
// sign-ins, sign-outs (some whose global logout fails), retries, cutting off phones, the daemon
// going down and up, wakes, network changes and reloads, started without waiting for each other
// so that they interleave. After each sequence has settled (the daemon up and answering):
// (a) signed out with no warning on the card: no session of either account lives, the daemon's
//     included;
// (b) signed in as E: the panel's and the daemon's sessions live and are E's, and so they stay
//     after the retry the card offers;
// (c) the card shows one state: the account or the form, and a warning only for another account.

const realSetTimeout = globalThis.setTimeout;
const backend = await vi.hoisted(async () => {
  const { startBackendStandIn } = await import("./backend-stand-in");
  const standIn = await startBackendStandIn(["--user", "ada@roamdesk.test:s3cret", "--user", "bob@roamdesk.test:s3cret"]);
  window.roamdeskBackend = { url: standIn.url, key: standIn.key };
  return standIn;
});
afterAll(() => backend.stop());

const ACCOUNTS = ["ada@roamdesk.test", "bob@roamdesk.test"];
const PASSWORD = "s3cret";

// Every access token the backend issued, with its account, seen as the panel's requests answer.
const issued = new Map<string, string>();
const fetchThrough = globalThis.fetch;
vi.spyOn(globalThis, "fetch").mockImplementation(async (input, init) => {
  const response = await fetchThrough(input, init);
  if (!String(input instanceof Request ? input.url : input).includes("/auth/v1/token") || !response.ok) return response;
  const body = await response.text();
  const token = JSON.parse(body).access_token;
  issued.set(token, String(jwtPayload(token).sub));
  return new Response(body, { status: response.status, headers: response.headers });
});

const liveSession = async (accessToken: string) =>
  (await fetchThrough(`${backend.url}/auth/v1/user`, { headers: { apikey: backend.key, authorization: `Bearer ${accessToken}` } })).status === 200;

async function failLogouts(fail: boolean): Promise<void> {
  await fetchThrough(`${backend.url}/stand-in/faults`, {
    method: "POST",
    headers: { "x-stand-in-secret": backend.controlSecret, "content-type": "application/json" },
    body: JSON.stringify({ failLogout: fail }),
  });
}

// The daemon: what it was bound with, whether it answers, whether its data plane runs.
class Daemon {
  up = true;
  running = true;
  bound: { accessToken: string; refreshToken: string | null } | null = null;

  private answer<T>(value: () => T): T | Promise<never> {
    return this.up ? value() : Promise.reject("无法连接 daemon：connection refused");
  }

  handlers() {
    return {
      daemon_status: () =>
        this.answer(() => ({
          ...connectedDaemon,
          network: { deviceId: "mac-1", uid: this.bound ? String(jwtPayload(this.bound.accessToken).sub) : "", authBound: this.bound !== null },
          transport: { running: this.running },
        })),
      daemon_bind_auth: (args?: Record<string, unknown>) =>
        this.answer(() => {
          this.bound = { accessToken: String(args!.accessToken), refreshToken: (args!.refreshToken as string | null) ?? null };
          return { ok: true };
        }),
      daemon_connect: () => this.answer(() => ((this.running = true), { ok: true })),
      daemon_disconnect: () => this.answer(() => ((this.running = false), { ok: true })),
      console_scan: () => ({ providers: [] }),
    };
  }
}

type Action =
  | "signInAda"
  | "signInBob"
  | "signOut"
  | "signOutLogoutFails"
  | "retry"
  | "cutOff"
  | "daemonDown"
  | "daemonUp"
  | "wake"
  | "network"
  | "reload";
// An action and what passes before the next one starts: a few turns of the event loop, or
// everything under way settling.
type Step = [Action, number | "settled"];

const ACTIONS: Action[] = ["signInAda", "signInBob", "signOut", "signOutLogoutFails", "retry", "cutOff", "daemonDown", "daemonUp", "wake", "network", "reload"];

// mulberry32: a small seeded generator, so that a failing seed replays.
function random(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function sequence(seed: number, length = 8): Step[] {
  const next = random(seed);
  return Array.from({ length }, () => {
    const action = ACTIONS[Math.floor(next() * ACTIONS.length)];
    const turns = Math.floor(next() * 10);
    return [action, turns > 7 ? "settled" : turns];
  });
}

let h: Harness;
let daemon: Daemon;

function startPage(): void {
  h = setUpPanel(daemon.handlers());
  wireAccount(h.p);
  subscribeSystemChanges(h.p);
  restoreAccount(h.p);
  void refreshDaemonStatus(h.p).then(() => connectIfOff(h.p));
}

// One turn: the network answers for a few real milliseconds, the panel's timers move on 250 ms.
async function turn(): Promise<void> {
  await new Promise((resolve) => realSetTimeout(resolve, 3));
  await vi.advanceTimersByTimeAsync(250);
}

async function settle(): Promise<void> {
  let quiet = 0;
  for (let i = 0; i < 2_000 && quiet < 12; i++) {
    await turn();
    quiet = laneIdle(h.p) && !h.p.vm.busy ? quiet + 1 : 0;
  }
  expect(quiet, "the lane settles").toBe(12);
}

function act(action: Action): Promise<unknown> {
  const { p } = h;
  const run: Record<Action, () => unknown> = {
    signInAda: () => signIn(p, ACCOUNTS[0], PASSWORD).catch(() => {}),
    signInBob: () => signIn(p, ACCOUNTS[1], PASSWORD).catch(() => {}),
    signOut: () => signOut(p),
    signOutLogoutFails: () => failLogouts(true).then(() => signOut(p)).finally(() => failLogouts(false)),
    retry: () => retryEndingSessions(p),
    cutOff: () => p.vm.signedInEmail && signOutEveryPhone(p, p.vm.signedInEmail, PASSWORD).catch(() => {}),
    daemonDown: () => Object.assign(daemon, { up: false, running: false }),
    daemonUp: () => (daemon.up = true),
    wake: () => {
      daemon.running = false;
      h.emit("system-changed", "wake");
    },
    network: () => h.emit("system-changed", "network"),
    reload: async () => {
      await settle();
      stopPairing(h.p);
      startPage();
    },
  };
  return Promise.resolve(run[action]());
}

const panelSession = () => JSON.parse(localStorage.getItem(panelSessionKey(backendOrigin())) ?? "null");
const userIdOf = (email: string) => [...issued.entries()].find(([token]) => jwtPayload(token).email === email)?.[1];

async function checkInvariants(): Promise<void> {
  const { vm } = h.p;
  // (c)
  expect(h.byId("auth-done").hidden).toBe(!(vm.accountPhase === "signedIn"));
  expect(h.byId("auth-form").hidden).toBe(vm.accountPhase === "signedIn");
  expect(h.byId("signout-unended").hidden).toBe(vm.unendedSessions.length === 0);
  if (vm.accountPhase === "signedIn") {
    expect(h.byId("auth-email").textContent).toBe(vm.signedInEmail);
    expect(vm.unendedSessions.map((s) => s.email)).not.toContain(vm.signedInEmail);
  }
  // (a)
  if (vm.accountPhase === "signedOut") {
    expect(vm.unendedSessions).toEqual([]);
    for (const token of issued.keys()) expect(await liveSession(token), `session of ${jwtPayload(token).email}`).toBe(false);
  }
  // (b)
  if (vm.accountPhase === "signedIn") {
    const userId = userIdOf(vm.signedInEmail!);
    const both = async () => {
      const panel = panelSession();
      expect(jwtPayload(panel.access_token).sub).toBe(userId);
      expect(await liveSession(panel.access_token), "the panel's session").toBe(true);
      expect(jwtPayload(daemon.bound!.accessToken).sub).toBe(userId);
      expect(await liveSession(daemon.bound!.accessToken), "the daemon's session").toBe(true);
    };
    await both();
    if (vm.unendedSessions.length > 0) {
      h.byId("btn-signout-retry").click();
      await settle();
      await both();
    }
  }
}

async function play(steps: Step[]): Promise<void> {
  daemon = new Daemon();
  startPage();
  await settle();
  for (const [action, gap] of steps) {
    // A reload takes the page away: it waits for what runs to settle, the others interleave.
    const acted = act(action);
    if (action === "reload") await acted;
    if (gap === "settled") await Promise.all([acted, settle()]);
    else for (let i = 0; i < gap; i++) await turn();
  }
  daemon.up = true;
  await settle();
  await refreshDaemonStatus(h.p);
  await settle();
  await checkInvariants();
}

afterEach(async () => {
  stopPairing(h.p);
  await settle();
  vi.useRealTimers();
  await backendClient().auth.signOut({ scope: "local" }).catch(() => {});
  localStorage.clear();
  issued.clear();
});

const fakeTimers = () => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });

describe("the account's owner against the backend", () => {
  // Sequences that broke the panel before its account had one owner.
  it.each<[string, Step[]]>([
    // The line of a failed sign-out stayed beside the new sign-in, and its retry ended it.
    ["a retry after the same account signed in again", [["signInAda", "settled"], ["signOutLogoutFails", "settled"], ["signInAda", "settled"], ["retry", "settled"]]],
    // The cut-off stored and bound a session minted after the sign-out's logout.
    ["a sign-out during the cut-off", [["signInAda", "settled"], ["cutOff", 2], ["signOut", 0]]],
    ["a sign-out just after the cut-off began", [["signInAda", "settled"], ["cutOff", 0], ["signOut", 6]]],
    // The warning and its retry were gone after a restart while the daemon's session lived on.
    ["a reload after a sign-out whose logout failed", [["signInBob", "settled"], ["signOutLogoutFails", "settled"], ["reload", 0], ["retry", "settled"]]],
    // A sign-out whose logout failed kept a session that the cancelled sign-in's end then ended.
    ["a failing sign-out during a sign-in, then a retry", [["signInBob", 1], ["signOutLogoutFails", "settled"], ["retry", "settled"]]],
    // A sign-in with the daemon down left the daemon holding the ended session of the account.
    ["a sign-in while the daemon is down after a sign-out", [["signInAda", "settled"], ["signOut", "settled"], ["daemonDown", 0], ["signInAda", "settled"], ["daemonUp", 0]]],
    ["a sign-out during a sign-in, then the other account", [["signInAda", 3], ["signOut", 1], ["signInBob", "settled"]]],
  ])("%s", async (_, steps) => {
    fakeTimers();
    await play(steps);
  }, 120_000);

  it.each(Array.from({ length: 24 }, (_, i) => 1_000 + i))("seed %i", async (seed) => {
    fakeTimers();
    await play(sequence(seed));
  }, 120_000);
});
