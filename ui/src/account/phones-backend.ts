import * as texts from "../generated/texts";
import { phonesNewestFirst, type PairedPhone } from "../model/phones";
import { backendClient } from "../session/backend-client";
import { storedSession } from "../session/panel-session";

// The account's phones in the backend: `paired_phones` (one row per redeemed login code, readable
// by the owner only) and `revoke_paired_phones()`, which marks the caller's phones revoked.

export async function readActivePhones(): Promise<PairedPhone[]> {
  // Without a session the read would go out as anonymous, whose refusal says nothing useful.
  if (!(await storedSession())) throw new Error(texts.session_lapsed());
  const { data, error } = await backendClient().from("paired_phones").select("id, label, joined_at").is("revoked_at", null);
  if (error) throw new Error(error.message);
  return phonesNewestFirst(data ?? []);
}

export async function revokePairedPhones(): Promise<void> {
  const { error } = await backendClient().rpc("revoke_paired_phones");
  if (error) throw new Error(error.message);
}
