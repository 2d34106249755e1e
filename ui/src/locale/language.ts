// The language the shell chose for the app (`window.roamdeskLanguage`, set by its page script
// before the panel's own scripts run; the panel never guesses it), and the catalog's texts in it:
// generated/texts.ts has one function per text, each calling `localized`.

declare global {
  interface Window {
    roamdeskLanguage?: string;
  }
}

export type Language = "zh-CN" | "en";

// A shell that says nothing speaks Chinese, the texts as specified.
export function language(): Language {
  return window.roamdeskLanguage === "en" ? "en" : "zh-CN";
}

// The form for the app's language, each "{name}" replaced by its value.
export function localized(chinese: string, english: string, values: Record<string, string | number> = {}): string {
  const form = language() === "en" ? english : chinese;
  return form.replace(/\{(\w+)\}/g, (placeholder, name: string) => (name in values ? String(values[name]) : placeholder));
}

// A number as the app's language writes it: English through Intl (grouping, the given number of
// decimals); Chinese as the specified texts have it (toFixed for decimals, else as JavaScript
// prints it).
export function formatNumber(n: number, decimals?: number): string {
  if (language() === "en") {
    return new Intl.NumberFormat("en", { minimumFractionDigits: decimals, maximumFractionDigits: decimals }).format(n);
  }
  return decimals === undefined ? String(n) : n.toFixed(decimals);
}
