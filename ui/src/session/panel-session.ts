import type { Session } from "@supabase/auth-js";
import { backendClient } from "./backend-client";

// The panel's own account session, as the backend client keeps it in local storage.

const WRONG_CREDENTIALS = "邮箱或密码不正确";

export async function storedSession(): Promise<Session | null> {
  const { data, error } = await backendClient().auth.getSession();
  if (error) throw error;
  return data.session;
}

export const sessionEmail = async (): Promise<string | null> => (await storedSession())?.user?.email ?? null;
export const sessionUserId = async (): Promise<string | null> => (await storedSession())?.user?.id ?? null;
export const sessionAccessToken = async (): Promise<string | null> => (await storedSession())?.access_token ?? null;
export const sessionRefreshToken = async (): Promise<string | null> => (await storedSession())?.refresh_token ?? null;

// Password sign-in. Whatever went wrong (refused, unreachable), the user is told the same.
// Gives the signed-in e-mail, which may be missing.
export async function accountSignIn(email: string, password: string): Promise<string | null> {
  const result = await backendClient()
    .auth.signInWithPassword({ email, password })
    .catch(() => null);
  if (!result || result.error) throw new Error(WRONG_CREDENTIALS);
  return result.data.session?.user?.email ?? result.data.user?.email ?? null;
}
