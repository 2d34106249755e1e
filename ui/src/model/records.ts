// Replies of the native commands as the panel reads them. Every member may be missing:
// they pass through the native side unchanged from the daemon and the workbench manager.

export interface DaemonStatus {
  version?: string;
  network?: { deviceId?: string; uid?: string; authBound?: boolean };
  transport?: {
    running?: boolean;
    peerState?: string;
    pairType?: string;
    relayAddr?: string;
    rttMs?: number | null;
    tunnel?: { url?: string };
  };
  traffic?: { rxBytes?: number; txBytes?: number };
  runtime?: { uptimeSec?: number; startCount?: number };
  ports?: {
    onContract?: boolean;
    control?: number;
    discovery?: number;
    contract?: { control?: number };
    contractFree?: { control?: boolean };
  };
  auth?: { hasToken?: boolean; expired?: boolean; lastError?: string };
  discoveryPort?: number;
}

export interface ComponentProgress {
  received?: number;
  total?: number;
  at?: number;
}

export interface WorkbenchStatus {
  running?: boolean;
  healthy?: boolean;
  needsSetup?: boolean;
  component?: ComponentProgress;
}

export interface WorkbenchConfig {
  ui?: { port?: number; autoLoginToken?: string; adminUser?: string; adminPassword?: string };
  providers?: Provider[];
  claudePath?: string | null;
  providerScanConsent?: boolean;
  bootUUID?: string;
  providerConsentBoot?: string;
  providerConsentAskedBoot?: string;
  telemetryOptIn?: boolean;
}

// A model provider the workbench manager detected.
export interface Provider {
  label?: string;
  source?: string;
  isDefault?: boolean;
  host?: string;
  model?: string;
  tokenPreview?: string;
}

export interface ConnectReply {
  error?: string;
  hint?: string;
  already?: boolean;
}

export interface ConsoleStartReply {
  adminPassword?: string;
}

export interface FdaProbeReply {
  fda?: string;
  detail?: string;
}

export interface AppSettings {
  autostart?: boolean;
  trayVisible?: boolean;
  autoOpenConsole?: boolean;
  desktopNotices?: boolean;
  trayShowsState?: boolean;
}

// A local web service mounted into the data plane (reply of daemon_services).
export interface Service {
  name?: string;
  url?: string;
  builtin?: boolean;
  localPort?: number;
  externalPort?: number;
  running?: boolean;
}

// A local service the daemon found (reply of daemon_services_discover); no kind means a website.
export interface Candidate {
  name?: string;
  localPort?: number;
  kind?: string;
}

export interface DoctorReport {
  transport?: { running?: boolean };
  turn?: { name?: string; host?: string; latencyMs?: number | null }[];
}

export interface ScanReply {
  granted?: boolean;
}
