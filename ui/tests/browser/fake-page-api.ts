// Installed into the page before its own scripts: a scripted, frozen `window.roamdesk`.
// Each command answers its scripted value, rejects with its scripted text, or never answers.
// Must stay self-contained: it is serialised into the page.

export type ScriptedReply = { value: unknown } | { error: string } | { pending: true };
export type Script = Record<string, ScriptedReply>;

export function installFakePageApi(script: Script): void {
  const calls: Array<{ command: string; args?: unknown }> = [];
  const listeners: Record<string, (payload: unknown) => void> = {};
  const scope = window as unknown as Record<string, unknown>;
  scope.__rdkCalls = calls;
  scope.__rdkScript = script;
  scope.__rdkEmit = (event: string, payload: unknown) => listeners[event]?.(payload);
  scope.roamdesk = Object.freeze({
    invoke(command: string, args?: unknown) {
      calls.push({ command, args });
      const reply = (scope.__rdkScript as Script)[command];
      if (!reply) return Promise.reject(`Command ${command} not found`);
      if ("pending" in reply) return new Promise(() => {});
      if ("error" in reply) return Promise.reject(reply.error);
      return Promise.resolve(structuredClone(reply.value));
    },
    listen(event: string, handler: (payload: unknown) => void) {
      listeners[event] = handler;
      return Promise.resolve(Object.keys(listeners).length);
    },
    unlisten: () => Promise.resolve(),
    version: () => Promise.resolve("2.0.0-beta.11"),
    openUrl: () => Promise.resolve(),
    log: () => Promise.resolve(),
  });
}
