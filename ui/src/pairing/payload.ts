import type { DaemonStatus } from "../model/records";

// The port the phone's web app tries by itself; only another one travels in the code.
const USUAL_DISCOVERY_PORT = 19528;

// The URL a phone opens from the login QR code. The phone reads the keys in this order; the
// ticket id and the device id go in as they are, the tunnel URL percent-encoded.
export function loginQrPayload(baseUrl: string, ticketId: string, status: DaemonStatus | null): string {
  let url = `${baseUrl}/connect?t=${ticketId}`;
  const deviceId = status?.network?.deviceId;
  if (deviceId) url += `&d=${deviceId}`;
  const tunnelUrl = status?.transport?.tunnel?.url;
  if (tunnelUrl) url += `&u=${encodeURIComponent(tunnelUrl)}`;
  const port = status?.discoveryPort;
  if (typeof port === "number" && port !== 0 && port !== USUAL_DISCOVERY_PORT) url += `&dsc=${port}`;
  return url;
}
