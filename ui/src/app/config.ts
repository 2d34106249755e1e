// Values fixed when the application is built; the defaults match cmake/BuildSettings.cmake.
const env = import.meta.env;

export const publicAccessBaseUrl = env.VITE_RDK_PUBLIC_ACCESS_BASE_URL || "https://access.roamdesk.io";
export const backendProjectUrl = env.VITE_RDK_BACKEND_PROJECT_URL || "https://roamdeskproject0001.supabase.co";
export const backendPublishableKey =
  env.VITE_RDK_BACKEND_PUBLISHABLE_KEY || "sb_publishable_roamdesk_demo_key_0000000000000";
export const accountClaimUrl = env.VITE_RDK_ACCOUNT_CLAIM_URL || "https://roamdesk.io/account";

// The daemon release this panel was built with; older daemons get the upgrade banner.
export const expectedDaemonVersion = "2.0.0-beta.11";
