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

// Whether a session is stored at all, read at once.
export const sessionIsStored = (): boolean => sessionAsStored() !== null;

// Who the stored session belongs to, read at once.
export function storedUser(): { id: string | null; email: string | null } | null {
  const user = sessionAsStored()?.user;
  return user ? { id: user.id ?? null, email: user.email ?? null } : null;
}

// The panel's session goes from this page's storage (only that one, when given: a sign-in may have
// stored another meanwhile); the backend is not asked.
export function forgetPanelSession(only?: UnendedSession): void {
  if (only && sessionAsStored()?.access_token !== only.accessToken) return;
  localStorage.removeItem(panelSessionKey(backendOrigin()));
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
    userId: stored.user?.id ?? null,
    email: stored.user?.email ?? null,
    accessToken: stored.access_token,
    refreshToken: stored.refresh_token,
    exp: stored.expires_at ?? 0,
  };
}

// The panel's session as stored, to be ended: none when nobody is signed in here.
export const sessionToEnd = (): UnendedSession | null => unended(sessionAsStored());

// Ends every session of the account at the backend with the panel's session, and this one here in
// any case. Gives null when the backend ended them all, else this session as it was, for
// `endEverySession`. It leaves this page's storage first, so the client renews nothing meanwhile;
// the backend is never asked to end it alone, which would take the only way left to end the others.
export async function endPanelSession(): Promise<UnendedSession | null> {
  const stored = sessionToEnd();
  forgetPanelSession();
  return stored ? endEverySession(stored) : null;
}

// A run-out access token is renewed before it is used; this leaves a minute for the call.
const RENEW_MARGIN_S = 60;

async function renewed(session: UnendedSession): Promise<UnendedSession> {
  const { accessToken, refreshToken, exp } = await renewSession(session.refreshToken);
  return { ...session, accessToken, refreshToken: refreshToken ?? session.refreshToken, exp };
}

// The backend's global sign-out with this access token: "ended", or the status it failed with
// (0 when the backend could not be reached). A refusal for a session that no longer exists (403,
// 404) counts as ended; 401 says the access token ran out while the session may live on.
async function logoutEverywhere(accessToken: string): Promise<"ended" | number> {
  const { error } = await backendClient().auth.admin.signOut(accessToken, "global");
  if (!error || error.status === 403 || error.status === 404) return "ended";
  return error.status ?? 0;
}

// Ends every session of the account at the backend with a session that was ended only here. Gives
// null once they ended, else the session to keep for the next try (the renewed one, when a renewal
// went through: the backend retired the old refresh token). Not the client's sign-out, which counts
// a 401 as done and would report sessions ended that live on.
export async function endEverySession(session: UnendedSession): Promise<UnendedSession | null> {
  let current = session;
  try {
    if (current.exp - RENEW_MARGIN_S <= Math.floor(Date.now() / 1000)) current = await renewed(current);
    let outcome = await logoutEverywhere(current.accessToken);
    if (outcome === 401) {
      current = await renewed(current);
      outcome = await logoutEverywhere(current.accessToken);
    }
    return outcome === "ended" ? null : current;
  } catch {
    return current;
  }
}
