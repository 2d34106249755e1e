import * as texts from "../generated/texts";
import { errorText } from "../runtime/bridge";
import { withBusyButton } from "../runtime/busy-button";
import type { Panel } from "../runtime/panel";
import { refreshDaemonStatus } from "../polls/refresh";
import { cutOffOtherSessions } from "../session/cut-off";
import { revokePairedPhones } from "./phones-backend";
import { readPhones } from "./phones-card";

// "让所有手机下线": every other sign-in of the account ends (phones, and other computers signed in
// to it), this computer stays signed in and its daemon is bound again (session/cut-off), then the
// account's phones are revoked. The password is kept nowhere.

// Gives false when a sign-out came meanwhile: the run then stops and reports nothing.
export async function signOutEveryPhone(p: Panel, email: string, password: string): Promise<boolean> {
  if (!(await cutOffOtherSessions(p, email, password))) return false;
  try {
    await revokePairedPhones();
  } catch (reason) {
    if (p.vm.signedInEmail !== email) return false;
    throw new Error(texts.phones_sign_out_list_failed({ error: errorText(reason) }));
  }
  return p.vm.signedInEmail === email;
}

function setConfirm(p: Panel, confirming: boolean, confirmError: string | null): void {
  Object.assign(p.vm.phones, { confirming, confirmError });
  p.changes.announce("phones");
}

function setSigningOut(p: Panel, signingOut: boolean): void {
  p.vm.phones.signingOut = signingOut;
  p.changes.announce("phones");
}

async function confirm(p: Panel): Promise<void> {
  const { el } = p;
  const email = p.vm.signedInEmail;
  const password = el.phonesPasswordInput.value;
  el.phonesPasswordInput.value = "";
  if (!email) return;
  if (!password) {
    setConfirm(p, true, texts.enter_account_password());
    return;
  }
  setConfirm(p, true, null);
  setSigningOut(p, true);
  await withBusyButton(
    el.phonesConfirm,
    async () => {
      try {
        if (!(await signOutEveryPhone(p, email, password))) return;
      } catch (reason) {
        setConfirm(p, true, errorText(reason));
        return;
      }
      setConfirm(p, false, null);
      void refreshDaemonStatus(p);
      await readPhones(p);
      p.showToast(texts.phones_signed_out());
    },
    { running: texts.working(), idle: texts.confirm_sign_out_phones() },
  );
  setSigningOut(p, false);
}

export function wirePhonesSignOut(p: Panel): void {
  const { el } = p;
  el.phonesSignOut.addEventListener("click", () => {
    setConfirm(p, true, null);
    el.phonesPasswordInput.focus();
  });
  el.phonesCancel.addEventListener("click", () => {
    el.phonesPasswordInput.value = "";
    setConfirm(p, false, null);
  });
  el.phonesConfirm.addEventListener("click", () => void confirm(p));
  el.phonesPasswordInput.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && !el.phonesConfirm.disabled) void confirm(p);
  });
}
