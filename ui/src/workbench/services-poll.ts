import { shownPage, windowHidden } from "../runtime/pages";
import type { Panel } from "../runtime/panel";
import { refreshServices } from "./services";

// The services list is polled every 4 s, but only while someone can see it: the workbench
// page shows, the window is not hidden and the daemon answers. One timer at most, and the
// next refresh is scheduled only once the previous one has answered, so a slow daemon never
// piles refreshes up.

export const SERVICES_POLL_MS = 4_000;

function pollWanted(p: Panel): boolean {
  return shownPage(p) === "details" && !windowHidden(p) && p.vm.daemonReachable;
}

async function tick(p: Panel): Promise<void> {
  const poll = p.servicesPoll;
  poll.timer = null;
  if (!pollWanted(p)) return;
  poll.refreshing = true;
  try {
    await refreshServices(p);
  } finally {
    poll.refreshing = false;
  }
  syncServicesPoll(p);
}

// Called whenever one of the three conditions may have changed: starts or stops the poll.
export function syncServicesPoll(p: Panel): void {
  const poll = p.servicesPoll;
  if (!pollWanted(p)) {
    if (poll.timer !== null) clearTimeout(poll.timer);
    poll.timer = null;
    return;
  }
  if (poll.timer === null && !poll.refreshing) poll.timer = setTimeout(() => void tick(p), SERVICES_POLL_MS);
}
