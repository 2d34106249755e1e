import * as texts from "../generated/texts";

// A session that a sign-out ended here but not at the backend (unreachable, or failing): the
// account's other sessions, the daemon's among them, still live. The panel keeps it, in the page's
// storage, to try again to end them all.
export interface UnendedSession {
  // The account it belongs to (none when the stored session did not say).
  userId: string | null;
  email: string | null;
  accessToken: string;
  refreshToken: string;
  // Expiry of the access token, seconds since the epoch.
  exp: number;
}

// Whether the session belongs to the account with this id or e-mail.
export function sameAccount(session: UnendedSession, userId: string | null, email: string | null): boolean {
  if (session.userId !== null && userId !== null) return session.userId === userId;
  return session.email !== null && session.email === email;
}

// The account card's line while such sessions are kept, one sentence each.
export function unendedSessionsText(sessions: UnendedSession[]): string {
  return sessions.map((s) => (s.email ? texts.unended_session_email({ email: s.email }) : texts.unended_session())).join(" ");
}
