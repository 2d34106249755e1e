import * as texts from "../generated/texts";
import { accountClaimUrl } from "../runtime/config";
import { errorText, openUrl } from "../runtime/bridge";
import { withBusyButton } from "../runtime/busy-button";
import type { Panel } from "../runtime/panel";
import { refreshDaemonStatus } from "../polls/refresh";
import type { UnendedSession } from "../model/unended-session";
import { forgetDaemonSession } from "../session/daemon-session";
import { endEverySession, endPanelSession } from "../session/panel-session";
import { signIn } from "./sign-in";

// The two sign-in forms (the settings card and the QR gate on the home page), sign-out and the
// link to where accounts are handed out.

interface SignInForm {
  email: HTMLInputElement;
  password: HTMLInputElement;
  button: HTMLButtonElement;
  succeeded: (p: Panel, email: string) => void;
}

async function submit(p: Panel, form: SignInForm): Promise<void> {
  const email = form.email.value.trim();
  const password = form.password.value;
  if (!email || !password) {
    p.showToast(texts.enter_email_password());
    return;
  }
  await withBusyButton(
    form.button,
    async () => {
      try {
        if (!(await signIn(p, email, password))) return;
        // Signed in, but the daemon's login lapses: the QR area goes on asking.
        if (p.vm.daemonBindingLapses) p.showToast(texts.sign_in_again());
        else form.succeeded(p, p.vm.signedInEmail ?? email);
      } catch (reason) {
        p.showToast(texts.sign_in_failed({ error: errorText(reason) }));
      }
    },
    { running: texts.signing_in(), idle: texts.sign_in() },
  );
}

function wireForm(p: Panel, form: SignInForm): void {
  form.button.addEventListener("click", () => void submit(p, form));
  form.password.addEventListener("keydown", (event) => {
    // A sign-in already running from this form keeps its button disabled; Enter waits for it too.
    if (event.key === "Enter" && !form.button.disabled) void submit(p, form);
  });
}

// Signed out here in any case. When the backend did not end the account's sessions, the user is
// told that they (the daemon's too) still live, and the card offers to try again.
export async function signOut(p: Panel): Promise<void> {
  p.vm.signOuts += 1;
  // The account's sessions end, the phones' with them.
  p.vm.linkEndsAsked += 1;
  let unended: UnendedSession | null;
  try {
    unended = await endPanelSession();
  } catch (reason) {
    p.showToast(texts.sign_out_failed({ error: errorText(reason) }));
    return;
  }
  forgetDaemonSession();
  p.vm.signedInEmail = null;
  p.vm.unendedSession = unended;
  p.changes.announce("account");
  p.el.homePassword.value = "";
  p.showToast(unended ? texts.signed_out_sessions_live() : texts.signed_out());
  await refreshDaemonStatus(p);
}

async function retryEndingSessions(p: Panel): Promise<void> {
  const session = p.vm.unendedSession;
  if (!session) return;
  await withBusyButton(
    p.el.signOutRetry,
    async () => {
      const still = await endEverySession(session);
      // A sign-out meanwhile has the newer word.
      if (p.vm.unendedSession !== session) return;
      p.vm.unendedSession = still;
      p.changes.announce("unendedSession");
      p.showToast(still ? texts.sessions_still_live() : texts.sessions_ended());
    },
    { running: texts.ending_sessions(), idle: texts.retry_ending_sessions() },
  );
}

export function wireAccount(p: Panel): void {
  const { el } = p;
  wireForm(p, {
    email: el.authEmailInput,
    password: el.authPasswordInput,
    button: el.login,
    succeeded: (p, email) => p.showToast(texts.signed_in_bound({ email })),
  });
  wireForm(p, {
    email: el.homeEmail,
    password: el.homePassword,
    button: el.homeLogin,
    succeeded: (p, email) => p.showToast(texts.signed_in_scan({ email })),
  });
  el.logout.addEventListener("click", () => void signOut(p));
  el.signOutRetry.addEventListener("click", () => void retryEndingSessions(p));
  el.linkClaim.addEventListener("click", () => {
    openUrl(accountClaimUrl).catch((reason) => p.showToast(errorText(reason)));
  });
}
