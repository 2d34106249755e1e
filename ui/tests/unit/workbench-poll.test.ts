import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startPanel } from "../../src/app/startup";
import { deferred, settle, setUpPanel, useFakeClock } from "./fake-roamdesk";

beforeEach(useFakeClock);
afterEach(() => {
  vi.clearAllTimers();
  vi.useRealTimers();
});

describe("workbench poll", () => {
  it("starts no second manager poll while the previous one hangs", async () => {
    const hung = deferred();
    const h = setUpPanel({
      daemon_status: () => ({ version: "2.0.0-beta.11", transport: { running: false } }),
      console_status: () => hung.promise,
    });
    startPanel(h.p);
    await settle();
    const polls = () => h.commands().filter((c) => c === "console_status").length;
    expect(polls()).toBe(1);

    await vi.advanceTimersByTimeAsync(60_000);
    expect(polls()).toBe(1);

    hung.resolve({ running: true, healthy: true });
    await settle();
    const settled = polls();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(polls()).toBe(settled + 1);
  });
});
