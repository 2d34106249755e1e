// The one lane of the operations that change who is signed in or what the daemon holds. They run
// one at a time, in the order they were asked for; one asked while an equal one still waits joins
// it. A sign-out waits for nothing: it cancels every operation under way or waiting (a retry of
// ending old sessions excepted, which a sign-out only adds to), runs at once beside whatever still
// unwinds, and later operations wait for both. Each effect of an operation first asks `current()`.

export type OperationKind = "signIn" | "signOut" | "retry" | "cutOff" | "rebindForConnect" | "rebindForCode" | "handOver";

export interface Operation {
  readonly kind: OperationKind;
  current(): boolean;
}

interface Entry {
  op: Operation & { cancelled: boolean };
  started: boolean;
  // Its own run ended (it may still wait in the lane for one it ran beside).
  finished: boolean;
  result: Promise<unknown>;
}

interface Lane {
  // Settles once everything asked so far has finished.
  tail: Promise<void>;
  // Asked and not finished, in order.
  entries: Entry[];
}

// Equal requests that may share one run: their outcome does not depend on who asked.
const JOINABLE = new Set<OperationKind>(["retry", "rebindForCode", "handOver"]);

const lanes = new WeakMap<object, Lane>();

function laneOf(owner: object): Lane {
  let lane = lanes.get(owner);
  if (!lane) {
    lane = { tail: Promise.resolve(), entries: [] };
    lanes.set(owner, lane);
  }
  return lane;
}

function newEntry(kind: OperationKind): Entry {
  const op = { kind, cancelled: false, current: () => !op.cancelled };
  return { op, started: false, finished: false, result: Promise.resolve() };
}

function settleAfter(lane: Lane, entry: Entry, waitFor: Promise<unknown>): void {
  entry.result.then(
    () => (entry.finished = true),
    () => (entry.finished = true),
  );
  lane.entries.push(entry);
  lane.tail = Promise.all([waitFor, entry.result.catch(() => {})]).then(() => {
    lane.entries.splice(lane.entries.indexOf(entry), 1);
  });
}

// Runs `run` in its turn; an operation cancelled before its turn never runs and gives `skipped`.
export function inLane<T>(owner: object, kind: OperationKind, run: (op: Operation) => Promise<T>, skipped: T): Promise<T> {
  const lane = laneOf(owner);
  const waiting = JOINABLE.has(kind) && lane.entries.find((e) => e.op.kind === kind && !e.started && e.op.current());
  if (waiting) return waiting.result as Promise<T>;
  const entry = newEntry(kind);
  const before = lane.tail;
  entry.result = before.then(() => {
    entry.started = true;
    return entry.op.current() ? run(entry.op) : skipped;
  });
  settleAfter(lane, entry, before);
  return entry.result as Promise<T>;
}

// A sign-out: cancels the others, then joins one under way or starts at once.
export function signOutInLane<T>(owner: object, run: (op: Operation) => Promise<T>): Promise<T> {
  const lane = laneOf(owner);
  for (const e of lane.entries) if (e.op.kind !== "retry" && e.op.kind !== "signOut") e.op.cancelled = true;
  const running = lane.entries.find((e) => e.op.kind === "signOut" && !e.finished);
  if (running) return running.result as Promise<T>;
  const entry = newEntry("signOut");
  entry.started = true;
  entry.result = run(entry.op);
  settleAfter(lane, entry, lane.tail);
  return entry.result as Promise<T>;
}

// Whether nothing is under way or waiting.
export function laneIdle(owner: object): boolean {
  return laneOf(owner).entries.length === 0;
}
