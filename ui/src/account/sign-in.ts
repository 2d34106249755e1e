import type { Panel } from "../runtime/panel";
import { signIn as signInAccount } from "../session/account-owner";
import { syncTelemetryFromAccount } from "./telemetry";

// The sign-in behind both forms: the account's own (session/account-owner), after which the
// workbench follows the account's telemetry choice. False when a sign-out came meanwhile.
export function signIn(p: Panel, email: string, password: string): Promise<boolean> {
  return signInAccount(p, email, password, () => syncTelemetryFromAccount(p));
}
