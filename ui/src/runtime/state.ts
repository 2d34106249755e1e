import type { FdaState } from "../model/fda";
import { initialPairingState, type PairingState } from "../model/pairing";
import { initialPhonesCard, type PhonesCard } from "../model/phones";
import type { Candidate, DaemonStatus, DoctorReport, Service, WorkbenchConfig, WorkbenchStatus } from "../model/records";
import type { UnendedSession } from "../model/unended-session";

// What the daemon has mounted (or why the last listing failed), and what it found at the last
// listing that answered (none before the first).
export interface ServicesCard {
  mounted: Service[] | { error: string };
  candidates: Candidate[] | null;
}

export type TabName = "home" | "details" | "settings";

// Where the account stands; the account card is drawn from it. "signOutUnfinished": signed out
// here while sessions the sign-out could not end at the backend still live.
export type AccountPhase = "signedOut" | "signingIn" | "signedIn" | "signingOut" | "signOutUnfinished";

// The view-model: everything the panel draws comes from here. It lives as long as the page.
export interface ViewModel {
  daemonReachable: boolean;
  daemonStatus: DaemonStatus | null;
  workbenchStatus: WorkbenchStatus | null;
  workbenchConfig: WorkbenchConfig | null;
  workbenchError: string | null;
  busy: boolean;
  // What the connect button says while busy; none keeps the text it had.
  busyText: string | null;
  connectStartedAt: number | null;
  autoOpenConsole: boolean;
  // The panel's copies of the settings of the same names, which go to the tray with each push.
  desktopNotices: boolean;
  trayShowsState: boolean;
  firstAdminPassword: string | null;
  adminPasswordShown: boolean;
  autoWorkbenchStarting: boolean;
  // A connect's workbench start is in flight: the automatic start waits for it.
  connectStartPending: boolean;
  // The telemetry choice being sent: the switch shows it, not the config, until the call ends.
  telemetryPending: boolean | null;
  activeTab: TabName;
  fdaState: FdaState;
  // Whether a probe of Full Disk Access answered yet, and what its last one added to the state.
  fdaProbed: boolean;
  fdaDetail: string | undefined;
  lastFdaReminderAt: number | null;
  // The e-mail of the signed-in account; the panel counts as signed in exactly when it is set.
  signedInEmail: string | null;
  accountPhase: AccountPhase;
  // The daemon was last bound with an access token alone, which lapses within the hour: the QR
  // area asks for a sign-in instead of showing the code.
  daemonBindingLapses: boolean;
  // The sessions of sign-outs whose accounts the backend did not end, one per account.
  unendedSessions: UnendedSession[];
  doctorReport: DoctorReport | null;
  doctorAutoRan: boolean;
  // The services card as the last refresh left it; none before the first.
  services: ServicesCard | null;
  // The settings card of the account's phones.
  phones: PhonesCard;
  // The login code and the phones it lets in.
  pairing: PairingState;
}

export function initialState(): ViewModel {
  return {
    daemonReachable: false,
    daemonStatus: null,
    workbenchStatus: null,
    workbenchConfig: null,
    workbenchError: null,
    busy: false,
    busyText: null,
    connectStartedAt: null,
    autoOpenConsole: true,
    desktopNotices: true,
    trayShowsState: false,
    firstAdminPassword: null,
    adminPasswordShown: false,
    autoWorkbenchStarting: false,
    connectStartPending: false,
    telemetryPending: null,
    activeTab: "home",
    fdaState: "unknown",
    fdaProbed: false,
    fdaDetail: undefined,
    lastFdaReminderAt: null,
    signedInEmail: null,
    accountPhase: "signedOut",
    daemonBindingLapses: false,
    unendedSessions: [],
    doctorReport: null,
    doctorAutoRan: false,
    services: null,
    phones: initialPhonesCard(),
    pairing: initialPairingState(),
  };
}
