// Counts the times the user asked the phone's link to end (a disconnect, a sign-out, cutting off
// the phones, a restart for a new binding). It goes to the tray with each push, which tells a drop
// the user asked for from one that just happened; nothing draws it, so the view-model holds none
// of it. Keyed by the panel, whatever view of it a caller holds.
const asked = new WeakMap<object, number>();

export function noteLinkEndAsked(p: object): void {
  asked.set(p, linkEndsAsked(p) + 1);
}

export function linkEndsAsked(p: object): number {
  return asked.get(p) ?? 0;
}
