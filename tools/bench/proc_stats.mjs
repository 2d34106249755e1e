// What the kernel counts for a process tree: CPU time (including the children it
// has reaped) and proportional memory. Linux /proc only.
import { execFileSync } from "node:child_process";
import fs from "node:fs";

import { processTree } from "../../tests/e2e/harness.mjs";

const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim());

export function command(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
}

// utime + stime of the process itself and cutime + cstime of the children it reaped, in seconds.
function cpuOf(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const own = Number(fields[11]) + Number(fields[12]);
    const reaped = Number(fields[13]) + Number(fields[14]);
    return { own: own / ticksPerSecond, reaped: reaped / ticksPerSecond };
  } catch {
    return { own: 0, reaped: 0 };
  }
}

// CPU seconds of the tree below `pid` so far, in total and by program name
// ("reaped" is what ended children cost: the manager's Node.js runs among them).
export function treeCpu(pid) {
  const byName = {};
  let total = 0;
  for (const p of processTree(pid)) {
    const { own, reaped } = cpuOf(p);
    const name = command(p);
    byName[name] = (byName[name] ?? 0) + own;
    byName.reaped = (byName.reaped ?? 0) + reaped;
    total += own + reaped;
  }
  return { total, byName };
}

// The share of one core that the tree used between two treeCpu() readings.
export function cpuShare(before, after, seconds) {
  const share = (a, b) => ((b - a) / seconds) * 100;
  const parts = {};
  for (const name of Object.keys(after.byName)) parts[name] = share(before.byName[name] ?? 0, after.byName[name]);
  return { percent: share(before.total, after.total), parts };
}

// Memory of the process and everything below it, in MiB: the proportional set size
// (shared pages split among all their users, other programs on the machine included)
// and the private part alone (unique set size), which other programs do not sway.
export function treeMemory(pid) {
  const kib = { pss: 0, uss: 0 };
  for (const p of processTree(pid)) {
    try {
      const rollup = fs.readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
      const field = (name) => Number(rollup.match(new RegExp(`^${name}:\\s+(\\d+) kB`, "m"))[1]);
      kib.pss += field("Pss");
      kib.uss += field("Private_Clean") + field("Private_Dirty");
    } catch {
      // ended meanwhile
    }
  }
  return { pssMiB: kib.pss / 1024, ussMiB: kib.uss / 1024 };
}

// Anonymous memory of one process in MiB, resident or swapped (the heaps, the script
// heap); 0 once it has ended. Not the private set size: the kernel drops clean file
// pages (code) under memory pressure and faults them back in, which sways that by tens of MiB.
export function anonymousMiB(pid) {
  try {
    const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const field = (name) => Number(rollup.match(new RegExp(`^${name}:\\s+(\\d+) kB`, "m"))[1]);
    return (field("Anonymous") + field("Swap")) / 1024;
  } catch {
    return 0;
  }
}

// The main window's web process: the largest WebKitWebProcess below the app
// (a console window, were one open, would have its own).
export function webProcess(appPid) {
  const web = processTree(appPid).filter((pid) => command(pid).startsWith("WebKitWebProces"));
  return web.sort((a, b) => anonymousMiB(b) - anonymousMiB(a))[0];
}

// Only the program and its WebKit processes: no short-lived child (Node.js) running.
export function settledTree(pid) {
  return processTree(pid).every((p) => p === pid || command(p).startsWith("WebKit"));
}
