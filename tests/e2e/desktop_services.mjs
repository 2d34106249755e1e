// Desktop services for the app's private session bus: a StatusNotifier watcher
// (tray host present or not, fake_status_notifier_watcher) and a real notification
// server (Debian's notification-daemon) with dbus-monitor reading every
// notification the app sends. Each returns its processes for `startApp`'s
// `beforeLaunch`, which ends them with the app.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { runTool, trace, waitFor } from "./harness.mjs";

const watcherBinary = process.env.RDK_FAKE_WATCHER;

// Lines a child prints, collected as they come.
function collectLines(child) {
  const lines = [];
  let rest = "";
  child.stdout.on("data", (chunk) => {
    rest += chunk;
    const parts = rest.split("\n");
    rest = parts.pop();
    lines.push(...parts);
  });
  return lines;
}

// dbus-monitor on the bus of `env`, printing the messages that match `rule`; `text()` is
// all it printed so far.
async function startMonitor(env, rule) {
  const child = spawn("dbus-monitor", ["--session", rule], { env, stdio: ["ignore", "pipe", "ignore"] });
  let text = "";
  child.stdout.on("data", (chunk) => (text += chunk));
  // dbus-monitor gives up its bus name when it turns into a monitor.
  await waitFor(() => text.includes("member=NameLost"), { what: "dbus-monitor", timeout: 10000 });
  return { process: child, text: () => text };
}

// The activations that later launches send the running app (GApplication's
// org.gtk.Application.Activate with its platform data); end `process` when done.
export function watchActivations(app) {
  return startMonitor(app.env, "type='method_call',interface='org.gtk.Application',member='Activate'");
}

// The watcher, with or without a host. `watcher.hostIs(present)` waits until the
// app has asked for the host and was told `present`.
export async function startTrayWatcher(env, { host }) {
  if (!watcherBinary) throw new Error("RDK_FAKE_WATCHER names no watcher program");
  const child = spawn(watcherBinary, host ? ["--host"] : [], { env, stdio: ["pipe", "pipe", "inherit"] });
  const lines = collectLines(child);
  const watcher = {
    process: child,
    lines,
    // Registers or unregisters the host, as a desktop's panel does.
    set: (present) => child.stdin.write(present ? "host\n" : "no-host\n"),
    // The answers given since `from` (an index into lines) include `present`.
    hostIs: (present, from = 0) =>
      waitFor(() => lines.slice(from).includes(`answered ${present}`), { what: `the app to learn host=${present}` }),
  };
  await waitFor(() => lines.includes("ready"), { what: "the StatusNotifier watcher", timeout: 10000 });
  trace(`StatusNotifier watcher ${host ? "with" : "without"} a host`);
  return watcher;
}

// notification-daemon on the bus and a monitor of the Notify calls. `server.sent()`
// lists them as {app, icon, title, body}. `iconDir` (optional) is a folder laid out
// as the hicolor theme (<size>x<size>/apps/<name>.png) that the server looks into.
export async function startNotificationServer(env, { iconDir } = {}) {
  const children = [];
  // An X11 program: on Wayland it runs through Xwayland, as on a Wayland desktop.
  const serverEnv = { ...env, GDK_BACKEND: "x11" };
  if (iconDir) {
    const share = fs.mkdtempSync(path.join(env.HOME, "share-"));
    fs.mkdirSync(path.join(share, "icons"), { recursive: true });
    fs.symlinkSync(iconDir, path.join(share, "icons", "hicolor"));
    serverEnv.XDG_DATA_DIRS = `${share}:/usr/local/share:/usr/share`;
  }
  const monitor = await startMonitor(env, "type='method_call',interface='org.freedesktop.Notifications',member='Notify'");
  children.push(monitor.process);
  const text = () => monitor.text();

  const server = spawn("/usr/lib/notification-daemon/notification-daemon", [], {
    env: serverEnv,
    stdio: ["ignore", "ignore", "ignore"],
  });
  children.push(server);
  await waitFor(
    async () =>
      (await runTool("gdbus", ["call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
        "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.Notifications"],
      { env })).includes("true"),
    { what: "notification-daemon on the bus", timeout: 10000 },
  );
  const sent = () =>
    text()
      .split("method call ")
      .slice(1)
      .map((call) => {
        const [app, icon, title, body] = [...call.matchAll(/^ {3}string "(.*)"$/gm)].map((m) => m[1]);
        return { app, icon, title, body };
      });
  return { children, sent };
}

// python3-dbusmock's notification server on the bus of `env`, which records every Notify.
// `notices.sent()` lists them in order as {id, title, body}; `notices.choose(id)` chooses one
// as a desktop's server does when its bubble is clicked (ActionInvoked "default").
export async function startMockNotifications(env) {
  const child = spawn("/usr/bin/python3", ["-m", "dbusmock", "--session", "--template", "notification_daemon"], {
    env,
    stdio: ["ignore", "ignore", "inherit"],
  });
  const mock = ["--session", "--dest", "org.freedesktop.Notifications", "--object-path", "/org/freedesktop/Notifications"];
  const mockCall = (method, ...args) =>
    runTool("gdbus", ["call", ...mock, "--method", `org.freedesktop.DBus.Mock.${method}`, ...args], { env });
  await waitFor(() => mockCall("GetCalls").then(() => true, () => false), { what: "the notification server", timeout: 10000 });
  const sent = async () => {
    // The Notify calls in order. A call that replaces a notice keeps its id; the template hands
    // out 1, 2, … to the others.
    const calls = (await mockCall("GetCalls")).matchAll(/'Notify', \[<'[^']*'>, <uint32 (\d+)>, <'[^']*'>, <'([^']*)'>, <'([^']*)'>/g);
    let next = 1;
    return [...calls].map(([, replaces, title, body]) => ({ id: Number(replaces) || next++, title, body }));
  };
  const choose = (id) =>
    mockCall("EmitSignal", "org.freedesktop.Notifications", "ActionInvoked", "us", `[<uint32 ${id}>, <'default'>]`);
  return { process: child, sent, choose };
}
