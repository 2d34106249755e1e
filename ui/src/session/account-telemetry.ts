import { backendClient } from "./backend-client";
import { storedSession } from "./panel-session";

// The telemetry choice travels with the account, in its user metadata.

export async function accountTelemetryOptIn(): Promise<boolean | null> {
  const value = (await storedSession())?.user?.user_metadata?.telemetry_opt_in;
  return typeof value === "boolean" ? value : null;
}

export async function saveAccountTelemetryOptIn(value: boolean): Promise<void> {
  const { error } = await backendClient().auth.updateUser({ data: { telemetry_opt_in: value } });
  if (error) throw new Error(error.message);
}
