import { readReply } from "../model/records";

// The only door to the native side: the frozen `window.roamdesk` object the shell injects.

export interface RoamdeskApi {
  invoke(command: string, args?: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<number>;
  unlisten(event: string, id: number): Promise<void>;
  version(): Promise<string>;
  openUrl(url: string): Promise<void>;
  log(level: "warning" | "error", message: string): Promise<void>;
}

declare global {
  interface Window {
    roamdesk?: RoamdeskApi;
  }
}

function api(): RoamdeskApi {
  const found = window.roamdesk;
  if (!found) throw "Roamdesk bridge unavailable";
  return found;
}

// Commands reject with a text meant for the user; anything else is turned into one.
export function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

// Replies are read as their records (model/records) before anything else sees them.
export async function invoke<T = unknown>(command: string, args?: object): Promise<T> {
  return readReply(command, await api().invoke(command, args)) as T;
}

export async function listen(event: string, handler: (payload: unknown) => void): Promise<number> {
  return api().listen(event, handler);
}

export async function appVersion(): Promise<string> {
  return api().version();
}

// A warning for the console and the app's log; losing it costs nothing.
export function reportWarning(text: string): void {
  console.warn(text);
  window.roamdesk?.log("warning", text).catch(() => {});
}

// Opens a web link in the system's browser.
export async function openUrl(url: string): Promise<void> {
  return api().openUrl(url);
}
