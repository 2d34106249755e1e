import * as texts from "../generated/texts";
import * as commands from "../generated/commands";
import type { Panel } from "../runtime/panel";
import { loadDaemonSession, storeDaemonSession } from "./daemon-session";
import { sessionAccessToken, sessionUserId } from "./panel-session";
import { noteLinkEndAsked } from "../runtime/link-ends";
import { present } from "../model/present";

// Hands the daemon tokens of the signed-in account: its own session while the daemon does not
// hold it yet (after that the stored copy keeps no refresh token), else an access token of the
// account alone. Never the panel's refresh token: two holders of one refresh token end the session.
// True when the daemon got a session of its own, which it renews; false when an access token
// alone, which lapses within the hour; none when `current` said no before anything was handed over.
export async function bindDaemonToAccount(current: () => boolean = () => true): Promise<boolean | null> {
  const daemonSession = await loadDaemonSession(await sessionUserId());
  if (daemonSession?.refreshToken) {
    // The stored copy drops the refresh token as it is sent, whatever the reply: the daemon may take
    // the tokens and its reply still be lost. So it goes only to a daemon that answers; while none
    // does, it stays here for a later binding.
    await commands.daemon_status();
    if (!current()) return null;
    storeDaemonSession({ ...daemonSession, refreshToken: null });
    await commands.daemon_bind_auth({ accessToken: daemonSession.accessToken, refreshToken: daemonSession.refreshToken });
    return true;
  }
  const accessToken = await sessionAccessToken();
  if (!current()) return null;
  if (!accessToken) throw new Error(texts.sign_in_unavailable());
  await commands.daemon_bind_auth({ accessToken, refreshToken: null });
  return false;
}

// The panel's bindings: each notes whether the daemon's login now lapses, which only a sign-in
// (minting the daemon a session of its own) mends.
export async function bindDaemon(p: Pick<Panel, "vm">, current: () => boolean = () => true): Promise<void> {
  const ownSession = await bindDaemonToAccount(current);
  if (ownSession !== null) p.vm.daemonBindingLapses = !ownSession;
}

// A running data plane only takes a new binding when it starts again. A connect that fails (its
// call or its reply's error) leaves it off.
export async function restartRunningDataPlane(p: Pick<Panel, "vm">): Promise<void> {
  if (p.vm.daemonStatus?.transport?.running === true) {
    noteLinkEndAsked(p);
    await commands.daemon_disconnect().catch(() => {});
    const reply = await commands.daemon_connect<{ error?: unknown } | null>();
    const error = present(reply?.error);
    if (error) throw new Error(error);
  }
}
