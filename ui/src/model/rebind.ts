import { present } from "./present";

// Whether the daemon must be bound to the signed-in account again before a connect.
// Texts are trimmed; an empty text counts as absent.

function trimmedPresent(text: string | null | undefined): string | null {
  return present(text?.trim());
}

export function needsRebind(
  appEmail: string | null | undefined,
  daemonAuthBound: boolean | null | undefined,
  daemonUid: string | null | undefined,
  appUid: string | null | undefined,
): boolean {
  if (!trimmedPresent(appEmail)) return false;
  if (daemonAuthBound === false) return true;
  const daemon = trimmedPresent(daemonUid);
  if (daemon) {
    const app = trimmedPresent(appUid);
    return app !== null && app !== daemon;
  }
  return false;
}

// Whether the daemon holds a binding to some account: a connect would run the data plane for it.
export function boundToAnAccount(daemonAuthBound: boolean | null | undefined, daemonUid: string | null | undefined): boolean {
  return daemonAuthBound === true || trimmedPresent(daemonUid) !== null;
}
