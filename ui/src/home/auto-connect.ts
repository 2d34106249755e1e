import { boundToAnAccount } from "../model/rebind";
import type { Panel } from "../runtime/panel";
import { connectFlow } from "./connect-flow";
import { dataPlaneRuns } from "../model/status";

// A daemon that already belongs to an account network but whose data plane is off is connected,
// as at start-up; such a connect never opens the console window. A daemon bound to an account is
// left off while nobody is signed in here (a sign-out, even one the backend never heard of, leaves
// the binding): its data plane would serve an account nobody here is signed in to. Signed in, the
// connect binds it to this account first when it holds another.
export async function connectIfOff(p: Panel): Promise<void> {
  const { vm } = p;
  const network = vm.daemonStatus?.network;
  if (!vm.daemonReachable || !network || dataPlaneRuns(vm)) return;
  if (!vm.signedInEmail && boundToAnAccount(network.authBound, network.uid)) return;
  await connectFlow(p, false);
}
