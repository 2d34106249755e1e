import { connectIfOff } from "../home/auto-connect";
import { pollWorkbench, refreshDaemonStatus } from "../polls/refresh";
import { listen } from "../runtime/bridge";
import type { Panel } from "../runtime/panel";
import { joiningFlight } from "../runtime/single-flight";
import { keepSessionAlive } from "../session/keep-alive";
import { dataPlaneRuns } from "../model/status";

// After a sleep or a change of network everything shown may be out of date. The app says so
// ("system-changed": "sleep", "wake" or "network") and the panel looks again at once instead of
// at its next poll: the daemon's status (the tray and the login code follow it; a code whose
// ticket ran out is replaced in its reaction), the workbench, the account session when its token
// ran out or is about to. After a wake it also restarts a data plane that ran before the sleep
// and is off now. The regular timers go on as they were.

const ranBeforeSleep = new WeakMap<Panel, boolean>();

interface Wish {
  reconnect: boolean;
}

// One round at a time: a wake or a change while one runs joins it, and a wake's wish to reconnect
// holds for the round it joined, even after the status answered (without logind the wake is told
// during a round that a network change may have started). The connect itself binds the daemon in
// the account's lane first.
const lookAgain = joiningFlight(
  async (p: Panel, wish: () => Wish) => {
    let reconnected = false;
    const reconnectIfWished = async () => {
      if (!wish().reconnect || reconnected) return;
      reconnected = true;
      await connectIfOff(p);
    };
    await Promise.all([refreshDaemonStatus(p).then(reconnectIfWished), pollWorkbench(p), keepSessionAlive()]);
    await reconnectIfWished();
  },
  (held: Wish, joining: Wish) => ({ reconnect: held.reconnect || joining.reconnect }),
);

export function subscribeSystemChanges(p: Panel): void {
  listen("system-changed", (payload) => {
    if (payload === "sleep") {
      ranBeforeSleep.set(p, dataPlaneRuns(p.vm));
      return;
    }
    // Without word of the sleep (no logind), the wake is told before the first poll after it answers.
    const reconnect = payload === "wake" && (ranBeforeSleep.get(p) ?? dataPlaneRuns(p.vm));
    ranBeforeSleep.delete(p);
    void lookAgain(p, { reconnect });
  }).catch(() => {});
}
