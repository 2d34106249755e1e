import { describe, expect, it } from "vitest";
import { inLane, laneIdle, signOutInLane, type Operation } from "../../src/session/account-lane";
import { deferred, settle } from "./fake-roamdesk";

// The account's lane on its own: order, joining, and what a sign-out cancels.

// An operation that notes its start and runs until the test lets it end.
function held(log: string[], name: string) {
  const gate = deferred<void>();
  let op: Operation | null = null;
  const run = async (given: Operation) => {
    op = given;
    log.push(`${name} starts`);
    await gate.promise;
    log.push(`${name} ends${given.current() ? "" : " cancelled"}`);
    return name;
  };
  return { run, release: () => gate.resolve(), current: () => op?.current() };
}

describe("the account's lane", () => {
  it("runs operations one at a time, in order; an equal one that still waits is joined", async () => {
    const owner = {};
    const log: string[] = [];
    const [a, b, c] = [held(log, "sign-in"), held(log, "code"), held(log, "code again")];
    const first = inLane(owner, "signIn", a.run, "skipped");
    const second = inLane(owner, "rebindForCode", b.run, "skipped");
    const joined = inLane(owner, "rebindForCode", c.run, "skipped");
    await settle();
    expect(log).toEqual(["sign-in starts"]);
    a.release();
    await settle();
    b.release();
    expect(await Promise.all([first, second, joined])).toEqual(["sign-in", "code", "code"]);
    expect(log).toEqual(["sign-in starts", "sign-in ends", "code starts", "code ends"]);
    await settle();
    expect(laneIdle(owner)).toBe(true);
  });

  it("a sign-out cancels what runs and waits, starts at once, and what comes later waits for both", async () => {
    const owner = {};
    const log: string[] = [];
    const [signIn, waiting, signOut, later] = [held(log, "sign-in"), held(log, "connect"), held(log, "sign-out"), held(log, "later")];
    void inLane(owner, "signIn", signIn.run, "skipped");
    const skipped = inLane(owner, "rebindForConnect", waiting.run, "skipped");
    await settle();
    const out = signOutInLane(owner, signOut.run);
    const after = inLane(owner, "signIn", later.run, "skipped");
    await settle();
    expect(signIn.current()).toBe(false);
    signOut.release();
    expect(await out).toBe("sign-out");
    await settle();
    expect(log).toEqual(["sign-in starts", "sign-out starts", "sign-out ends"]);
    signIn.release();
    // The connect that waited never runs.
    expect(await skipped).toBe("skipped");
    await settle();
    later.release();
    expect(await after).toBe("later");
    expect(log.slice(3)).toEqual(["sign-in ends cancelled", "later starts", "later ends"]);
  });

  it("a second sign-out, after the first ended while a cancelled sign-in still unwinds, cancels what was asked between", async () => {
    const owner = {};
    const log: string[] = [];
    const [signIn, first, between, second] = [held(log, "sign-in"), held(log, "sign-out"), held(log, "sign-in again"), held(log, "sign-out again")];
    void inLane(owner, "signIn", signIn.run, "skipped");
    await settle();
    const out = signOutInLane(owner, first.run);
    first.release();
    await out;
    const again = inLane(owner, "signIn", between.run, "skipped");
    const outAgain = signOutInLane(owner, second.run);
    second.release();
    expect(await outAgain).toBe("sign-out again");
    signIn.release();
    expect(await again).toBe("skipped");
    expect(log).not.toContain("sign-in again starts");
  });
});
