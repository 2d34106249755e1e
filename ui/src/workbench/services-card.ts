import * as texts from "../generated/texts";
import type { Candidate, Service } from "../model/records";
import { drawList } from "../runtime/elements";
import type { Panel } from "../runtime/panel";
import { candidateText, mountableCandidates, mountedServiceText } from "./service-rows";
import { mountService, unmountService } from "./services";

// Draws the services card from the view-model. A list is rebuilt only when what it shows changed,
// so the polls leave its rows (and a button under way) alone.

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

function mountedRows(p: Panel, doc: Document, mounted: Service[] | { error: string }): HTMLElement[] {
  if (!Array.isArray(mounted)) return [line(doc, texts.services_list_failed({ error: mounted.error }), "muted")];
  if (mounted.length === 0) return [line(doc, texts.services_none_mounted(), "muted")];
  return mounted.map((service) =>
      service.builtin === true
        ? row(doc, mountedServiceText(service))
        : row(doc, mountedServiceText(service), {
            label: texts.unmount(),
            className: "link",
            run: (button) => void unmountService(p, service.localPort, button),
          }),
  );
}

function candidateRows(p: Panel, doc: Document, shown: Candidate[]): HTMLElement[] {
  if (shown.length === 0) return [line(doc, texts.services_none_found(), "muted")];
  return shown.map((candidate) =>
    row(doc, candidateText(candidate), {
      label: texts.mount(),
      className: "btn",
      run: (button) => void mountService(p, candidate, button),
    }),
  );
}

// Nothing before the first refresh; the candidates only once a listing answered.
export function renderServices(p: Panel): void {
  const card = p.vm.services;
  if (!card) return;
  drawList(p.el.svcMounted, card.mounted, (doc) => mountedRows(p, doc, card.mounted));
  if (!card.candidates) return;
  const shown = mountableCandidates(card.candidates);
  drawList(p.el.svcCandidates, shown, (doc) => candidateRows(p, doc, shown));
}
