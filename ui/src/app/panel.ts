import { findElements, type Elements } from "./elements";
import { initialState, type ViewModel } from "./state";
import { createToast } from "./toast";

// What every controller works on: the view-model, the page's elements, the toast, and the
// two pieces of flow bookkeeping that are timers or promises rather than view state.
export interface Panel {
  vm: ViewModel;
  el: Elements;
  showToast: (text: string) => void;
  fastPoll: { tick: ReturnType<typeof setInterval>; cap: ReturnType<typeof setTimeout> } | null;
  fdaProbePending: Promise<void> | null;
}

export function createPanel(doc: Document): Panel {
  const el = findElements(doc);
  return { vm: initialState(), el, showToast: createToast(el.toast), fastPoll: null, fdaProbePending: null };
}
