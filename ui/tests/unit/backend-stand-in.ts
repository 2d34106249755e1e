import { spawn, type ChildProcess } from "node:child_process";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

// The backend stand-in (tools/backend) on a free loopback port, for the account tests: real auth
// endpoints, real JWTs and rotating refresh tokens.

const script = resolve(dirname(fileURLToPath(import.meta.url)), "../../../tools/backend/roamdesk-backend.js");
export const standInKey = "sb_publishable_account_tests_key_000000000000";

export interface BackendStandIn {
  url: string;
  key: string;
  process: ChildProcess;
  // Requests served, as "METHOD path" (the path keeps only the grant type and sign-out scope).
  requests(): Promise<string[]>;
  stop(): void;
}

export function startBackendStandIn(args: string[]): Promise<BackendStandIn> {
  const child = spawn(process.execPath, [script, "--port", "0", "--key", standInKey, ...args], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => fail(new Error("the backend stand-in did not start within 180 s")), 180_000);
    function fail(error: Error): void {
      clearTimeout(timer);
      child.kill();
      reject(error);
    }
    child.on("exit", (code) => fail(new Error(`the backend stand-in ended (${code})`)));
    let said = "";
    child.stdout!.on("data", (chunk) => {
      said += chunk;
      const url = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(said)?.[1];
      if (!url) return;
      clearTimeout(timer);
      child.removeAllListeners("exit");
      resolve({
        url,
        key: standInKey,
        process: child,
        requests: async () => {
          const reply = await fetch(`${url}/stand-in/requests`, { headers: { apikey: standInKey } });
          const { requests } = (await reply.json()) as { requests: { method: string; path: string }[] };
          return requests.map((r) => `${r.method} ${r.path}`);
        },
        stop: () => child.kill(),
      });
    });
  });
}
