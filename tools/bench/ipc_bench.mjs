// Bridge round trips from the page: 1,000 sequential calls of a command, each
// timed in the page, in the real app beside the bare window's echo handler
// (the same JSON text there and back, nothing behind it).
import { node22, startApp, stopApp, waitFor } from "../../tests/e2e/harness.mjs";
import { stats, timedCallsScript } from "./page_clock.mjs";

export const CALLS = 1000;

const trayArgs = { state: "idle", statusText: "未连接", connected: false, daemonOk: false };

// A first round warms the path up and is not counted.
async function run(app, call) {
  await app.driver.executeAsync(timedCallsScript(call, true), [CALLS]);
  return stats(await app.driver.executeAsync(timedCallsScript(call, true), [CALLS]));
}

// The app: update_tray (no I/O) and app_settings_get (reads the settings file).
export async function ipcApp(binary) {
  const app = await startApp({ binary, env: { RDK_DAEMON_PORT: "9", ROAMDESK_NODE: node22 } });
  try {
    // Timed once the start-up's own calls are over: the daemon found missing, the workbench read.
    await waitFor(
      () => app.driver.execute(`return document.getElementById("status-text").textContent === "daemon 未连接" &&
        document.getElementById("cloud-state").textContent !== "—"`),
      { what: "the panel's first polls" },
    );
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
