// Bridge round trips from the page: 1,000 sequential calls of a command, each
// timed in the page, in the real app beside the bare window's echo handler
// (the same JSON text there and back, nothing behind it).
import { node22, startApp, stopApp } from "../../tests/e2e/harness.mjs";
import { stats, timedCallsScript } from "./page_clock.mjs";

export const CALLS = 1000;

const trayArgs = { state: "idle", statusText: "未连接", connected: false, daemonOk: false };

async function run(app, call) {
  return stats(await app.driver.executeAsync(timedCallsScript(call, true), [CALLS]));
}

// The app: update_tray (no I/O) and app_settings_get (reads the settings file).
export async function ipcApp(binary) {
  const app = await startApp({ binary, env: { RDK_DAEMON_PORT: "9", ROAMDESK_NODE: node22 } });
  try {
    const invoke = (command, args) => `() => window.roamdesk.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})`;
    return {
      updateTray: await run(app, invoke("update_tray", trayArgs)),
      settingsGet: await run(app, invoke("app_settings_get", {})),
    };
  } finally {
    await stopApp(app);
  }
}

// The floor: the bare window's echo handler, with the message the app's bridge gets.
export async function ipcBare(binary) {
  const app = await startApp({ binary });
  try {
    const message = JSON.stringify({ kind: "invoke", command: "update_tray", args: trayArgs });
    return {
      echo: await run(app, `() => window.webkit.messageHandlers.echo.postMessage(${JSON.stringify(message)}).then(JSON.parse)`),
    };
  } finally {
    await stopApp(app);
  }
}
