import type { DaemonStatus, DoctorReport, WorkbenchConfig, WorkbenchStatus } from "../model/records";

export type FdaState = "ok" | "denied" | "unknown";
export type TabName = "home" | "details" | "settings";

// The view-model: everything the panel draws comes from here. It lives as long as the page.
export interface ViewModel {
  daemonReachable: boolean;
  daemonStatus: DaemonStatus | null;
  workbenchStatus: WorkbenchStatus | null;
  workbenchConfig: WorkbenchConfig | null;
  workbenchError: string | null;
  busy: boolean;
  connectStartedAt: number | null;
  autoOpenConsole: boolean;
  firstAdminPassword: string | null;
  adminPasswordShown: boolean;
  autoWorkbenchStarting: boolean;
  autoWorkbenchStartTried: boolean;
  activeTab: TabName;
  fdaState: FdaState;
  lastFdaReminderAt: number | null;
  // The e-mail of the signed-in account; the panel counts as signed in exactly when it is set.
  signedInEmail: string | null;
  doctorReport: DoctorReport | null;
  doctorAutoRan: boolean;
}

export function initialState(): ViewModel {
  return {
    daemonReachable: false,
    daemonStatus: null,
    workbenchStatus: null,
    workbenchConfig: null,
    workbenchError: null,
    busy: false,
    connectStartedAt: null,
    autoOpenConsole: true,
    firstAdminPassword: null,
    adminPasswordShown: false,
    autoWorkbenchStarting: false,
    autoWorkbenchStartTried: false,
    activeTab: "home",
    fdaState: "unknown",
    lastFdaReminderAt: null,
    signedInEmail: null,
    doctorReport: null,
    doctorAutoRan: false,
  };
}
