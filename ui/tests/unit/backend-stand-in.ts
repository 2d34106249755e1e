import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

// The backend stand-in (tools/backend) on a free loopback port, for the account tests: real auth
// endpoints, real JWTs and rotating refresh tokens. The test page's origin stands for the panel's.

const script = resolve(dirname(fileURLToPath(import.meta.url)), "../../../tools/backend/roamdesk-backend.js");
export const standInKey = "sb_publishable_account_tests_key_000000000000";

export interface BackendStandIn {
  url: string;
  key: string;
  // The X-Stand-In-Secret of its own routes under /stand-in/.
  controlSecret: string;
  process: ChildProcess;
  // Requests served, as "METHOD path" (the path keeps only the grant type and sign-out scope).
  requests(): Promise<string[]>;
  stop(): void;
}

export function startBackendStandIn(args: string[]): Promise<BackendStandIn> {
  const secretDir = mkdtempSync(join(tmpdir(), "rdk-backend-stand-in-"));
  const secretFile = join(secretDir, "control-secret");
  const fixed = ["--port", "0", "--key", standInKey, "--panel-origin", location.origin, "--control-secret-file", secretFile];
  const child = spawn(process.execPath, [script, ...fixed, ...args], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  child.on("exit", () => rmSync(secretDir, { recursive: true, force: true }));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => fail(new Error("the backend stand-in did not start within 180 s")), 180_000);
    function fail(error: Error): void {
      clearTimeout(timer);
      child.kill();
      reject(error);
    }
    const ended = (code: number | null) => fail(new Error(`the backend stand-in ended (${code})`));
    child.on("exit", ended);
    let said = "";
    child.stdout!.on("data", (chunk) => {
      said += chunk;
      const url = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(said)?.[1];
      if (!url) return;
      clearTimeout(timer);
      child.off("exit", ended);
      const controlSecret = readFileSync(secretFile, "utf8").trim();
      resolve({
        url,
        key: standInKey,
        controlSecret,
        process: child,
        requests: async () => {
          const reply = await fetch(`${url}/stand-in/requests`, { headers: { "x-stand-in-secret": controlSecret } });
          const { requests } = (await reply.json()) as { requests: { method: string; path: string }[] };
          return requests.map((r) => `${r.method} ${r.path}`);
        },
        stop: () => child.kill(),
      });
    });
  });
}
