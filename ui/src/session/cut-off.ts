import * as texts from "../generated/texts";
import { errorText } from "../runtime/bridge";
import type { UnendedSession } from "../model/unended-session";
import { inLane, type Operation } from "./account-lane";
import { daemonSessionToEnd, endMinted, type AccountPanel } from "./account-owner";
import { bindDaemon, restartRunningDataPlane } from "./daemon-binding";
import { mintDaemonSessionPatiently, storeDaemonSession } from "./daemon-session";
import { accountSignIn, endOtherSessions, sessionToEnd } from "./panel-session";
import { noteLinkEndAsked } from "../runtime/link-ends";

// Cutting off every other sign-in of the account (phones, other computers, the daemon's): a
// password sign-in that becomes the panel's session, the backend's sign-out of the others with it,
// and a new session for the daemon, bound and restarted as at sign-in. The password serves this run
// only. A step that fails says how far the run got; a sign-out meanwhile stops it, and a session it
// minted that nothing holds yet is ended.

type FailureText = (values: { error: string }) => string;

async function step<T>(failed: FailureText, run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (reason) {
    throw new Error(failed({ error: errorText(reason) }));
  }
}

// Gives false when a sign-out came meanwhile: the run then stops and reports nothing.
export function cutOffOtherSessions(p: AccountPanel, email: string, password: string): Promise<boolean> {
  return inLane(p, "cutOff", (op) => runCutOff(p, op, email, password), false);
}

async function runCutOff(p: AccountPanel, op: Operation, email: string, password: string): Promise<boolean> {
  const minted: UnendedSession[] = [];
  try {
    // Only the password was asked for: a refusal names that.
    await step(texts.sign_in_failed, () => accountSignIn(email, password).catch(() => Promise.reject(texts.wrong_password())));
    const panelSession = sessionToEnd();
    if (panelSession) minted.push(panelSession);
    if (!op.current()) return endMinted(p, minted);
    // The panel's session now: a sign-out from here on ends it.
    minted.length = 0;
    await step(texts.phones_sign_out_failed, () => {
      // The phones' sessions end: their links drop because the user asked.
      noteLinkEndAsked(p);
      return endOtherSessions();
    });
    if (!op.current()) return false;
    const daemonSession = await step(texts.phones_sign_out_unbound, () => mintDaemonSessionPatiently(email, password));
    minted.push(daemonSessionToEnd(daemonSession, panelSession));
    if (!op.current()) return endMinted(p, minted);
    minted.length = 0;
    storeDaemonSession(daemonSession);
    await step(texts.phones_sign_out_unbound, () => bindDaemon(p, op.current));
    if (!op.current()) return false;
    await step(texts.phones_sign_out_not_restarted, () => restartRunningDataPlane(p));
    return op.current();
  } catch (reason) {
    if (!op.current()) return endMinted(p, minted);
    throw reason;
  }
}
