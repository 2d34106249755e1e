import * as texts from "../generated/texts";
import type { Session } from "@supabase/auth-js";
import { backendClient } from "../session/backend-client";
import { storedSession } from "../session/panel-session";
import type { PairingTicket } from "../model/pairing";

// Pairing tickets live in the backend table `pairing_tickets`; the backend fills in the id, the
// expiry and the owner, the phone marks a ticket "redeemed" with its name when it logs in.

export interface TicketState {
  status: string;
  deviceLabel: string;
}

const TOKEN_MARGIN_MS = 60_000;

// An access token that stays valid for at least another minute. A session that cannot be
// refreshed is ended at the backend, so the next call reports "not signed in".
export async function freshAccessToken(): Promise<string> {
  let session: Session | null;
  try {
    // Reading refreshes a session close to its end by itself; an error means that failed.
    session = await storedSession();
  } catch {
    return endExpiredSession();
  }
  if (!session?.access_token) throw texts.sign_in_first();
  const expiry = (session.expires_at ?? 0) * 1000;
  if (expiry === 0 || expiry - Date.now() >= TOKEN_MARGIN_MS) return session.access_token;

  const refreshed = await backendClient()
    .auth.refreshSession()
    .catch(() => null);
  const token = refreshed && !refreshed.error ? refreshed.data.session?.access_token : undefined;
  return token ?? endExpiredSession();
}

async function endExpiredSession(): Promise<never> {
  await backendClient()
    .auth.signOut()
    .catch(() => {});
  throw texts.sign_in_expired_qr();
}

export async function createPairingTicket(): Promise<PairingTicket> {
  await freshAccessToken();
  const { data, error } = await backendClient().from("pairing_tickets").insert({}).select("id, expires_at").maybeSingle();
  if (error) throw error.message;
  if (!data) throw texts.unknown_error();
  return { id: String(data.id), expiresAt: Date.parse(data.expires_at) };
}

// None when the row cannot be read: the poll then simply asks again.
export async function readPairingTicket(id: string): Promise<TicketState | null> {
  try {
    const { data, error } = await backendClient()
      .from("pairing_tickets")
      .select("status, device_label")
      .eq("id", id)
      .maybeSingle();
    if (error || !data) return null;
    return { status: String(data.status), deviceLabel: data.device_label ?? "" };
  } catch {
    return null;
  }
}
