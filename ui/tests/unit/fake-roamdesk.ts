import { vi } from "vitest";
import type { RoamdeskApi } from "../../src/runtime/bridge";
import { installAfterChange } from "../../src/app/after-change";
import { createPanel, type Panel } from "../../src/runtime/panel";
import markup from "../../index.html?raw";

// A scripted stand-in for the shell's page API, for tests of the flows under happy-dom.

export type Handler = (args?: Record<string, unknown>) => unknown;

export interface Call {
  command: string;
  args?: Record<string, unknown>;
}

export interface Deferred<T = unknown> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

export function deferred<T = unknown>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// Rejects the way the shell does: with the error text itself.
export const fails =
  (text: string): Handler =>
  () =>
    Promise.reject(text);

export const connectedDaemon = {
  version: "2.0.0-beta.11",
  network: { deviceId: "mac-0123456789", uid: "u1", authBound: true },
  transport: { running: false },
};

// The settings as a store: a change is what later reads give.
function settingsStore(): Record<string, Handler> {
  const stored = { autostart: false, trayVisible: true, autoOpenConsole: true, desktopNotices: true, trayShowsState: false };
  return {
    app_settings_get: () => ({ ...stored }),
    app_settings_set: (args) => ({ ...Object.assign(stored, args) }),
  };
}

export const baseHandlers = (): Record<string, Handler> => ({
  daemon_status: () => connectedDaemon,
  daemon_connect: () => ({ ok: true }),
  daemon_disconnect: () => ({ ok: true }),
  console_start: () => ({ ok: true }),
  console_stop: () => ({ ok: true }),
  console_status: () => ({ running: true, healthy: true }),
  console_config: () => ({ ui: { port: 3001, autoLoginToken: "tk/1", adminUser: "admin", adminPassword: "pw" } }),
  console_open: () => null,
  console_set_telemetry: () => ({ ok: true }),
  probe_full_disk_access: () => ({ fda: "ok" }),
  open_fda_settings: () => ({ ok: true }),
  install_daemon: () => ({ ok: true }),
  update_tray: () => null,
  ...settingsStore(),
});

const body = /<body>([\s\S]*)<\/body>/.exec(markup)![1];

export interface Harness {
  p: Panel;
  handlers: Record<string, Handler>;
  calls: Call[];
  toasts: string[];
  // What the panel sent to the app's log.
  logs: string[];
  // Commands other than the tray mirror, in call order.
  commands(): string[];
  emit(event: string, payload: unknown): void;
  byId(id: string): HTMLElement;
}

export function setUpPanel(overrides: Record<string, Handler> = {}): Harness {
  document.body.innerHTML = body;
  const handlers = { ...baseHandlers(), ...overrides };
  const calls: Call[] = [];
  const logs: string[] = [];
  const listeners = new Map<string, (payload: unknown) => void>();
  const api: RoamdeskApi = {
    async invoke(command, args) {
      calls.push({ command, args: args as Record<string, unknown> | undefined });
      const handler = handlers[command];
      if (!handler) throw `Command ${command} not found`;
      return handler(args as Record<string, unknown> | undefined);
    },
    async listen(event, handler) {
      listeners.set(event, handler);
      return listeners.size;
    },
    async unlisten(event) {
      listeners.delete(event);
    },
    version: async () => "2.0.0-beta.11",
    openUrl: async () => {},
    log: async (level, message) => void logs.push(`${level}: ${message}`),
  };
  window.roamdesk = Object.freeze(api);

  const p = createPanel(document);
  installAfterChange(p);
  const toasts: string[] = [];
  const show = p.showToast;
  p.showToast = (text) => {
    toasts.push(text);
    show(text);
  };
  return {
    p,
    handlers,
    calls,
    toasts,
    logs,
    commands: () => calls.map((c) => c.command).filter((c) => c !== "update_tray"),
    emit: (event, payload) => listeners.get(event)?.(payload),
    byId: (id) => document.getElementById(id)!,
  };
}

// Fakes the clock but leaves setImmediate real, so settle() can drain promise chains.
export function useFakeClock(): void {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
  vi.setSystemTime(new Date("2026-12-16T10:00:00Z"));
}

// Lets every pending promise chain run to its end without moving the fake clock.
export async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setImmediate(resolve));
}
