import * as texts from "../generated/texts";
import type { Candidate, Service } from "../model/records";

// Texts of the services card. Names come from the daemon; a name that is only "host:port"
// of the service's own port reads better as a generic web service.

export function serviceDisplayName(name: string, port: number | undefined): string {
  return Number.isInteger(port) && name.endsWith(`:${port}`) ? texts.service_web({ port: String(port) }) : name;
}

export function mountedServiceText(service: Service): string {
  if (service.builtin === true) return texts.service_builtin({ name: texts.workbench(), url: service.url ?? "" });
  const name = service.name ?? "";
  const target = service.url ? service.url : `:${service.externalPort ?? ""}`;
  const row = { name: serviceDisplayName(name, service.localPort), port: service.localPort ?? "", target };
  return service.running === true ? `${row.name} · 127.0.0.1:${row.port} → ${target}` : texts.service_pending(row);
}

export function candidateText(candidate: Candidate): string {
  return serviceDisplayName(candidate.name ?? "", candidate.localPort);
}

// Only web services can be opened in the phone's browser.
export function mountableCandidates(candidates: Candidate[]): Candidate[] {
  return candidates.filter((candidate) => !candidate.kind || candidate.kind === "website");
}

export function mountedToast(candidate: Candidate): string {
  return texts.service_mounted({ service: candidateText(candidate), port: candidate.localPort ?? "" });
}
