import * as texts from "../generated/texts";

// The platform the panel runs on, as the shell tells it (`window.roamdeskPlatform`, set by the
// shell's page script before the panel's own scripts run), and the texts that name the platform
// or a place of its desktop: one table per platform, side by side, in the app's language. A
// shell that says nothing is the macOS one.

declare global {
  interface Window {
    roamdeskPlatform?: string;
  }
}

export interface PlatformTexts {
  // The About card: "{appName} {version}".
  appName: string;
  // The computer's side of the 链路 row.
  computer: string;
  // The tray switch, its two toasts and the way back when the dot is off.
  trayVisibleLabel: string;
  trayShown: string;
  trayHidden: string;
  trayWayBack: string;
  // The system asks before the wider provider scan (once per boot): its block, button and toasts.
  providerConsent: boolean;
  // Full Disk Access (fda) exists: its settings card, warm-up line and reminder.
  fda: boolean;
}

const PLATFORM_TEXTS = {
  macos: () => ({
    appName: "Roamdesk macOS",
    computer: "Mac",
    trayVisibleLabel: texts.mac_tray_visible_label(),
    trayShown: texts.mac_tray_shown(),
    trayHidden: texts.mac_tray_hidden(),
    trayWayBack: texts.mac_tray_way_back(),
    providerConsent: true,
    fda: true,
  }),
  linux: () => ({
    appName: "Roamdesk Linux",
    computer: texts.linux_computer(),
    trayVisibleLabel: texts.linux_tray_visible_label(),
    trayShown: texts.linux_tray_shown(),
    trayHidden: texts.linux_tray_hidden(),
    trayWayBack: texts.linux_tray_way_back(),
    providerConsent: false,
    fda: false,
  }),
} satisfies Record<string, () => PlatformTexts>;

export function platformTexts(): PlatformTexts {
  return window.roamdeskPlatform === "linux" ? PLATFORM_TEXTS.linux() : PLATFORM_TEXTS.macos();
}
