import { unendedSessionsText } from "../model/unended-session";
import { setText, setVisible } from "../runtime/elements";
import type { Panel } from "../runtime/panel";

// The settings card "账号", drawn from where the account stands: the sign-in form while signed out
// or signing in, the account while signed in or signing out (its button off meanwhile). Sessions a
// sign-out could not end at the backend show with the way to try again (never the signed-in
// account's: its sign-in replaced them). The telemetry switch below it shows the workbench's setting.
export function renderAccountCard(p: Panel): void {
  const { vm, el } = p;
  const phase = vm.accountPhase;
  const showsAccount = phase === "signedIn" || phase === "signingOut";
  setVisible(el.authDone, showsAccount);
  setVisible(el.authForm, !showsAccount);
  setText(el.authEmail, showsAccount ? (vm.signedInEmail ?? "") : "");
  el.logout.disabled = phase === "signingOut";
  setVisible(el.signOutUnended, vm.unendedSessions.length > 0);
  setText(el.signOutUnendedText, unendedSessionsText(vm.unendedSessions));
  el.telemetryToggle.checked = vm.telemetryPending ?? vm.workbenchConfig?.telemetryOptIn === true;
}
