import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { forgoAutoStart } from "../../src/home/workbench-start";
import { refreshWorkbench } from "../../src/polls/refresh";
import { startPanel } from "../../src/app/startup";
import type { Provider, WorkbenchConfig } from "../../src/model/records";
import { askForProviderScan } from "../../src/workbench/provider-scan";
import { requestProviderScan } from "../../src/polls/provider-scan";
import { providerConsentNeeded } from "../../src/model/provider-consent";
import { providerBadges, renderProviders } from "../../src/workbench/providers";
import { deferred, fails, settle, setUpPanel, useFakeClock, type Harness } from "./fake-roamdesk";

beforeEach(useFakeClock);
afterEach(() => {
  vi.clearAllTimers();
  vi.useRealTimers();
});

const ui = { port: 3001, autoLoginToken: "tk", adminUser: "admin", adminPassword: "pw" };

function withConfig(config: WorkbenchConfig): Harness {
  const h = setUpPanel();
  h.p.vm.workbenchConfig = config;
  renderProviders(h.p);
  return h;
}

describe("provider rows", () => {
  it.each<[string, Provider, string[]]>([
    ["default from the terminal", { source: "shell", isDefault: true }, ["默认", "终端环境"]],
    ["cc-switch", { source: "cc-switch", isDefault: false }, ["cc-switch"]],
    ["Claude settings", { source: "claude-settings" }, ["Claude 配置"]],
    ["another source", { source: "bedrock" }, ["bedrock"]],
    ["no source", { isDefault: true }, ["默认"]],
    ["a source named like an inherited member", { source: "constructor" }, ["constructor"]],
    ["a source named __proto__", { source: "__proto__" }, ["__proto__"]],
  ])("badges: %s", (_case, provider, badges) => {
    expect(providerBadges(provider).map((b) => b.text)).toEqual(badges);
  });

  it("draws each provider with badges, host, model and key preview as plain text", () => {
    const h = withConfig({
      ui,
      providers: [
        { label: "<b>x</b>", source: "shell", isDefault: true, host: "api.example.test", tokenPreview: "sk-ant…abcd" },
        { label: "Kimi", source: "cc-switch", isDefault: false, host: "<i>h</i>", model: "kimi-k2" },
        { label: "m-1", source: "shell", host: "", tokenPreview: "" },
      ],
    });
    const list = h.byId("provider-list");
    const [first, second, third] = Array.from(list.children) as HTMLElement[];
    expect(first.textContent).toBe("<b>x</b> 默认 终端环境api.example.test · 默认模型 · sk-ant…abcd");
    expect(first.querySelector("b")?.textContent).toBe("<b>x</b>");
    expect(Array.from(first.querySelectorAll(".badge")).map((b) => [b.textContent, b.classList.contains("ok")])).toEqual([
      ["默认", true],
      ["终端环境", false],
    ]);
    expect(Array.from(first.querySelectorAll("code")).map((c) => c.textContent)).toEqual(["api.example.test", "sk-ant…abcd"]);
    expect(first.querySelector("br")).not.toBeNull();
    // An empty host or key is left out, with its separator, not drawn as an empty code box.
    expect(second.textContent).toBe("Kimi cc-switch<i>h</i> · kimi-k2");
    expect(second.querySelectorAll("code")).toHaveLength(1);
    expect(third.textContent).toBe("m-1 终端环境默认模型");
    expect(third.querySelectorAll("code")).toHaveLength(0);
    expect(list.querySelectorAll("i, b b")).toHaveLength(0);
    expect(list.classList.contains("muted")).toBe(false);
  });

  it.each<[string, WorkbenchConfig | null]>([
    ["no config", null],
    ["an empty list", { ui, providers: [] }],
    ["no list", { ui }],
  ])("says how to add one when there is %s", (_case, config) => {
    const h = withConfig(config!);
    expect(h.byId("provider-list").textContent).toBe(
      "未检测到模型接入配置。在终端用 ANTHROPIC_BASE_URL/AUTH_TOKEN 方式（或 cc-switch）配置后，重连一次即可自动识别。",
    );
    expect(h.byId("provider-list").classList.contains("muted")).toBe(true);
  });

  it.each<[string, WorkbenchConfig | null, boolean]>([
    ["claude not found", { ui, claudePath: null }, true],
    ["claude found", { ui, claudePath: "/usr/bin/claude" }, false],
    ["not reported", { ui }, false],
    ["no config", null, false],
  ])("Claude Code hint: %s", (_case, config, shown) => {
    expect(withConfig(config!).byId("claude-missing").hidden).toBe(!shown);
  });
});

describe("providerConsentNeeded", () => {
  it.each<[string, WorkbenchConfig | null, boolean]>([
    ["no config", null, false],
    ["never consented", { providerScanConsent: false, bootUUID: "b1", providerConsentBoot: "b1" }, true],
    ["consented in this boot", { providerScanConsent: true, bootUUID: "b1", providerConsentBoot: "b1" }, false],
    ["consented in an earlier boot", { providerScanConsent: true, bootUUID: "b2", providerConsentBoot: "b1" }, true],
    ["boot unknown", { providerScanConsent: true, bootUUID: "", providerConsentBoot: "b1" }, false],
    ["nothing reported", {}, false],
  ])("%s", (_case, config, needed) => {
    expect(providerConsentNeeded(config)).toBe(needed);
    expect(withConfig(config!).byId("provider-auth").hidden).toBe(!needed);
  });
});

describe("requestProviderScan", () => {
  const earlierBoot = { ui, providerScanConsent: true, bootUUID: "b2", providerConsentBoot: "b1", providerConsentAskedBoot: "b1" };
  const ASK = "每次重启后 macOS 需重新确认一次：请在系统弹窗点「允许」，本次开机内不再询问";

  it("shares the scan in flight, then refreshes the workbench", async () => {
    const scan = deferred();
    const h = setUpPanel({ console_scan: () => scan.promise, console_config: () => earlierBoot });
    h.p.vm.workbenchConfig = earlierBoot;
    forgoAutoStart(h.p);
    const first = requestProviderScan(h.p);
    const second = requestProviderScan(h.p, true);
    expect(second).toBe(first);
    scan.resolve({ ok: true, granted: true });
    await Promise.all([first, second]);
    expect(h.commands()).toEqual(["console_scan", "console_status", "console_config"]);
    expect(h.toasts).toEqual([ASK, "授权完成，本次开机内不再询问"]);
    // Once it has ended, the next request scans anew.
    await requestProviderScan(h.p, true);
    expect(h.commands().filter((command) => command === "console_scan")).toHaveLength(2);
  });

  it.each<[string, object, boolean, string[]]>([
    ["asked already in this boot", { ...earlierBoot, providerConsentAskedBoot: "b2" }, false, []],
    ["asked already, but the button forces it", { ...earlierBoot, providerConsentAskedBoot: "b2" }, true, ["console_scan"]],
    ["consent held for this boot", { ...earlierBoot, providerConsentBoot: "b2" }, true, []],
    ["no boot id: asks every time", { ui, providerScanConsent: false, bootUUID: "", providerConsentAskedBoot: "" }, false, ["console_scan"]],
  ])("%s", async (_case, config, force, scans) => {
    const h = setUpPanel({ console_scan: () => ({ ok: true, granted: true }) });
    h.p.vm.workbenchConfig = config;
    forgoAutoStart(h.p);
    await requestProviderScan(h.p, force);
    expect(h.commands().filter((c) => c === "console_scan")).toEqual(scans);
  });

  it.each<[string, () => unknown, string]>([
    ["refused", () => ({ ok: true, granted: false }), "未完成授权——本次开机不再自动询问，可在工作台页随时手动重试"],
    ["failed", fails("roamdesk-ui-manager 输出异常（退出码 1）"), "roamdesk-ui-manager 输出异常（退出码 1）"],
  ])("a %s scan tells the user", async (_case, reply, toast) => {
    const h = setUpPanel({ console_scan: reply });
    h.p.vm.workbenchConfig = earlierBoot;
    forgoAutoStart(h.p);
    await requestProviderScan(h.p);
    expect(h.toasts).toEqual([ASK, toast]);
  });

  it("the consent button waits with its busy text, then refreshes", async () => {
    const scan = deferred();
    let config: WorkbenchConfig = { ...earlierBoot, providerConsentAskedBoot: "b2" };
    const h = setUpPanel({ console_scan: () => scan.promise, console_config: () => config });
    forgoAutoStart(h.p);
    await refreshWorkbench(h.p);
    expect(h.byId("provider-auth").hidden).toBe(false);

    const button = h.byId("provider-auth-btn") as HTMLButtonElement;
    const asked = askForProviderScan(h.p);
    expect(button.disabled).toBe(true);
    expect(button.textContent).toBe("等待系统授权…（请在系统弹窗点「允许」）");
    config = { ...config, providerConsentBoot: "b2" };
    scan.resolve({ ok: true, granted: true });
    await asked;
    expect(button.disabled).toBe(false);
    expect(button.textContent).toBe("授权读取更多配置…");
    expect(h.byId("provider-auth").hidden).toBe(true);
    expect(h.commands().filter((c) => c === "console_config")).toHaveLength(3);
  });

  it("runs once at start-up after the first workbench refresh", async () => {
    const h = setUpPanel({
      console_config: () => earlierBoot,
      console_scan: () => ({ ok: true, granted: true }),
      daemon_status: () => ({ version: "2.0.0-beta.11" }),
    });
    startPanel(h.p);
    await settle();
    expect(h.commands().filter((c) => c === "console_scan")).toHaveLength(1);
    expect(h.toasts[0]).toBe(ASK);
  });
});
