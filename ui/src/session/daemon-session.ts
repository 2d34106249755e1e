import { backendProjectUrl, backendPublishableKey } from "../runtime/config";

// The daemon gets a session of its own, minted with the same e-mail and password, so that signing
// the panel out or refreshing the panel's session never touches the daemon's tokens.

export const DAEMON_SESSION_KEY = "rdk.daemon.session";
// A stored session is refreshed before it is handed over once it has less than this left.
const REFRESH_MARGIN_S = 120;

export interface DaemonSession {
  accessToken: string;
  refreshToken: string;
  exp: number;
}

// The claims of a JWT: its middle part in base64url, whose padding may be missing.
export function jwtPayload(token: string): Record<string, unknown> {
  const base64 = (token.split(".")[1] ?? "").replace(/-/g, "+").replace(/_/g, "/");
  const padded = base64.padEnd(base64.length + ((4 - (base64.length % 4)) % 4), "=");
  const bytes = Uint8Array.from(atob(padded), (c) => c.charCodeAt(0));
  return JSON.parse(new TextDecoder().decode(bytes));
}

function tokenRequest(grantType: "password" | "refresh_token", body: object): Promise<Response> {
  const base = backendProjectUrl.replace(/\/+$/, "");
  return fetch(`${base}/auth/v1/token?grant_type=${grantType}`, {
    method: "POST",
    headers: { apikey: backendPublishableKey, "content-type": "application/json" },
    body: JSON.stringify(body),
  });
}

async function sessionFromReply(response: Response): Promise<DaemonSession> {
  const reply = await response.json();
  const accessToken = String(reply.access_token);
  return { accessToken, refreshToken: String(reply.refresh_token), exp: Number(jwtPayload(accessToken).exp) };
}

export async function mintDaemonSession(email: string, password: string): Promise<DaemonSession> {
  const response = await tokenRequest("password", { email, password });
  if (!response.ok) throw new Error(`daemon 会话铸建失败（HTTP ${response.status}）`);
  return sessionFromReply(response);
}

export function storeDaemonSession(session: DaemonSession): void {
  localStorage.setItem(DAEMON_SESSION_KEY, JSON.stringify(session));
}

function readDaemonSession(): DaemonSession | null {
  try {
    const record = JSON.parse(localStorage.getItem(DAEMON_SESSION_KEY) ?? "null");
    return record && typeof record === "object" && typeof record.accessToken === "string" ? record : null;
  } catch {
    return null;
  }
}

// The stored daemon session, refreshed first when it is about to expire. A refresh that fails
// in any way leaves the stored record as it was and hands that one out.
export async function loadDaemonSession(): Promise<DaemonSession | null> {
  const stored = readDaemonSession();
  if (!stored) return null;
  if (stored.exp - REFRESH_MARGIN_S > Math.floor(Date.now() / 1000)) return stored;
  try {
    const response = await tokenRequest("refresh_token", { refresh_token: stored.refreshToken });
    if (!response.ok) return stored;
    const fresh = await sessionFromReply(response);
    storeDaemonSession(fresh);
    return fresh;
  } catch {
    return stored;
  }
}
