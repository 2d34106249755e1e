import { invoke } from "../runtime/bridge";
import type { Panel } from "../runtime/panel";
import { loadDaemonSession } from "./daemon-session";
import { sessionAccessToken, sessionRefreshToken } from "./panel-session";

// Hands the daemon tokens of the signed-in account: its own session when one is stored, else
// the panel's session.
export async function bindDaemonToAccount(): Promise<void> {
  const daemonSession = await loadDaemonSession();
  if (daemonSession) {
    await invoke("daemon_bind_auth", { accessToken: daemonSession.accessToken, refreshToken: daemonSession.refreshToken });
    return;
  }
  const accessToken = await sessionAccessToken();
  if (!accessToken) throw new Error("登录态获取失败，请重新登录");
  const refreshToken = await sessionRefreshToken().catch(() => null);
  await invoke("daemon_bind_auth", { accessToken, refreshToken });
}

// Binds the daemon to the signed-in account; a running data plane only takes the new account
// when it starts again.
export async function bindDaemonAndRestart(p: Panel): Promise<void> {
  await bindDaemonToAccount();
  if (p.vm.daemonStatus?.transport?.running === true) {
    await invoke("daemon_disconnect").catch(() => {});
    await invoke("daemon_connect");
  }
}
