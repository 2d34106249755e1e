// What a reply or a stored value holds as text: a string with something in it. Anything else (not a
// string, or the empty string) is absent.
export function present(text: unknown): string | null {
  return typeof text === "string" && text !== "" ? text : null;
}
