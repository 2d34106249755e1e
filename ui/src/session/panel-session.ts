import * as texts from "../generated/texts";
import { isAuthRetryableFetchError, type Session } from "@supabase/auth-js";
import { backendClient, backendOrigin, panelSessionKey } from "./backend-client";
import type { UnendedSession } from "../model/unended-session";
import { renewSession } from "./daemon-session";

// The panel's own account session, as the backend client keeps it in local storage.

// The session through the client, which first renews an access token that has run out.
export async function storedSession(): Promise<Session | null> {
  const { data, error } = await backendClient().auth.getSession();
  if (error) throw error;
  return data.session;
}

// The stored session as it is, without the client: renewing takes the network, which at a launch
// at login is often not up yet. Who is signed in does not change with a renewal.
function sessionAsStored(): Partial<Session> | null {
  try {
    const record = JSON.parse(localStorage.getItem(panelSessionKey(backendOrigin())) ?? "null");
    return record && typeof record === "object" ? record : null;
  } catch {
    return null;
  }
}

export const sessionEmail = async (): Promise<string | null> => sessionAsStored()?.user?.email ?? null;
export const sessionUserId = async (): Promise<string | null> => sessionAsStored()?.user?.id ?? null;
export const sessionAccessToken = async (): Promise<string | null> => (await storedSession())?.access_token ?? null;

// Password sign-in. Whatever went wrong (refused, unreachable), the user is told the same.
// Gives the signed-in e-mail, which may be missing.
export async function accountSignIn(email: string, password: string): Promise<string | null> {
  const result = await backendClient()
    .auth.signInWithPassword({ email, password })
    .catch(() => null);
  if (!result || result.error) throw new Error(texts.wrong_credentials());
  return result.data.session?.user?.email ?? result.data.user?.email ?? null;
}

// Ends every session of the account at the backend except this one. The client's own sign-out
// counts a refusal (401, 403, 404) as done, which would pass over sessions still alive; the call
// underneath it reports every failure.
export async function endOtherSessions(): Promise<void> {
  const accessToken = await sessionAccessToken();
  if (!accessToken) throw new Error(texts.sign_in_unavailable());
  const { error } = await backendClient().auth.admin.signOut(accessToken, "others");
  if (!error) return;
  // A server or network failure comes without a message of its own.
  if (!isAuthRetryableFetchError(error)) throw new Error(error.message);
  throw new Error(error.status ? texts.account_service_unreachable_http({ status: error.status }) : texts.account_service_unreachable());
}

function unended(stored: Partial<Session> | null): UnendedSession | null {
  if (!stored?.access_token || !stored.refresh_token) return null;
  return {
    email: stored.user?.email ?? null,
    accessToken: stored.access_token,
    refreshToken: stored.refresh_token,
    exp: stored.expires_at ?? 0,
  };
}

// Ends every session of the account at the backend, and this one here in any case: the client
// keeps its session when the backend cannot be reached or fails, so the local session is then
// ended on its own. Gives null when the backend ended them all, else this session as it was, for
// `endEverySession`. Fails only when even the local end fails.
export async function endPanelSession(): Promise<UnendedSession | null> {
  const stored = unended(sessionAsStored());
  const auth = backendClient().auth;
  const everywhere = await auth.signOut().catch((error: unknown) => ({ error }));
  if (!everywhere.error) return null;
  // Offline, the client's own local sign-out also stops at the renewal of a run-out token.
  const here = await auth.signOut({ scope: "local" }).catch((error: unknown) => ({ error }));
  if (here.error) localStorage.removeItem(panelSessionKey(backendOrigin()));
  return stored;
}

// A run-out access token is renewed before it is used; this leaves a minute for the call.
const RENEW_MARGIN_S = 60;

// Tries again to end every session of the account at the backend with a session that a sign-out
// ended only here. Gives null once they ended, else the session to keep for the next try (the
// renewed one, when a renewal went through: the backend retired the old refresh token).
export async function endEverySession(session: UnendedSession): Promise<UnendedSession | null> {
  let current = session;
  try {
    if (current.exp - RENEW_MARGIN_S <= Math.floor(Date.now() / 1000)) {
      const { accessToken, refreshToken, exp } = await renewSession(current.refreshToken);
      current = { ...current, accessToken, refreshToken: refreshToken ?? current.refreshToken, exp };
    }
    // Not the client's sign-out: it counts a refusal as done and would report sessions ended.
    const { error } = await backendClient().auth.admin.signOut(current.accessToken, "global");
    return error ? current : null;
  } catch {
    return current;
  }
}
