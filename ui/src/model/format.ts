// Number formatting shared by the status model and the cards.
// toFixed rounds exact halves of non-negative numbers upward, as the texts require.

const KB = 1024;
const MB = KB * KB;
const GB = MB * KB;

export function formatBytes(n: number): string {
  const bytes = Number.isFinite(n) ? n : 0;
  if (bytes < KB) return `${bytes} B`;
  if (bytes < MB) return `${(bytes / KB).toFixed(1)} KB`;
  if (bytes < GB) return `${(bytes / MB).toFixed(1)} MB`;
  return `${(bytes / GB).toFixed(2)} GB`;
}

export function formatMegabytes(n: number): string {
  return (n / MB).toFixed(1);
}

export function formatUptime(seconds: unknown): string {
  if (typeof seconds !== "number" || !Number.isFinite(seconds) || seconds < 0) return "—";
  if (seconds < 60) return `${Math.floor(seconds)} 秒`;
  if (seconds < 3600) return `${Math.floor(seconds / 60)} 分钟`;
  return `${Math.floor(seconds / 3600)} 小时 ${Math.floor((seconds % 3600) / 60)} 分钟`;
}
