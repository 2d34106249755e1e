// Replies of the native commands as the panel reads them, and the one reader they all pass
// (`readReply`, called by the bridge). They come through the native side unchanged from the daemon
// and the workbench manager, so any member may be missing or of another type: the reader keeps
// only the members of the declared types, and every member may be missing.
import type { CommandName } from "../generated/command-names";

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

export interface ServicesReply {
  services?: Service[];
}

export interface CandidatesReply {
  candidates?: Candidate[];
}

export interface DiagnosticsReply {
  path?: string;
}

// What a reply is read as: a leaf type (" or null" where null means something), a list of one
// shape, or a record of members. `ShapeOf` ties each shape to its interface at compile time.
type Leaf = "text" | "number" | "boolean";
type Shape = Leaf | `${Leaf} or null` | [Shape] | { [member: string]: Shape };

type LeafOf<Name extends Leaf, T> = null extends T ? `${Name} or null` : Name;
type ShapeOf<T, Value = NonNullable<T>> = [Value] extends [string]
  ? LeafOf<"text", T>
  : [Value] extends [number]
    ? LeafOf<"number", T>
    : [Value] extends [boolean]
      ? LeafOf<"boolean", T>
      : [Value] extends [Array<infer Element>]
        ? [ShapeOf<Element>]
        : { [Member in keyof Value]-?: ShapeOf<Value[Member]> };

const daemonStatus: ShapeOf<DaemonStatus> = {
  version: "text",
  network: { deviceId: "text", uid: "text", authBound: "boolean" },
  transport: {
    running: "boolean",
    peerState: "text",
    pairType: "text",
    relayAddr: "text",
    rttMs: "number or null",
    tunnel: { url: "text" },
  },
  traffic: { rxBytes: "number", txBytes: "number" },
  runtime: { uptimeSec: "number", startCount: "number" },
  ports: {
    onContract: "boolean",
    control: "number",
    discovery: "number",
    contract: { control: "number" },
    contractFree: { control: "boolean" },
  },
  auth: { hasToken: "boolean", expired: "boolean", lastError: "text" },
  discoveryPort: "number",
};

const workbenchStatus: ShapeOf<WorkbenchStatus> = {
  running: "boolean",
  healthy: "boolean",
  needsSetup: "boolean",
  component: { received: "number", total: "number", at: "number" },
};

const workbenchConfig: ShapeOf<WorkbenchConfig> = {
  ui: { port: "number", autoLoginToken: "text", adminUser: "text", adminPassword: "text" },
  providers: [{ label: "text", source: "text", isDefault: "boolean", host: "text", model: "text", tokenPreview: "text" }],
  claudePath: "text or null",
  providerScanConsent: "boolean",
  bootUUID: "text",
  providerConsentBoot: "text",
  providerConsentAskedBoot: "text",
  telemetryOptIn: "boolean",
};

const service: ShapeOf<Service> = {
  name: "text",
  url: "text",
  builtin: "boolean",
  localPort: "number",
  externalPort: "number",
  running: "boolean",
};

const candidate: ShapeOf<Candidate> = { name: "text", localPort: "number", kind: "text" };

const appSettings: ShapeOf<AppSettings> = {
  autostart: "boolean",
  trayVisible: "boolean",
  autoOpenConsole: "boolean",
  desktopNotices: "boolean",
  trayShowsState: "boolean",
};

// The replies read as records, by command; the others are used for their outcome alone.
const replies: Partial<Record<CommandName, Shape>> = {
  daemon_status: daemonStatus,
  daemon_connect: { error: "text", hint: "text", already: "boolean" } satisfies ShapeOf<ConnectReply>,
  daemon_doctor: {
    transport: { running: "boolean" },
    turn: [{ name: "text", host: "text", latencyMs: "number or null" }],
  } satisfies ShapeOf<DoctorReport>,
  daemon_services: { services: [service] } satisfies ShapeOf<ServicesReply>,
  daemon_services_discover: { candidates: [candidate] } satisfies ShapeOf<CandidatesReply>,
  console_status: workbenchStatus,
  console_config: workbenchConfig,
  console_start: { adminPassword: "text" } satisfies ShapeOf<ConsoleStartReply>,
  console_scan: { granted: "boolean" } satisfies ShapeOf<ScanReply>,
  probe_full_disk_access: { fda: "text", detail: "text" } satisfies ShapeOf<FdaProbeReply>,
  app_settings_get: appSettings,
  app_settings_set: appSettings,
  app_export_diagnostics: { path: "text" } satisfies ShapeOf<DiagnosticsReply>,
};

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// The value as the shape reads it, or undefined when it does not fit. A number where text is
// expected reads as its decimal text (a version or a name the daemon wrote as a number).
function conform(value: unknown, shape: Shape): unknown {
  if (Array.isArray(shape)) {
    return Array.isArray(value) ? value.map((entry) => conform(entry, shape[0])).filter((entry) => entry !== undefined) : undefined;
  }
  if (typeof shape === "object") {
    if (!isRecord(value)) return undefined;
    const record: Record<string, unknown> = {};
    for (const [member, memberShape] of Object.entries(shape)) {
      const read = Object.hasOwn(value, member) ? conform(value[member], memberShape) : undefined;
      if (read !== undefined) record[member] = read;
    }
    return record;
  }
  const [leaf, orNull] = shape.split(" or ");
  if (value === null) return orNull ? null : undefined;
  if (leaf === "text") return typeof value === "string" ? value : typeof value === "number" ? String(value) : undefined;
  return typeof value === leaf ? value : undefined;
}

// A command's reply as its record (null when the reply is no record at all); the replies of
// commands without a record pass as they came.
export function readReply(command: string, reply: unknown): unknown {
  const shape = Object.hasOwn(replies, command) ? replies[command as CommandName] : undefined;
  if (!shape) return reply;
  return conform(reply, shape) ?? null;
}
