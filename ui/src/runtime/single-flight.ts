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
