// What a write to the view-model changed. Whoever writes announces the change; what must follow
// it (drawing, then effects) is wired in one place at start-up, so writers know none of their readers.
// "account": who is signed in changed; "accountCard": where the account stands (signing in or out)
// or the sessions a sign-out left alive;
// "pairing": the login code's ticket or what the QR area tells instead; "phoneJoined": a phone
// redeemed the login code on screen; "appSettings": the settings the panel keeps a copy of.
export type Change =
  | "daemon"
  | "workbench"
  | "status"
  | "connectionInfo"
  | "firstPassword"
  | "page"
  | "fda"
  | "doctor"
  | "services"
  | "account"
  | "accountCard"
  | "pairing"
  | "phoneJoined"
  | "phones"
  | "appSettings";

export type ChangeListener = (change: Change) => void;

export interface Changes {
  announce(change: Change): void;
  subscribe(listener: ChangeListener): void;
}

export function createChanges(): Changes {
  const listeners: ChangeListener[] = [];
  return {
    announce: (change) => listeners.forEach((listener) => listener(change)),
    subscribe: (listener) => void listeners.push(listener),
  };
}
