import type { Panel } from "../runtime/panel";

// `busy` holds connect, disconnect and the automatic workbench start apart. While it is set the
// connect button keeps the text given here; the status redraw restores its own once it clears.
export function setBusy(p: Panel, busy: boolean, text?: string): void {
  p.vm.busy = busy;
  p.vm.busyText = busy ? (text ?? null) : null;
  p.changes.announce("status");
}
