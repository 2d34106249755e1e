// System services for the end-to-end tests: a private bus that the app takes for its system bus
// (DBUS_SYSTEM_BUS_ADDRESS), and logind and NetworkManager on it as python3-dbusmock's templates.
// Start them before the app (GLib picks its network monitor once) and end their processes with it.
import { spawn } from "node:child_process";

import { endTree, runTool, startBus, trace, waitFor } from "./harness.mjs";

// Debian's Python, which has python3-dbusmock and python3-dbus (a PATH may lead to another one).
const python = "/usr/bin/python3";

// `env` reaches the bus: give it to the app and to the services.
export async function startSystemBus() {
  const bus = await startBus({ PATH: process.env.PATH });
  trace(`system bus ${bus.address}`);
  return { process: bus.process, env: { PATH: process.env.PATH, DBUS_SYSTEM_BUS_ADDRESS: bus.address } };
}

function systemCall(bus, dest, objectPath, method, args) {
  return runTool("gdbus", ["call", "--system", "--dest", dest, "--object-path", objectPath, "--method", method, ...args], {
    env: bus.env,
  });
}

async function startMock(bus, template, name) {
  const child = spawn(python, ["-m", "dbusmock", "--system", "--template", template], {
    env: bus.env,
    stdio: ["ignore", "ignore", "ignore"],
  });
  try {
    await waitFor(
      async () =>
        (await systemCall(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", [name])).includes(
          "true",
        ),
      { what: `${name} on the system bus`, timeout: 15000 },
    );
  } catch (error) {
    await endTree(child);
    throw error;
  }
  return child;
}

// `prepareForSleep(true)` before a suspend, `(false)` after it, as logind says them.
export async function startLogind(bus) {
  const child = await startMock(bus, "logind", "org.freedesktop.login1");
  return {
    process: child,
    prepareForSleep: (start) =>
      systemCall(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Mock.EmitSignal", [
        "org.freedesktop.login1.Manager",
        "PrepareForSleep",
        "b",
        `[<${start}>]`,
      ]),
  };
}

// One flap: the connectivity drops to "limited" and comes back. `flap(times)` sends them back to
// back from one process, as fast as the bus carries them (ten take about 0.1 s).
const flapScript = `
import sys, dbus
manager = dbus.SystemBus().get_object("org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager")
mock = dbus.Interface(manager, "org.freedesktop.DBus.Mock")
for _ in range(int(sys.argv[1])):
    mock.SetConnectivity(dbus.UInt32(3))
    mock.SetConnectivity(dbus.UInt32(4))
`;

export async function startNetworkManager(bus) {
  const child = await startMock(bus, "networkmanager", "org.freedesktop.NetworkManager");
  return { process: child, flap: (times) => runTool(python, ["-c", flapScript, String(times)], { env: bus.env }) };
}
