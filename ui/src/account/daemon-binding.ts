import { invoke } from "../app/bridge";
import { loadDaemonSession } from "./daemon-session";
import { sessionAccessToken, sessionRefreshToken } from "./session";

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
