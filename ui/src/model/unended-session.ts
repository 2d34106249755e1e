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
  return session.email
    ? `未能在服务端结束账号 ${session.email} 的登录：它的其他会话（包括后台服务的会话）仍然有效。`
    : "未能在服务端结束此账号的登录：它的其他会话（包括后台服务的会话）仍然有效。";
}
