import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { refreshDaemonStatus } from "../../src/polls/refresh";
import { selectTab } from "../../src/app/tabs";
import type { Service } from "../../src/model/records";
import { mountedServiceText, serviceDisplayName } from "../../src/workbench/service-rows";
import { refreshServices } from "../../src/workbench/services";
import { SERVICES_POLL_MS } from "../../src/workbench/services-poll";
import { wireWorkbenchPage } from "../../src/workbench/workbench-page";
import { deferred, fails, settle, setUpPanel, useFakeClock, type Handler, type Harness } from "./fake-roamdesk";

beforeEach(useFakeClock);
afterEach(() => {
  vi.clearAllTimers();
  vi.useRealTimers();
});

const rows = (h: Harness, id: string) =>
  Array.from(h.byId(id).children).map((row) => ({
    text: row.firstChild?.textContent ?? "",
    button: row.querySelector("button")?.textContent ?? null,
  }));

const listing = (services: Service[], candidates: unknown[]): Record<string, Handler> => ({
  daemon_services: () => ({ services }),
  daemon_services_discover: () => ({ candidates }),
});

describe("service texts", () => {
  it.each<[string, number | undefined, string]>([
    ["localhost:3000", 3000, "网页服务 · 3000"],
    ["127.0.0.1:8888", 8888, "网页服务 · 8888"],
    ["localhost:30000", 3000, "localhost:30000"],
    ["localhost:3000", 3001, "localhost:3000"],
    ["jupyter", 8888, "jupyter"],
    ["localhost:", undefined, "localhost:"],
  ])("display name of %s on port %s", (name, port, expected) => {
    expect(serviceDisplayName(name, port)).toBe(expected);
  });

  it.each<[string, Service, string]>([
    [
      "built-in with address",
      { name: "工作台", url: "https://t.test/d/1", builtin: true, localPort: 0, externalPort: 443, running: true },
      "工作台 · https://t.test/d/1（内建）",
    ],
    // The built-in service is named from the catalog, whatever the daemon calls it.
    ["built-in without address", { name: "console", builtin: true, running: false }, "工作台 · （内建）"],
    [
      "running with address",
      { name: "localhost:5173", url: "https://t.test/d/1:20002", localPort: 5173, externalPort: 20002, running: true },
      "网页服务 · 5173 · 127.0.0.1:5173 → https://t.test/d/1:20002",
    ],
    [
      "not yet running, no address",
      { name: "localhost:8888", localPort: 8888, externalPort: 20001, running: false },
      "网页服务 · 8888 · 127.0.0.1:8888 → :20001（待生效）",
    ],
    ["named, running state unknown", { name: "jupyter", localPort: 8888, externalPort: 20001 }, "jupyter · 127.0.0.1:8888 → :20001（待生效）"],
  ])("mounted row: %s", (_case, service, expected) => {
    expect(mountedServiceText(service)).toBe(expected);
  });
});

describe("refreshServices", () => {
  it("lists the mounts and only the web candidates, with their buttons", async () => {
    const h = setUpPanel(
      listing(
        [
          { name: "工作台", builtin: true, running: true },
          { name: "localhost:8888", localPort: 8888, externalPort: 20001, running: false },
        ],
        [
          { name: "localhost:3000", localPort: 3000, kind: "website" },
          { name: "postgres", localPort: 5432, kind: "database" },
          { name: "dev", localPort: 5173 },
          { name: "localhost:8000", localPort: 8000, kind: "" },
          "not a candidate",
        ],
      ),
    );
    await refreshServices(h.p);
    expect(rows(h, "svc-mounted")).toEqual([
      { text: "工作台 · （内建）", button: null },
      { text: "网页服务 · 8888 · 127.0.0.1:8888 → :20001（待生效）", button: "卸载" },
    ]);
    expect(rows(h, "svc-candidates")).toEqual([
      { text: "网页服务 · 3000", button: "挂载" },
      { text: "dev", button: "挂载" },
      { text: "网页服务 · 8000", button: "挂载" },
    ]);
  });

  it("says so when nothing is mounted or found", async () => {
    const h = setUpPanel(listing([], [{ name: "redis", localPort: 6379, kind: "cache" }]));
    await refreshServices(h.p);
    expect(h.byId("svc-mounted").textContent).toBe("尚未挂载服务。");
    expect(h.byId("svc-candidates").textContent).toBe("未发现可挂载的 localhost 网页服务。");
    expect(h.byId("svc-mounted").firstElementChild?.className).toBe("muted");
  });

  it.each<[string, Record<string, Handler>, string]>([
    ["listing fails", { daemon_services: fails("daemon HTTP 500：维护中") }, "服务列表获取失败：daemon HTTP 500：维护中"],
    ["discovery fails", { daemon_services_discover: fails("daemon 未运行") }, "服务列表获取失败：daemon 未运行"],
    ["reply lacks its list", { daemon_services: () => ({ ok: true }) }, "服务列表获取失败：回复缺少 services 列表"],
    ["reply is not JSON object", { daemon_services_discover: () => null }, "服务列表获取失败：回复缺少 candidates 列表"],
  ])("%s: the failure replaces the mounts, the candidates stay", async (_case, broken, shown) => {
    const h = setUpPanel(listing([], [{ name: "localhost:3000", localPort: 3000 }]));
    await refreshServices(h.p);
    Object.assign(h.handlers, broken);
    await refreshServices(h.p);
    expect(h.byId("svc-mounted").textContent).toBe(shown);
    expect(rows(h, "svc-candidates")).toEqual([{ text: "网页服务 · 3000", button: "挂载" }]);
  });

  it("waits for both calls when one fails early", async () => {
    const discovery = deferred();
    const h = setUpPanel({ daemon_services: fails("daemon 未运行"), daemon_services_discover: () => discovery.promise });
    let done = false;
    const refresh = refreshServices(h.p).then(() => (done = true));
    await settle();
    expect(done).toBe(false);
    discovery.resolve({ candidates: [] });
    await refresh;
    expect(h.byId("svc-mounted").textContent).toBe("服务列表获取失败：daemon 未运行");
  });

  it("shows texts from the daemon as text, never as markup", async () => {
    const h = setUpPanel(
      listing(
        [{ name: "<img src=x onerror=alert(1)>", localPort: 9000, externalPort: 20003, running: true }],
        [{ name: "<b>x</b>", localPort: 1 }, { name: 8080, localPort: 8080 }],
      ),
    );
    await refreshServices(h.p);
    expect(rows(h, "svc-mounted")[0].text).toBe("<img src=x onerror=alert(1)> · 127.0.0.1:9000 → :20003");
    expect(rows(h, "svc-candidates").map((row) => row.text)).toEqual(["<b>x</b>", "8080"]);
    expect(h.byId("page-details").querySelectorAll("img, b")).toHaveLength(0);
  });
});

describe("mount and unmount", () => {
  function mountablePanel(overrides: Record<string, Handler> = {}): Harness {
    const mounted: Service[] = [];
    const candidates = [{ name: "localhost:4321", localPort: 4321, kind: "website" }];
    return setUpPanel({
      daemon_services: () => ({ services: mounted }),
      daemon_services_discover: () => ({ candidates: candidates.filter((c) => !mounted.some((m) => m.localPort === c.localPort)) }),
      daemon_service_mount: (args) => {
        mounted.push({ name: args!.name as string, localPort: args!.localPort as number, externalPort: 20001, running: true });
        return { ok: true };
      },
      daemon_service_unmount: (args) => {
        mounted.splice(mounted.findIndex((m) => m.localPort === args!.localPort), 1);
        return { ok: true };
      },
      ...overrides,
    });
  }

  it("mounts a candidate, shows it mounted, and unmounts it again", async () => {
    const h = mountablePanel();
    await refreshServices(h.p);
    (h.byId("svc-candidates").querySelector("button") as HTMLButtonElement).click();
    await settle();
    expect(h.calls.find((c) => c.command === "daemon_service_mount")?.args).toEqual({
      name: "localhost:4321",
      localPort: 4321,
      externalPort: null,
    });
    expect(h.toasts).toEqual(["已挂载 网页服务 · 4321，手机可访问 :4321"]);
    expect(rows(h, "svc-mounted")).toEqual([{ text: "网页服务 · 4321 · 127.0.0.1:4321 → :20001", button: "卸载" }]);
    expect(h.byId("svc-candidates").textContent).toBe("未发现可挂载的 localhost 网页服务。");

    (h.byId("svc-mounted").querySelector("button") as HTMLButtonElement).click();
    await settle();
    expect(h.calls.find((c) => c.command === "daemon_service_unmount")?.args).toEqual({ localPort: 4321 });
    expect(h.toasts.at(-1)).toBe("已卸载");
    expect(h.byId("svc-mounted").textContent).toBe("尚未挂载服务。");
    expect(rows(h, "svc-candidates")).toEqual([{ text: "网页服务 · 4321", button: "挂载" }]);
  });

  it("mounts once on a double click", async () => {
    const mount = deferred();
    const h = mountablePanel({ daemon_service_mount: () => mount.promise });
    await refreshServices(h.p);
    const button = h.byId("svc-candidates").querySelector("button") as HTMLButtonElement;
    button.click();
    button.click();
    mount.resolve({ ok: true });
    await settle();
    expect(h.commands().filter((c) => c === "daemon_service_mount")).toHaveLength(1);
  });

  it.each<[string, Record<string, Handler>, string]>([
    ["mount", { daemon_service_mount: fails("daemon HTTP 409：端口 4321 已挂载") }, "挂载失败：daemon HTTP 409：端口 4321 已挂载"],
    ["unmount", { daemon_service_unmount: fails("daemon HTTP 404：端口 4321 未挂载") }, "卸载失败：daemon HTTP 404：端口 4321 未挂载"],
  ])("a refused %s toasts and refreshes the lists", async (action, refusal, toast) => {
    const h = mountablePanel(
      action === "unmount"
        ? { ...refusal, daemon_services: () => ({ services: [{ name: "x", localPort: 4321, externalPort: 20001, running: true }] }) }
        : refusal,
    );
    await refreshServices(h.p);
    const list = action === "mount" ? "svc-candidates" : "svc-mounted";
    (h.byId(list).querySelector("button") as HTMLButtonElement).click();
    await settle();
    expect(h.toasts).toEqual([toast]);
    expect(h.commands().slice(-2).sort()).toEqual(["daemon_services", "daemon_services_discover"]);
  });
});

describe("the 4-second services poll", () => {
  const listCalls = (h: Harness) => h.commands().filter((c) => c === "daemon_services").length;

  function setHidden(hidden: boolean): void {
    Object.defineProperty(document, "visibilityState", { value: hidden ? "hidden" : "visible", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }

  async function onWorkbenchPage(overrides: Record<string, Handler> = {}): Promise<Harness> {
    const h = setUpPanel({ ...listing([], []), daemon_doctor: () => ({ turn: [] }), ...overrides });
    wireWorkbenchPage(h.p);
    await refreshDaemonStatus(h.p);
    selectTab(h.p, "details");
    await settle();
    return h;
  }

  afterEach(() => setHidden(false));

  it("refreshes while the page shows and leaves no timer behind when the tab changes", async () => {
    const h = await onWorkbenchPage();
    expect(listCalls(h)).toBe(1); // the tab switch itself
    await vi.advanceTimersByTimeAsync(SERVICES_POLL_MS * 3);
    expect(listCalls(h)).toBe(4);

    selectTab(h.p, "home");
    expect(vi.getTimerCount()).toBe(0);
    await vi.advanceTimersByTimeAsync(SERVICES_POLL_MS * 3);
    expect(listCalls(h)).toBe(4);
  });

  it("pauses while the window is hidden and resumes when it shows", async () => {
    const h = await onWorkbenchPage();
    setHidden(true);
    expect(vi.getTimerCount()).toBe(0);
    await vi.advanceTimersByTimeAsync(SERVICES_POLL_MS * 3);
    expect(listCalls(h)).toBe(1);

    setHidden(false);
    await vi.advanceTimersByTimeAsync(SERVICES_POLL_MS);
    expect(listCalls(h)).toBe(2);
  });

  it("stops when the daemon stops answering and starts again when it is back", async () => {
    let reachable = true;
    const h = await onWorkbenchPage({ daemon_status: () => (reachable ? { version: "2.0.0-beta.11" } : Promise.reject("daemon 未运行")) });
    reachable = false;
    await refreshDaemonStatus(h.p);
    expect(vi.getTimerCount()).toBe(0);
    await vi.advanceTimersByTimeAsync(SERVICES_POLL_MS * 3);
    expect(listCalls(h)).toBe(1);

    reachable = true;
    await refreshDaemonStatus(h.p);
    await vi.advanceTimersByTimeAsync(SERVICES_POLL_MS);
    expect(listCalls(h)).toBe(2);
  });

  it("never overlaps its refreshes while the daemon is slow", async () => {
    const slow = deferred();
    let calls = 0;
    const h = await onWorkbenchPage({
      daemon_services: () => (++calls === 2 ? slow.promise : { services: [] }),
    });
    await vi.advanceTimersByTimeAsync(SERVICES_POLL_MS);
    expect(listCalls(h)).toBe(2); // the second call hangs
    await vi.advanceTimersByTimeAsync(SERVICES_POLL_MS * 5);
    expect(listCalls(h)).toBe(2);
    expect(vi.getTimerCount()).toBe(0);

    // Leaving and coming back while it hangs starts no second chain.
    selectTab(h.p, "home");
    selectTab(h.p, "details");
    await settle();
    const afterReturn = listCalls(h); // the tab switch's own refresh
    await vi.advanceTimersByTimeAsync(SERVICES_POLL_MS * 2);
    expect(listCalls(h)).toBe(afterReturn);
    slow.resolve({ services: [] });
    await settle();
    await vi.advanceTimersByTimeAsync(SERVICES_POLL_MS);
    expect(listCalls(h)).toBe(afterReturn + 1);
    expect(vi.getTimerCount()).toBe(1);
  });
});
