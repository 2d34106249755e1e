// Timing short calls inside a WebKit page, whose performance.now() ticks in whole
// milliseconds: each call starts on a tick, and after it the loop counts how long
// the rest of the tick lasts, in spins of the same loop calibrated against whole ticks.
// `timedCallsScript(call, async)` is a WebDriver async script: arguments[0] is the
// number of calls; it answers with the mean of that many calls back to back (whole
// run over count) and with each call's own duration from a second, tick-aligned run,
// in milliseconds.
export const timedCallsScript = (call, isAsync) => `
  const count = arguments[0];
  const done = arguments[arguments.length - 1];
  const call = ${call};
  const now = () => performance.now();
  const nextTick = () => { const t = now(); let spins = 0; while (now() === t) spins++; return spins; };
  const calibrate = () => {
    const rounds = [];
    for (let i = 0; i < 21; i++) { nextTick(); rounds.push(nextTick()); }
    return rounds.sort((a, b) => a - b)[10];
  };
  (async () => {
    for (let i = 0; i < 50; i++) ${isAsync ? "await call()" : "call()"};  // warm-up
    const first = now();
    for (let i = 0; i < count; i++) ${isAsync ? "await call()" : "call()"};
    const mean = (now() - first) / count;
    const spinsPerMs = calibrate();
    const times = [];
    for (let i = 0; i < count; i++) {
      nextTick();
      const started = now();
      ${isAsync ? "await call()" : "call()"};
      const ended = now();
      const rest = nextTick() / spinsPerMs;
      times.push(Math.max(0, ended + 1 - started - rest));
    }
    return { mean, times };
  })().then(done, (error) => done(String(error)));`;

// The script's answer as the mean and the 99th percentile of single calls.
export function stats(answer) {
  if (!Array.isArray(answer?.times)) throw new Error(`the timed calls failed: ${JSON.stringify(answer)}`);
  const sorted = [...answer.times].sort((a, b) => a - b);
  return { mean: answer.mean, p99: sorted[Math.ceil(sorted.length * 0.99) - 1] };
}
