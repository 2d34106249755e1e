// The platform the panel runs on, as the shell tells it (`window.roamdeskPlatform`, set by the
// shell's page script before the panel's own scripts run), and the texts that name the platform
// or a place of its desktop: one table per platform, side by side. A shell that says nothing
// is the macOS one.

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
  // Full Disk Access exists: its settings card, warm-up line and reminder.
  fullDiskAccess: boolean;
}

export const PLATFORM_TEXTS = {
  macos: {
    appName: "Roamdesk macOS",
    computer: "Mac",
    trayVisibleLabel: "在菜单栏显示状态圆点",
    trayShown: "菜单栏圆点已显示",
    trayHidden: "菜单栏圆点已隐藏：从「应用程序」再次打开可唤回本面板",
    trayWayBack: "关闭圆点后，从「应用程序」再次打开 Roamdesk 即可唤回本面板。",
    providerConsent: true,
    fullDiskAccess: true,
  },
  linux: {
    appName: "Roamdesk Linux",
    computer: "电脑",
    trayVisibleLabel: "在系统托盘显示状态圆点",
    trayShown: "系统托盘圆点已显示",
    trayHidden: "系统托盘圆点已隐藏：从应用列表再次打开可唤回本面板",
    trayWayBack: "关闭圆点后，从应用列表再次打开 Roamdesk 即可唤回本面板。",
    providerConsent: false,
    fullDiskAccess: false,
  },
} satisfies Record<string, PlatformTexts>;

export function platformTexts(): PlatformTexts {
  return window.roamdeskPlatform === "linux" ? PLATFORM_TEXTS.linux : PLATFORM_TEXTS.macos;
}
