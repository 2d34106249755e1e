import type { WorkbenchConfig } from "./records";

// Whether the wider provider scan still needs the system's consent: it was never given, or was
// given in an earlier boot.
export function providerConsentNeeded(config: WorkbenchConfig | null): boolean {
  if (!config) return false;
  if (config.providerScanConsent === false) return true;
  return Boolean(config.bootUUID) && config.providerConsentBoot !== config.bootUUID;
}
