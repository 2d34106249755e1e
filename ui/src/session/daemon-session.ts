import * as texts from "../generated/texts";
import { backendProjectUrl, backendPublishableKey } from "../runtime/config";
import { backendOrigin } from "./backend-client";

// The daemon gets a session of its own, minted with the same e-mail and password, so that signing
// the panel out or refreshing the panel's session never touches the daemon's tokens. A refresh
// token has one holder only (the backend ends the whole session when a rotated one comes back):
// once the daemon holds the session, the stored record keeps no refresh token and is never renewed.

const LEGACY_KEY = "rdk.daemon.session";
// A stored session is refreshed before it is handed over once it has less than this left.
const REFRESH_MARGIN_S = 120;
// Sign-in tries this often to mint, pausing between tries: a busy backend answers 429 or 503.
const MINT_PAUSES_MS = [1_000, 3_000];

export interface DaemonSession {
  accessToken: string;
  // None once the daemon holds it.
  refreshToken: string | null;
  exp: number;
  // The backend that issued it.
  origin: string;
}

export const daemonSessionKey = (origin = backendOrigin()): string => `${LEGACY_KEY}:${origin}`;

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
  return {
    accessToken,
    refreshToken: String(reply.refresh_token),
    exp: Number(jwtPayload(accessToken).exp),
    origin: backendOrigin(),
  };
}

// A new session in place of the one `refreshToken` belongs to (which the backend then retires).
export async function renewSession(refreshToken: string): Promise<DaemonSession> {
  const response = await tokenRequest("refresh_token", { refresh_token: refreshToken });
  if (!response.ok) throw new Error(texts.session_renewal_failed_http({ status: response.status }));
  return sessionFromReply(response);
}

export async function mintDaemonSession(email: string, password: string): Promise<DaemonSession> {
  const response = await tokenRequest("password", { email, password });
  if (!response.ok) throw new Error(texts.daemon_session_failed_http({ status: response.status }));
  return sessionFromReply(response);
}

// While the sign-in still has the password, a refused mint is tried again; the last failure stands.
export async function mintDaemonSessionPatiently(email: string, password: string): Promise<DaemonSession> {
  for (const pause of MINT_PAUSES_MS) {
    try {
      return await mintDaemonSession(email, password);
    } catch {
      await new Promise((resolve) => setTimeout(resolve, pause));
    }
  }
  return mintDaemonSession(email, password);
}

export function storeDaemonSession(session: DaemonSession): void {
  localStorage.setItem(daemonSessionKey(session.origin), JSON.stringify(session));
}

// At sign-out: the record's access token is the account's for up to an hour.
export function forgetDaemonSession(): void {
  localStorage.removeItem(LEGACY_KEY);
  localStorage.removeItem(daemonSessionKey());
}

// The stored record of this backend. One stored under the old fixed key, or whose origin is not
// the key's, is dropped.
function readDaemonSession(): DaemonSession | null {
  localStorage.removeItem(LEGACY_KEY);
  const key = daemonSessionKey();
  try {
    const record = JSON.parse(localStorage.getItem(key) ?? "null");
    if (!record || typeof record !== "object" || typeof record.accessToken !== "string") return null;
    if (record.origin === backendOrigin()) return record;
  } catch {
    return null;
  }
  localStorage.removeItem(key);
  return null;
}

function issuedTo(session: DaemonSession, userId: string): boolean {
  try {
    return jwtPayload(session.accessToken).sub === userId;
  } catch {
    return false;
  }
}

// Whether a stored session of this account still waits to be handed to the daemon: only a binding
// hands it over, whatever the daemon reports meanwhile.
export function daemonSessionPending(userId: string | null): boolean {
  const stored = readDaemonSession();
  return stored !== null && userId !== null && stored.refreshToken !== null && issuedTo(stored, userId);
}

// The stored daemon session of the signed-in account, if any. One the daemon does not hold yet is
// refreshed first when it is about to expire; a refresh that fails in any way leaves the stored
// record as it was and hands that one out.
export async function loadDaemonSession(userId: string | null): Promise<DaemonSession | null> {
  const stored = readDaemonSession();
  if (!stored || !userId || !issuedTo(stored, userId)) return null;
  if (stored.refreshToken === null) return stored;
  if (stored.exp - REFRESH_MARGIN_S > Math.floor(Date.now() / 1000)) return stored;
  try {
    const fresh = await renewSession(stored.refreshToken);
    storeDaemonSession(fresh);
    return fresh;
  } catch {
    return stored;
  }
}
