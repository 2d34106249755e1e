import { invoke } from "../runtime/bridge";
import type { Panel } from "../runtime/panel";
import { loadDaemonSession, storeDaemonSession } from "./daemon-session";
import { sessionAccessToken, sessionUserId } from "./panel-session";

// Hands the daemon tokens of the signed-in account: its own session while the daemon does not
// hold it yet (after that the stored copy keeps no refresh token), else an access token of the
// account alone. Never the panel's refresh token: two holders of one refresh token end the session.
export async function bindDaemonToAccount(): Promise<void> {
  const daemonSession = await loadDaemonSession(await sessionUserId());
  if (daemonSession?.refreshToken) {
    await invoke("daemon_bind_auth", { accessToken: daemonSession.accessToken, refreshToken: daemonSession.refreshToken });
    storeDaemonSession({ ...daemonSession, refreshToken: null });
    return;
  }
  const accessToken = await sessionAccessToken();
  if (!accessToken) throw new Error("登录态获取失败，请重新登录");
  await invoke("daemon_bind_auth", { accessToken, refreshToken: null });
}

// A running data plane only takes a new binding when it starts again.
export async function restartRunningDataPlane(p: Panel): Promise<void> {
  if (p.vm.daemonStatus?.transport?.running === true) {
    await invoke("daemon_disconnect").catch(() => {});
    await invoke("daemon_connect");
  }
}
