import { AuthClient } from "@supabase/auth-js";
import { PostgrestClient } from "@supabase/postgrest-js";
import { backendProjectUrl, backendPublishableKey } from "../runtime/config";

// The hosted backend's client: its auth client and its table client, set up exactly as the
// backend's full client library sets them up (the session persisted in the page's local storage
// and refreshed by the client itself; table requests carry the session's access token, or the
// publishable key when nobody is signed in). Only these two parts are shipped, which keeps the
// panel's script small. The session is never taken from the page's URL: anyone could hand the
// panel a link that signs it in to their account.

// Stored tokens belong to the backend that issued them: their keys carry its whole origin.
export function backendOrigin(projectUrl = backendProjectUrl): string {
  return new URL(projectUrl).origin;
}

export const panelSessionKey = (origin: string): string => `sb-${origin}-auth-token`;

export function createBackendClient(projectUrl: string, key: string) {
  const base = new URL(projectUrl.endsWith("/") ? projectUrl : `${projectUrl}/`);
  const auth = new AuthClient({
    url: new URL("auth/v1", base).href,
    headers: { Authorization: `Bearer ${key}`, apikey: key },
    storageKey: panelSessionKey(base.origin),
    autoRefreshToken: true,
    persistSession: true,
    detectSessionInUrl: false,
    flowType: "implicit",
  });
  const fetchWithAuth: typeof fetch = async (input, init) => {
    const { data } = await auth.getSession();
    const headers = new Headers(init?.headers);
    if (!headers.has("apikey")) headers.set("apikey", key);
    if (!headers.has("Authorization")) headers.set("Authorization", `Bearer ${data.session?.access_token ?? key}`);
    return fetch(input, { ...init, headers });
  };
  const rest = new PostgrestClient(new URL("rest/v1", base).href, { fetch: fetchWithAuth });
  return { auth, from: (table: string) => rest.from(table), rpc: (fn: string) => rest.rpc(fn) };
}

export type BackendClient = ReturnType<typeof createBackendClient>;

let client: BackendClient | null = null;

// Created on first use, then shared by the whole panel.
export function backendClient(): BackendClient {
  client ??= createBackendClient(backendProjectUrl, backendPublishableKey);
  return client;
}
