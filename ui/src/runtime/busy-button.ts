import { setText } from "./elements";

export interface ButtonTexts {
  running: string;
  idle: string;
}

// The button is disabled while the call runs, so a second click cannot start it again, and shows
// the running text meanwhile when one is given; afterwards it is enabled with its idle text.
export async function withBusyButton(
  button: HTMLButtonElement | undefined,
  call: () => Promise<void>,
  texts?: ButtonTexts,
): Promise<void> {
  if (button) button.disabled = true;
  if (button && texts) setText(button, texts.running);
  try {
    await call();
  } finally {
    if (button) button.disabled = false;
    if (button && texts) setText(button, texts.idle);
  }
}
