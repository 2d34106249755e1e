import * as texts from "../generated/texts";
import * as commands from "../generated/commands";
import { errorText } from "../runtime/bridge";
import { withBusyButton } from "../runtime/busy-button";
import type { Panel } from "../runtime/panel";
import type { Candidate, CandidatesReply, ServicesReply } from "../model/records";
import { mountedToast } from "./service-rows";

// The card "服务挂载": what the daemon has mounted, what it found, mount and unmount. Each refresh
// replaces both lists in the view-model with its own replies.

// The replies come as their records (model/records): a list that was not one is missing.
function listOf<T>(list: T[] | undefined, member: string): T[] {
  if (!list) throw texts.reply_lacks_list({ member });
  return list;
}

function valueOf<T>(outcome: PromiseSettledResult<T>): T {
  if (outcome.status === "rejected") throw outcome.reason;
  return outcome.value;
}

// Waits for both calls even when one fails early, so a refresh never outlives its promise.
export async function refreshServices(p: Panel): Promise<void> {
  const [listed, discovered] = await Promise.allSettled([
    commands.daemon_services<ServicesReply | null>(),
    commands.daemon_services_discover<CandidatesReply | null>(),
  ]);
  try {
    p.vm.services = {
      mounted: listOf(valueOf(listed)?.services, "services"),
      candidates: listOf(valueOf(discovered)?.candidates, "candidates"),
    };
  } catch (reason) {
    // The candidates stay as they were: a failed listing says nothing new about them.
    p.vm.services = { mounted: { error: errorText(reason) }, candidates: p.vm.services?.candidates ?? null };
  }
  p.changes.announce("services");
}

// The clicked button stays disabled until the lists are read again, so a double click mounts once.
export async function mountService(p: Panel, candidate: Candidate, button?: HTMLButtonElement): Promise<void> {
  await withBusyButton(button, async () => {
    try {
      await commands.daemon_service_mount({
        // A member the listing lacks stays missing, and the native check names it.
        name: candidate.name as string,
        localPort: candidate.localPort as number,
        externalPort: null,
      });
      p.showToast(mountedToast(candidate));
    } catch (reason) {
      p.showToast(texts.mount_failed({ error: errorText(reason) }));
    }
    await refreshServices(p);
  });
}

export async function unmountService(p: Panel, localPort: number | undefined, button?: HTMLButtonElement): Promise<void> {
  await withBusyButton(button, async () => {
    try {
      await commands.daemon_service_unmount({ localPort: localPort as number });
      p.showToast(texts.unmounted());
    } catch (reason) {
      p.showToast(texts.unmount_failed({ error: errorText(reason) }));
    }
    await refreshServices(p);
  });
}
