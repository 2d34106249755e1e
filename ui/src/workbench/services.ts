import * as texts from "../generated/texts";
import { errorText, invoke } from "../runtime/bridge";
import { withBusyButton } from "../runtime/busy-button";
import type { Panel } from "../runtime/panel";
import type { Candidate, Service } from "../model/records";
import { candidateText, mountableCandidates, mountedServiceText, mountedToast } from "./service-rows";

// The card "服务挂载": what the daemon has mounted, what it found, mount and unmount.
// Both lists are rebuilt from each refresh's own replies; nothing of them stays in the state.

interface RowAction {
  label: string;
  className: string;
  run: (button: HTMLButtonElement) => void;
}

function line(doc: Document, text: string, className: string): HTMLElement {
  const element = doc.createElement("div");
  element.className = className;
  element.textContent = text;
  return element;
}

function row(doc: Document, text: string, action?: RowAction): HTMLElement {
  const element = doc.createElement("div");
  element.className = "svc-row";
  const label = doc.createElement("span");
  label.textContent = text;
  element.append(label);
  if (action) {
    const button = doc.createElement("button");
    button.className = action.className;
    button.textContent = action.label;
    button.addEventListener("click", () => action.run(button));
    element.append(button);
  }
  return element;
}

function objects<T>(list: unknown[]): T[] {
  return list.filter((entry): entry is T => typeof entry === "object" && entry !== null);
}

function renderMounted(p: Panel, services: Service[]): void {
  const doc = p.el.svcMounted.ownerDocument;
  if (services.length === 0) {
    p.el.svcMounted.replaceChildren(line(doc, texts.services_none_mounted(), "muted"));
    return;
  }
  p.el.svcMounted.replaceChildren(
    ...services.map((service) =>
      service.builtin === true
        ? row(doc, mountedServiceText(service))
        : row(doc, mountedServiceText(service), {
            label: texts.unmount(),
            className: "link",
            run: (button) => void unmountService(p, service.localPort, button),
          }),
    ),
  );
}

function renderCandidates(p: Panel, candidates: Candidate[]): void {
  const doc = p.el.svcCandidates.ownerDocument;
  const shown = mountableCandidates(candidates);
  if (shown.length === 0) {
    p.el.svcCandidates.replaceChildren(line(doc, texts.services_none_found(), "muted"));
    return;
  }
  p.el.svcCandidates.replaceChildren(
    ...shown.map((candidate) =>
      row(doc, candidateText(candidate), {
        label: texts.mount(),
        className: "btn",
        run: (button) => void mountService(p, candidate, button),
      }),
    ),
  );
}

function listOf(reply: unknown, member: string): unknown[] {
  const list = (reply as Record<string, unknown> | null)?.[member];
  if (!Array.isArray(list)) throw texts.reply_lacks_list({ member });
  return list;
}

function valueOf<T>(outcome: PromiseSettledResult<T>): T {
  if (outcome.status === "rejected") throw outcome.reason;
  return outcome.value;
}

// Waits for both calls even when one fails early, so a refresh never outlives its promise.
export async function refreshServices(p: Panel): Promise<void> {
  const [listed, discovered] = await Promise.allSettled([invoke("daemon_services"), invoke("daemon_services_discover")]);
  let services: Service[];
  let candidates: Candidate[];
  try {
    services = objects<Service>(listOf(valueOf(listed), "services"));
    candidates = objects<Candidate>(listOf(valueOf(discovered), "candidates"));
  } catch (reason) {
    // The candidates stay as they were: a failed listing says nothing new about them.
    const doc = p.el.svcMounted.ownerDocument;
    p.el.svcMounted.replaceChildren(line(doc, texts.services_list_failed({ error: errorText(reason) }), "muted"));
    return;
  }
  renderMounted(p, services);
  renderCandidates(p, candidates);
}

// The clicked button stays disabled until the lists are redrawn, so a double click mounts once.
export async function mountService(p: Panel, candidate: Candidate, button?: HTMLButtonElement): Promise<void> {
  await withBusyButton(button, async () => {
    try {
      await invoke("daemon_service_mount", { name: candidate.name, localPort: candidate.localPort, externalPort: null });
      p.showToast(mountedToast(candidate));
    } catch (reason) {
      p.showToast(texts.mount_failed({ error: errorText(reason) }));
    }
    await refreshServices(p);
  });
}

export async function unmountService(p: Panel, localPort: number | undefined, button?: HTMLButtonElement): Promise<void> {
  await withBusyButton(button, async () => {
    try {
      await invoke("daemon_service_unmount", { localPort });
      p.showToast(texts.unmounted());
    } catch (reason) {
      p.showToast(texts.unmount_failed({ error: errorText(reason) }));
    }
    await refreshServices(p);
  });
}
