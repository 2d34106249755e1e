// Values fixed when the application is built; the defaults match cmake/BuildSettings.cmake.
const env = import.meta.env;

declare global {
  interface Window {
    // The backend the app was told to use at run time (ROAMDESK_BACKEND_URL / ROAMDESK_BACKEND_KEY),
    // set by the app's page script before the panel's own scripts run.
    roamdeskBackend?: { url?: string; key?: string };
  }
}

const runtimeBackend = window.roamdeskBackend;

export const publicAccessBaseUrl = env.VITE_RDK_PUBLIC_ACCESS_BASE_URL || "https://access.roamdesk.io";
export const backendProjectUrl =
  runtimeBackend?.url || env.VITE_RDK_BACKEND_PROJECT_URL || "https://roamdeskproject0001.supabase.co";
export const backendPublishableKey =
  runtimeBackend?.key || env.VITE_RDK_BACKEND_PUBLISHABLE_KEY || "sb_publishable_roamdesk_demo_key_0000000000000";
export const accountClaimUrl = env.VITE_RDK_ACCOUNT_CLAIM_URL || "https://roamdesk.io/account";

// A build that may look into a checkout (the development fallback on): its hints for developers
// show; a package's do not.
export const developmentBuild = (): boolean => env.VITE_RDK_DEVELOPMENT_BUILD === "ON";

// The daemon release this panel was built with; older daemons get the upgrade banner.
export const expectedDaemonVersion = "2.0.0-beta.11";
