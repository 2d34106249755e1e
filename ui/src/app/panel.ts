import { findElements, type Elements } from "./elements";
import { initialState, type ViewModel } from "./state";
import { createToast } from "./toast";
import { idleServicesPoll, type ServicesPoll } from "../workbench/services-poll";
import { initialPairingState, type PairingState } from "../pairing/state";

// What every controller works on: the view-model, the page's elements, the toast, and the
// flow bookkeeping that is timers or promises rather than view state.
export interface Panel {
  vm: ViewModel;
  el: Elements;
  showToast: (text: string) => void;
  fastPoll: { tick: ReturnType<typeof setInterval>; cap: ReturnType<typeof setTimeout> } | null;
  fdaProbePending: Promise<void> | null;
  providerScanPending: Promise<void> | null;
  servicesPoll: ServicesPoll;
  pairing: PairingState;
}

export function createPanel(doc: Document): Panel {
  const el = findElements(doc);
  return {
    vm: initialState(),
    el,
    showToast: createToast(el.toast),
    fastPoll: null,
    fdaProbePending: null,
    providerScanPending: null,
    servicesPoll: idleServicesPoll(),
    pairing: initialPairingState(),
  };
}
