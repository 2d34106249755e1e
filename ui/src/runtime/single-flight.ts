// Wraps a run so that, per owner, callers that come while one is in flight share it instead of
// starting another; the arguments of the caller that started it apply.
export function singleFlight<Owner extends object, Args extends unknown[]>(
  run: (owner: Owner, ...args: Args) => Promise<void>,
): (owner: Owner, ...args: Args) => Promise<void> {
  const inFlight = new WeakMap<Owner, Promise<void>>();
  return (owner, ...args) => {
    let flight = inFlight.get(owner);
    if (!flight) {
      flight = run(owner, ...args).finally(() => inFlight.delete(owner));
      inFlight.set(owner, flight);
    }
    return flight;
  };
}

// The same, for runs that carry a wish: a caller that joins merges its wish into the one in
// flight, which the run reads (`wish()`) at each point where it decides, so no wish is lost.
export function joiningFlight<Owner extends object, Wish>(
  run: (owner: Owner, wish: () => Wish) => Promise<void>,
  merge: (held: Wish, joining: Wish) => Wish,
): (owner: Owner, wish: Wish) => Promise<void> {
  const inFlight = new WeakMap<Owner, { wish: Wish; flight: Promise<void> }>();
  return (owner, wish) => {
    const held = inFlight.get(owner);
    if (held) {
      held.wish = merge(held.wish, wish);
      return held.flight;
    }
    const entry = { wish, flight: Promise.resolve() };
    inFlight.set(owner, entry);
    entry.flight = run(owner, () => entry.wish).finally(() => inFlight.delete(owner));
    return entry.flight;
  };
}
