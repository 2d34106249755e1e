import * as texts from "../generated/texts";
import { errorText } from "../runtime/bridge";
import { withBusyButton } from "../runtime/busy-button";
import type { Panel } from "../runtime/panel";
import { refreshDaemonStatus } from "../polls/refresh";
import { bindDaemon, restartRunningDataPlane } from "../session/daemon-binding";
import { mintDaemonSessionPatiently, storeDaemonSession } from "../session/daemon-session";
import { accountSignIn, endOtherSessions, endPanelSession } from "../session/panel-session";
import { revokePairedPhones } from "./phones-backend";
import { readPhones } from "./phones-card";

// "让所有手机下线": every other sign-in of the account ends (phones, and other computers signed in
// to it), this computer stays signed in and its daemon is bound again. The password proves the
// person and serves the two sign-ins of this run only; it is kept nowhere.

// A new daemon session, minted after the others ended, handed to the daemon like at sign-in.
async function rebindDaemon(p: Panel, email: string, password: string): Promise<void> {
  storeDaemonSession(await mintDaemonSessionPatiently(email, password));
  await bindDaemon(p);
}

type FailureText = (values: { error: string }) => string;

// Each step with the text that tells how far the run got when it fails.
function steps(p: Panel, email: string, password: string): [FailureText, () => Promise<unknown>][] {
  return [
    // Becomes the panel's session: the one that stays.
    [texts.sign_in_failed, () => accountSignIn(email, password)],
    [
      texts.phones_sign_out_failed,
      () => {
        // The phones' sessions end: their links drop because the user asked.
        p.vm.linkEndsAsked += 1;
        return endOtherSessions();
      },
    ],
    [texts.phones_sign_out_unbound, () => rebindDaemon(p, email, password)],
    [texts.phones_sign_out_unbound, () => restartRunningDataPlane(p)],
    [texts.phones_sign_out_list_failed, revokePairedPhones],
  ];
}

// Gives false when a sign-out came meanwhile: the run then stops and reports nothing.
async function runSteps(p: Panel, email: string, password: string): Promise<boolean> {
  const signOuts = p.vm.signOuts;
  for (const [failed, step] of steps(p, email, password)) {
    try {
      await step();
    } catch (reason) {
      if (p.vm.signOuts !== signOuts) return false;
      throw new Error(failed({ error: errorText(reason) }));
    }
    if (p.vm.signOuts !== signOuts) {
      // The sign-out may have come before this run's sign-in stored its session.
      await endPanelSession();
      return false;
    }
  }
  return true;
}

// Counts as a sign-in: the QR area leaves the daemon's binding to it meanwhile.
export async function signOutEveryPhone(p: Panel, email: string, password: string): Promise<boolean> {
  p.vm.signInsRunning += 1;
  try {
    return await runSteps(p, email, password);
  } finally {
    p.vm.signInsRunning -= 1;
  }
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
