import type { Panel } from "../runtime/panel";
import { connectFlow } from "./connect-flow";

// A daemon that already belongs to an account network but whose data plane is off is connected,
// as at start-up; such a connect never opens the workbench window.
export async function connectIfOff(p: Panel): Promise<void> {
  const { vm } = p;
  if (vm.daemonReachable && vm.daemonStatus?.network && vm.daemonStatus.transport?.running !== true) {
    await connectFlow(p, false);
  }
}
