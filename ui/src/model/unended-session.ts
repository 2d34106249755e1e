import * as texts from "../generated/texts";

// A session that a sign-out ended here but not at the backend (unreachable, or failing): the
// account's other sessions, the daemon's among them, still live. The panel keeps it in memory
// only, to try again to end them all.
export interface UnendedSession {
  email: string | null;
  accessToken: string;
  refreshToken: string;
  // Expiry of the access token, seconds since the epoch.
  exp: number;
}

// The account card's line while such a session is kept.
export function unendedSessionText(session: UnendedSession): string {
  return session.email ? texts.unended_session_email({ email: session.email }) : texts.unended_session();
}
