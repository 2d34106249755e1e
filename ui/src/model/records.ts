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
  telemetryOptIn?: boolean;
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
}
