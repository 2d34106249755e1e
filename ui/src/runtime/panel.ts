import { createChanges, type Changes } from "./changes";
import { findElements, type Elements } from "./elements";
import { initialState, type ViewModel } from "./state";
import { createToast } from "./toast";

// The services list's poll: its one timer, and whether a refresh is answering.
export interface ServicesPoll {
  timer: ReturnType<typeof setTimeout> | null;
  refreshing: boolean;
}

// What every controller works on: the view-model and the signal of its changes, the page's
// elements, the toast, and the flow bookkeeping that is timers rather than view state.
export interface Panel {
  vm: ViewModel;
  changes: Changes;
  el: Elements;
  showToast: (text: string) => void;
  fastPoll: { tick: ReturnType<typeof setInterval>; cap: ReturnType<typeof setTimeout> } | null;
  servicesPoll: ServicesPoll;
  // The 2 s poll that watches the ticket of the login code on screen.
  redemptionPoll: ReturnType<typeof setInterval> | null;
}

export function createPanel(doc: Document): Panel {
  const el = findElements(doc);
  return {
    vm: initialState(),
    changes: createChanges(),
    el,
    showToast: createToast(el.toast),
    fastPoll: null,
    servicesPoll: { timer: null, refreshing: false },
    redemptionPoll: null,
  };
}
