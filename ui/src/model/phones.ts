import * as texts from "../generated/texts";

// The phones that joined the account through a login code, and how the card shows them.

export interface PairedPhone {
  id: string;
  // As the phone named itself; may be empty.
  label: string;
  // Milliseconds since the epoch.
  joinedAt: number;
}

// The list as last read: none yet for this account, the phones, or why the read failed.
export type PhoneList = { state: "unread" } | { state: "read"; phones: PairedPhone[] } | { state: "failed"; error: string };

export interface PhonesCard {
  list: PhoneList;
  // Reads started; only the answer of the latest is shown.
  reads: number;
  // The confirmation of signing every phone out is open, and what went wrong in it.
  confirming: boolean;
  confirmError: string | null;
  // The confirmed sign-out is under way: it cannot be cancelled.
  signingOut: boolean;
}

export function initialPhonesCard(): PhonesCard {
  return { list: { state: "unread" }, reads: 0, confirming: false, confirmError: null, signingOut: false };
}

export function phoneName(label: string): string {
  return label || texts.phone_default_name();
}

// Rows of the backend's `paired_phones`, newest first.
export function phonesNewestFirst(rows: { id: unknown; label: unknown; joined_at: unknown }[]): PairedPhone[] {
  return rows
    .map((row) => ({
      id: String(row.id),
      label: typeof row.label === "string" ? row.label : "",
      joinedAt: Date.parse(String(row.joined_at)),
    }))
    .sort((a, b) => b.joinedAt - a.joinedAt);
}

const MINUTE_MS = 60_000;
const HOUR_MS = 60 * MINUTE_MS;

// When a phone joined, in the page's language: how long ago when it was today, else the date.
export function joinedText(joinedAt: number, now: number, locale: string): string {
  const joined = new Date(joinedAt);
  if (joined.toDateString() !== new Date(now).toDateString()) {
    return new Intl.DateTimeFormat(locale, { dateStyle: "medium" }).format(joined);
  }
  const ago = Math.max(0, now - joinedAt);
  const relative = new Intl.RelativeTimeFormat(locale, { numeric: "auto" });
  if (ago < MINUTE_MS) return relative.format(0, "second");
  if (ago < HOUR_MS) return relative.format(-Math.floor(ago / MINUTE_MS), "minute");
  return relative.format(-Math.floor(ago / HOUR_MS), "hour");
}
