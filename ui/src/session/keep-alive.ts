import { errorText, reportWarning } from "../runtime/bridge";
import { backendClient } from "./backend-client";
import { sessionIsStored, storedSession } from "./panel-session";

// Besides the client's own refreshing, the panel checks its session every 25 minutes and renews
// one that has less than 5 minutes left, so a long-idle panel still holds a live session.
export const KEEP_ALIVE_MS = 25 * 60_000;
const RENEW_MARGIN_MS = 5 * 60_000;

export async function keepSessionAlive(): Promise<void> {
  // With nobody signed in there is nothing to renew: the backend client, made on first use, is
  // not made for it (it would keep its own refresh timer running in an idle panel for good).
  if (!sessionIsStored()) return;
  try {
    const session = await storedSession();
    if (!session) return;
    const expiry = (session.expires_at ?? 0) * 1000;
    if (expiry === 0 || expiry - Date.now() >= RENEW_MARGIN_MS) return;
    const { error } = await backendClient().auth.refreshSession();
    if (error) throw error;
  } catch (reason) {
    reportWarning(`[auth] keep-alive 续期失败（下次巡检重试）: ${errorText(reason)}`);
  }
}

export function startSessionKeepAlive(): void {
  setInterval(() => void keepSessionAlive(), KEEP_ALIVE_MS);
}
