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

  it("polls as soon as the window shows, not on hiding", async () => {
    const setHidden = (hidden: boolean) => {
      Object.defineProperty(document, "visibilityState", { value: hidden ? "hidden" : "visible", configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    };
    const h = setUpPanel({ daemon_status: () => ({ version: "2.0.0-beta.11", transport: { running: false } }) });
    startPanel(h.p);
    await settle();
    const polls = () => h.commands().filter((c) => c === "console_status").length;
    const before = polls();
    try {
      setHidden(true);
      await settle();
      expect(polls()).toBe(before);
      setHidden(false);
      await settle();
      // Panels of earlier cases listen on the same document and poll too.
      expect(polls()).toBeGreaterThan(before);
    } finally {
      setHidden(false);
    }
  });
});
