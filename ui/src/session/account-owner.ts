import * as texts from "../generated/texts";
import { errorText, reportWarning } from "../runtime/bridge";
import type { Panel } from "../runtime/panel";
import type { AccountPhase, ViewModel } from "../runtime/state";
import { refreshDaemonStatus, refreshWorkbench } from "../polls/refresh";
import { sameAccount, type UnendedSession } from "../model/unended-session";
import { inLane, signOutInLane, type Operation } from "./account-lane";
import { bindDaemon, restartRunningDataPlane } from "./daemon-binding";
import { forgetDaemonSession, mintDaemonSessionPatiently, storeDaemonSession, type DaemonSession } from "./daemon-session";
import { accountSignIn, endEverySession, endPanelSession, forgetPanelSession, sessionToEnd, storedUser } from "./panel-session";
import { readUnendedSessions, storeUnendedSessions } from "./unended-store";
import { present } from "../model/present";

// Who is signed in, and the sessions sign-outs left alive: sign-in, sign-out and its retry run
// here, in the account's lane, and only here do they change. Each step that stores, binds,
// connects, toasts or draws first checks that its operation is still the current one.

export type AccountPanel = Panel;

// The first candidate that is not empty after trimming, trimmed.
export function firstPresent(...candidates: (string | null | undefined)[]): string | null {
  for (const candidate of candidates) {
    const trimmed = present(candidate?.trim());
    if (trimmed) return trimmed;
  }
  return null;
}

// The phase once no sign-in or sign-out runs.
function settledPhase(vm: ViewModel): AccountPhase {
  if (vm.signedInEmail !== null) return "signedIn";
  return vm.unendedSessions.length > 0 ? "signOutUnfinished" : "signedOut";
}

function showPhase(p: AccountPanel, phase: AccountPhase): void {
  p.vm.accountPhase = phase;
  p.changes.announce("accountCard");
}

function setUnended(p: AccountPanel, sessions: UnendedSession[]): void {
  p.vm.unendedSessions = sessions;
  storeUnendedSessions(sessions);
  if (p.vm.accountPhase !== "signingIn" && p.vm.accountPhase !== "signingOut") p.vm.accountPhase = settledPhase(p.vm);
  p.changes.announce("accountCard");
}

// One kept session per account: the newer replaces the older.
export function keepUnended(p: AccountPanel, session: UnendedSession): void {
  const others = p.vm.unendedSessions.filter((s) => !sameAccount(s, session.userId, session.email));
  setUnended(p, [...others, session]);
}

const withoutAccount = (sessions: UnendedSession[], userId: string | null, email: string | null) =>
  sessions.filter((s) => !sameAccount(s, userId, email));

// A cancelled operation ends the sessions it minted, which nothing will ever hold; those the
// backend does not end are kept like a sign-out's. Gives false, the operation's outcome.
export async function endMinted(p: AccountPanel, minted: UnendedSession[]): Promise<false> {
  for (const session of minted) {
    forgetPanelSession(session);
    const still = await endEverySession(session);
    if (still) keepUnended(p, still);
  }
  return false;
}

export function daemonSessionToEnd(session: DaemonSession, owner: UnendedSession | null): UnendedSession {
  return {
    userId: owner?.userId ?? null,
    email: owner?.email ?? null,
    accessToken: session.accessToken,
    refreshToken: session.refreshToken ?? "",
    exp: session.exp,
  };
}

// The account stored by an earlier run signs the panel in again (read without the network), and
// the sessions its sign-outs left alive are offered again.
export function restoreAccount(p: AccountPanel): void {
  const email = firstPresent(storedUser()?.email);
  p.vm.unendedSessions = readUnendedSessions();
  p.vm.signedInEmail = email;
  p.vm.accountPhase = settledPhase(p.vm);
  p.changes.announce("accountCard");
  if (email) p.changes.announce("account");
}

// Signed in as soon as the backend took the password and the daemon's own session was minted,
// before the binding: the card, a connect and a wake see the account from here on. A sign-in of
// the account that a sign-out left alive replaces that warning: its retry would end this sign-in.
function setSignedIn(p: AccountPanel, email: string): void {
  const user = storedUser();
  p.vm.signedInEmail = email;
  p.vm.unendedSessions = withoutAccount(p.vm.unendedSessions, user?.id ?? null, email);
  storeUnendedSessions(p.vm.unendedSessions);
  p.vm.accountPhase = "signedIn";
  p.changes.announce("accountCard");
  p.changes.announce("account");
}

// The session of another account that a sign-in replaced here: its sessions end as at a sign-out,
// and are kept with the warning when the backend does not end them.
async function endReplaced(p: AccountPanel, replaced: UnendedSession): Promise<void> {
  const still = await endEverySession(replaced);
  if (still) keepUnended(p, still);
}

async function mintQuietly(email: string, password: string): Promise<DaemonSession | null> {
  return mintDaemonSessionPatiently(email, password).catch((reason): null => {
    reportWarning(`daemon 专用会话铸建失败: ${errorText(reason)}`);
    return null;
  });
}

// Signs the panel in, gives the daemon its own session of the account and restarts a running
// data plane so that it takes effect, then runs `follow`. Once signed in, a later failure is still
// the outcome, but the account stays signed in. A sign-out meanwhile ends it: it then ends what it
// minted, stores, binds and reports nothing, and gives false.
export function signIn(p: AccountPanel, email: string, password: string, follow: () => Promise<void> = async () => {}): Promise<boolean> {
  return inLane(p, "signIn", (op) => runSignIn(p, op, email, password, follow), false);
}

async function runSignIn(p: AccountPanel, op: Operation, email: string, password: string, follow: () => Promise<void>): Promise<boolean> {
  // Signed in already (asked to sign in again from the QR area): the card keeps the account.
  if (p.vm.signedInEmail === null) showPhase(p, "signingIn");
  const minted: UnendedSession[] = [];
  const replaced = sessionToEnd();
  try {
    const signedInAs = await accountSignIn(email, password);
    const panelSession = sessionToEnd();
    if (panelSession) minted.push(panelSession);
    if (!op.current()) return endMinted(p, minted);
    if (replaced && replaced.userId !== panelSession?.userId) await endReplaced(p, replaced);
    const daemonSession = await mintQuietly(email, password);
    if (daemonSession) minted.push(daemonSessionToEnd(daemonSession, panelSession));
    if (!op.current()) return endMinted(p, minted);
    setSignedIn(p, firstPresent(signedInAs, storedUser()?.email, email) ?? email);
    // From here on they are the account's sessions: a sign-out ends them.
    minted.length = 0;
    if (daemonSession) storeDaemonSession(daemonSession);
    await bindDaemon(p, op.current);
    if (!op.current()) return false;
    await restartRunningDataPlane(p);
    if (!op.current()) return false;
    await Promise.all([refreshDaemonStatus(p), refreshWorkbench(p)]);
    if (!op.current()) return false;
    await follow();
    return op.current();
  } catch (reason) {
    if (!op.current()) return endMinted(p, minted);
    if (p.vm.accountPhase === "signingIn") showPhase(p, settledPhase(p.vm));
    throw reason;
  }
}

// Signed out here in any case. When the backend did not end the account's sessions, the user is
// told that they (the daemon's too) still live, and the card offers to try again.
export function signOut(p: AccountPanel): Promise<void> {
  return signOutInLane(p, () => runSignOut(p));
}

async function runSignOut(p: AccountPanel): Promise<void> {
  if (p.vm.signedInEmail !== null) showPhase(p, "signingOut");
  forgetDaemonSession();
  const unended = await endPanelSession();
  p.vm.signedInEmail = null;
  p.vm.accountPhase = "signedOut";
  if (unended) keepUnended(p, unended);
  else setUnended(p, p.vm.unendedSessions);
  p.changes.announce("account");
  p.showToast(unended ? texts.signed_out_sessions_live() : texts.signed_out());
  await refreshDaemonStatus(p);
}

// Tries again to end the kept sessions, never those of the account signed in now (a sign-in of
// that account dropped them already).
export function retryEndingSessions(p: AccountPanel): Promise<void> {
  return inLane(p, "retry", () => runRetry(p), undefined);
}

async function runRetry(p: AccountPanel): Promise<void> {
  const user = p.vm.signedInEmail === null ? null : storedUser();
  const tried = user ? withoutAccount(p.vm.unendedSessions, user.id, p.vm.signedInEmail) : p.vm.unendedSessions;
  if (tried.length === 0) return;
  const outcomes = new Map<UnendedSession, UnendedSession | null>();
  for (const session of tried) outcomes.set(session, await endEverySession(session));
  // Kept meanwhile by a sign-out, or dropped by a sign-in: those stay as they are.
  const kept = p.vm.unendedSessions.flatMap((s) => (outcomes.has(s) ? (outcomes.get(s) ?? []) : [s]));
  setUnended(p, kept);
  p.showToast([...outcomes.values()].some((still) => still) ? texts.sessions_still_live() : texts.sessions_ended());
}
