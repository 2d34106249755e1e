import * as texts from "../generated/texts";
import { formatNumber } from "../locale/language";

// Number formatting shared by the status model and the cards, in the app's language.
// Exact halves of non-negative numbers round upward, as the texts require (toFixed and Intl both do).

const KB = 1024;
const MB = KB * KB;
const GB = MB * KB;

export function formatBytes(n: number): string {
  const bytes = Number.isFinite(n) ? n : 0;
  if (bytes < KB) return `${formatNumber(bytes)} B`;
  if (bytes < MB) return `${formatNumber(bytes / KB, 1)} KB`;
  if (bytes < GB) return `${formatNumber(bytes / MB, 1)} MB`;
  return `${formatNumber(bytes / GB, 2)} GB`;
}

export function formatMegabytes(n: number): string {
  return formatNumber(n / MB, 1);
}

export function formatUptime(seconds: unknown): string {
  if (typeof seconds !== "number" || !Number.isFinite(seconds) || seconds < 0) return "—";
  const count = (n: number) => formatNumber(Math.floor(n));
  if (seconds < 60) return texts.uptime_seconds({ seconds: count(seconds) });
  if (seconds < 3600) return texts.uptime_minutes({ minutes: count(seconds / 60) });
  return texts.uptime_hours({ hours: count(seconds / 3600), minutes: count((seconds % 3600) / 60) });
}
