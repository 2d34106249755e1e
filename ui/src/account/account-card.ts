import { setText, setVisible } from "../runtime/elements";
import type { Panel } from "../runtime/panel";

// The settings card "账号": the account when signed in, the sign-in form otherwise. The telemetry
// switch below it shows the workbench's setting.
export function renderAccountCard(p: Panel): void {
  const { vm, el } = p;
  const email = vm.signedInEmail;
  setVisible(el.authDone, email !== null);
  setVisible(el.authForm, email === null);
  setText(el.authEmail, email ?? "");
  el.telemetryToggle.checked = vm.telemetryPending ?? vm.workbenchConfig?.telemetryOptIn === true;
}
