import type { Panel } from "../runtime/panel";

// Connects and disconnects take turns; a connect's later steps go on only while it holds the
// latest turn, and `connect` tells whether that turn is a connect's. None taken yet: turn 0.
export interface DataPlaneTurns {
  turn: number;
  connect: boolean;
}

const turns = new WeakMap<Panel, DataPlaneTurns>();

export function turnsOf(p: Panel): DataPlaneTurns {
  let held = turns.get(p);
  if (!held) {
    held = { turn: 0, connect: false };
    turns.set(p, held);
  }
  return held;
}
