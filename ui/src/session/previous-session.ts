import { backendProjectUrl } from "../runtime/config";
import { backendOrigin, panelSessionKey } from "./backend-client";
import { jwtPayload } from "./daemon-session";

// The previous build kept the panel's session under the first label of its backend's host alone
// ("sb-roamdeskproject0001-auth-token"), which other backends share: every loopback one is "127".
const previousSessionKey = (projectUrl: string): string => `sb-${new URL(projectUrl).hostname.split(".")[0]}-auth-token`;

// Whether `record` is a session whose tokens `origin` issued (the access token names its issuer).
function issuedBy(record: string, origin: string): boolean {
  try {
    const session = JSON.parse(record);
    const issuer = jwtPayload(String(session.access_token)).iss;
    return typeof session.refresh_token === "string" && typeof issuer === "string" && new URL(issuer).origin === origin;
  } catch {
    return false;
  }
}

// Once at start, before the backend client reads its storage: the previous build's record becomes
// the current one when this backend issued it and nothing is stored under the current key (a
// record there was written after it); its old key goes in every case. Nothing is sent anywhere
// for it: a record of another backend is dropped as it is.
export function adoptPreviousPanelSession(projectUrl = backendProjectUrl): void {
  const previousKey = previousSessionKey(projectUrl);
  const record = localStorage.getItem(previousKey);
  if (record === null) return;
  localStorage.removeItem(previousKey);
  const origin = backendOrigin(projectUrl);
  const currentKey = panelSessionKey(origin);
  if (localStorage.getItem(currentKey) === null && issuedBy(record, origin)) localStorage.setItem(currentKey, record);
}
