// Whether the daemon must be bound to the signed-in account again before a connect.
// Texts are trimmed; an empty text counts as absent.

function present(text: string | null | undefined): string | null {
  const trimmed = text?.trim();
  return trimmed ? trimmed : null;
}

export function needsRebind(
  appEmail: string | null | undefined,
  daemonAuthBound: boolean | null | undefined,
  daemonUid: string | null | undefined,
  appUid: string | null | undefined,
): boolean {
  if (!present(appEmail)) return false;
  if (daemonAuthBound === false) return true;
  const daemon = present(daemonUid);
  if (daemon) {
    const app = present(appUid);
    return app !== null && app !== daemon;
  }
  return false;
}

// Whether the daemon holds a binding to some account: a connect would run the data plane for it.
export function boundToAnAccount(daemonAuthBound: boolean | null | undefined, daemonUid: string | null | undefined): boolean {
  return daemonAuthBound === true || present(daemonUid) !== null;
}
