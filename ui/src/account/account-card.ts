import { unendedSessionText } from "../model/unended-session";
import { setText, setVisible } from "../runtime/elements";
import type { Panel } from "../runtime/panel";

// The settings card "账号": the account when signed in, the sign-in form otherwise, and the sessions
// a sign-out could not end at the backend with the way to try again. The telemetry switch below it
// shows the workbench's setting.
export function renderAccountCard(p: Panel): void {
  const { vm, el } = p;
  const email = vm.signedInEmail;
  setVisible(el.authDone, email !== null);
  setVisible(el.authForm, email === null);
  setText(el.authEmail, email ?? "");
  setVisible(el.signOutUnended, vm.unendedSession !== null);
  setText(el.signOutUnendedText, vm.unendedSession ? unendedSessionText(vm.unendedSession) : "");
  el.telemetryToggle.checked = vm.telemetryPending ?? vm.workbenchConfig?.telemetryOptIn === true;
}
