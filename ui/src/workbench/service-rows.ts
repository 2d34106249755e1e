import type { Candidate, Service } from "../model/records";

// Texts of the services card. Names come from the daemon; a name that is only "host:port"
// of the service's own port reads better as a generic web service.

export function serviceDisplayName(name: string, port: number | undefined): string {
  return Number.isInteger(port) && name.endsWith(`:${port}`) ? `网页服务 · ${port}` : name;
}

// The daemon's replies are not checked member by member: a name may come as anything.
function nameOf(record: { name?: unknown }): string {
  return typeof record.name === "string" ? record.name : String(record.name ?? "");
}

export function mountedServiceText(service: Service): string {
  const name = nameOf(service);
  if (service.builtin === true) return `${name} · ${service.url ?? ""}（内建）`;
  const target = service.url ? service.url : `:${service.externalPort ?? ""}`;
  const pending = service.running === true ? "" : "（待生效）";
  return `${serviceDisplayName(name, service.localPort)} · 127.0.0.1:${service.localPort ?? ""} → ${target}${pending}`;
}

export function candidateText(candidate: Candidate): string {
  return serviceDisplayName(nameOf(candidate), candidate.localPort);
}

// Only web services can be opened in the phone's browser.
export function mountableCandidates(candidates: Candidate[]): Candidate[] {
  return candidates.filter((candidate) => !candidate.kind || candidate.kind === "website");
}

export function mountedToast(candidate: Candidate): string {
  return `已挂载 ${candidateText(candidate)}，手机可访问 :${candidate.localPort ?? ""}`;
}
