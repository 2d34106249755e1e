import type { UnendedSession } from "../model/unended-session";
import { backendOrigin } from "./backend-client";

// The sessions a sign-out could not end at the backend, kept in the page's storage like a signed-in
// session (named after the backend that issued them), so that the warning and its retry outlive a
// restart for as long as those sessions live.

export const unendedSessionsKey = (origin = backendOrigin()): string => `rdk.unended.sessions:${origin}`;

function isUnended(record: unknown): record is UnendedSession {
  const r = record as Partial<UnendedSession> | null;
  return typeof r?.accessToken === "string" && typeof r.refreshToken === "string" && typeof r.exp === "number";
}

export function readUnendedSessions(): UnendedSession[] {
  try {
    const records: unknown = JSON.parse(localStorage.getItem(unendedSessionsKey()) ?? "[]");
    return Array.isArray(records)
      ? records.filter(isUnended).map((r) => ({ ...r, userId: r.userId ?? null, email: r.email ?? null }))
      : [];
  } catch {
    return [];
  }
}

export function storeUnendedSessions(sessions: UnendedSession[]): void {
  if (sessions.length === 0) localStorage.removeItem(unendedSessionsKey());
  else localStorage.setItem(unendedSessionsKey(), JSON.stringify(sessions));
}
