import { setText, setVisible } from "./elements";

// One message line at a time: a new toast replaces the shown one and restarts the 5 s clock.
export const TOAST_MS = 5_000;

export function createToast(element: HTMLElement): (text: string) => void {
  let hideTimer: ReturnType<typeof setTimeout> | undefined;
  return (text: string) => {
    // Shown before the text changes: a screen reader announces changes of a status region it can see.
    setVisible(element, true);
    setText(element, text);
    clearTimeout(hideTimer);
    hideTimer = setTimeout(() => setVisible(element, false), TOAST_MS);
  };
}
