import * as texts from "../generated/texts";
import { drawList, setVisible } from "../runtime/elements";
import type { Panel } from "../runtime/panel";
import { platformTexts } from "../runtime/platform";
import { providerConsentNeeded } from "../model/provider-consent";
import type { Provider, WorkbenchConfig } from "../model/records";

// The card "模型接入（自动发现）": the providers the workbench manager found, and whether the
// wider scan still needs the user's consent in this boot.

const SOURCE_BADGES: Record<string, () => string> = {
  shell: texts.provider_source_shell,
  "cc-switch": () => "cc-switch",
  "claude-settings": texts.provider_source_claude,
};

// Own entries only: a source named like an inherited member ("constructor") is its own badge.
export function sourceBadge(source: string): string {
  return Object.hasOwn(SOURCE_BADGES, source) ? SOURCE_BADGES[source]() : source;
}

// Badge texts in order; `ok` marks the one drawn in the ok colour.
export function providerBadges(provider: Provider): { text: string; ok: boolean }[] {
  const badges = [];
  if (provider.isDefault === true) badges.push({ text: texts.provider_default(), ok: true });
  const source = sourceBadge(provider.source ?? "");
  if (source) badges.push({ text: source, ok: false });
  return badges;
}

export function claudeMissing(config: WorkbenchConfig | null): boolean {
  return config !== null && "claudePath" in config && config.claudePath === null;
}

function element(doc: Document, tag: string, text: string, className?: string): HTMLElement {
  const created = doc.createElement(tag);
  created.textContent = text;
  if (className) created.className = className;
  return created;
}

// Every text of the record goes in as text, never as markup.
export function providerRow(doc: Document, provider: Provider): HTMLElement {
  const row = doc.createElement("div");
  row.className = "provider-row";
  row.append(element(doc, "b", provider.label ?? ""), " ");
  providerBadges(provider).forEach((badge, index) => {
    if (index > 0) row.append(" ");
    row.append(element(doc, "span", badge.text, badge.ok ? "badge ok" : "badge"));
  });
  // An empty host or key is left out, not drawn as an empty code box.
  const parts: (string | HTMLElement)[] = [];
  if (provider.host) parts.push(element(doc, "code", provider.host));
  parts.push(provider.model || texts.provider_default_model());
  if (provider.tokenPreview) parts.push(element(doc, "code", provider.tokenPreview));
  row.append(doc.createElement("br"), ...parts.flatMap((part, index) => (index > 0 ? [" · ", part] : [part])));
  return row;
}

// The list is redrawn with every renderAll; a selection in it survives the polls (drawList).
function renderProviderList(list: HTMLElement, providers: Provider[]): void {
  list.classList.toggle("muted", providers.length === 0);
  drawList(list, providers, (doc) =>
    providers.length === 0
      ? [element(doc, "div", texts.providers_none())]
      : providers.map((provider) => providerRow(doc, provider)),
  );
}

export function renderProviders(p: Panel): void {
  const config = p.vm.workbenchConfig;
  setVisible(p.el.providerAuth, platformTexts().providerConsent && providerConsentNeeded(config));
  setVisible(p.el.claudeMissing, claudeMissing(config));
  renderProviderList(p.el.providerList, config?.providers ?? []);
}
