import * as texts from "../generated/texts";
import { accountClaimUrl } from "../runtime/config";
import { errorText, openUrl } from "../runtime/bridge";
import { withBusyButton } from "../runtime/busy-button";
import type { Panel } from "../runtime/panel";
import { retryEndingSessions, signOut as signOutAccount } from "../session/account-owner";
import { signIn } from "./sign-in";
import { noteLinkEndAsked } from "../runtime/link-ends";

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

// Signed out (session/account-owner); the password typed at the home gate goes too.
export async function signOut(p: Panel): Promise<void> {
  // The account's sessions end, the phones' with them: a drop the user asked for.
  noteLinkEndAsked(p);
  p.el.homePassword.value = "";
  await signOutAccount(p);
}

async function retry(p: Panel): Promise<void> {
  await withBusyButton(p.el.signOutRetry, () => retryEndingSessions(p), {
    running: texts.ending_sessions(),
    idle: texts.retry_ending_sessions(),
  });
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
  el.signOutRetry.addEventListener("click", () => void retry(p));
  el.linkClaim.addEventListener("click", () => {
    openUrl(accountClaimUrl).catch((reason) => p.showToast(errorText(reason)));
  });
}
