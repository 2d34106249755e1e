import * as texts from "../generated/texts";
import { renderAccountCard } from "../account/account-card";
import { renderPhonesCard } from "../account/phones-card";
import { developmentBuild, expectedDaemonVersion, publicAccessBaseUrl } from "../runtime/config";
import {
  accessUrlText,
  adminUserText,
  dataPlaneText,
  deviceIdText,
  linkText,
  localUrlText,
  passwordView,
  trafficText,
  workbenchStateText,
} from "../model/connection-info";
import { daemonFacts } from "../model/daemon-facts";
import { setText, setVisible } from "../runtime/elements";
import type { Panel } from "../runtime/panel";
import { renderPages } from "../runtime/pages";
import { platformTexts } from "../runtime/platform";
import { computeStatus, dataPlaneRuns, statusSubLine } from "../model/status";
import { compareVersions } from "../model/versions";
import { renderDoctor } from "../workbench/doctor";
import { renderProviders } from "../workbench/providers";
import { renderServices } from "../workbench/services-card";
import { renderQrArea } from "../pairing/qr-area";
import { renderFdaState } from "../settings/permission-gate";

// Redraws elements from the view-model (and the clock), and does nothing else. Texts are always
// set as text, never as markup.

export function renderAll(p: Panel): void {
  renderStatus(p);
  renderConnectionInfo(p);
  renderFirstPassword(p);
  renderAccountCard(p);
  renderPhonesCard(p);
  renderQrArea(p);
  renderFdaState(p);
  renderDoctor(p);
  renderPages(p);
  renderServices(p);
}

// Who is signed in shows in the account card and in the QR area.
export function renderAccount(p: Panel): void {
  renderAccountCard(p);
  renderQrArea(p);
}

export function renderStatus(p: Panel): void {
  const { vm, el } = p;
  const status = computeStatus(vm, Date.now());
  if (el.lamp.dataset.state !== status.key) el.lamp.dataset.state = status.key;
  setText(el.statusText, status.text);
  setText(el.statusSub, statusSubLine(vm.daemonStatus));

  el.connect.disabled = vm.busy || !vm.daemonReachable;
  if (!vm.busy) setText(el.connect, dataPlaneRuns(p.vm) ? texts.disconnect() : texts.connect());
  else if (vm.busyText !== null) setText(el.connect, vm.busyText);

  setVisible(el.daemonBanner, !vm.daemonReachable);
  setVisible(el.daemonDevHint, developmentBuild());
  setText(el.daemonCurVer, vm.daemonStatus?.version || "?");
  setText(el.daemonNewVer, expectedDaemonVersion);
  const outdated =
    vm.daemonReachable &&
    vm.daemonStatus !== null &&
    compareVersions(vm.daemonStatus.version ?? "", expectedDaemonVersion) < 0;
  setVisible(el.upgradeBanner, outdated);
}

export function renderDaemonFacts(p: Panel): void {
  const facts = daemonFacts(p.vm.daemonReachable, p.vm.daemonStatus);
  setText(p.el.daemonFacts, facts.facts);
  setText(p.el.daemonPortsHint, facts.portsHint ?? "");
  setVisible(p.el.daemonPortsHint, facts.portsHint !== null);
  setText(p.el.daemonAuthHint, facts.authHint ?? "");
  setVisible(p.el.daemonAuthHint, facts.authHint !== null);
}

export function renderConnectionInfo(p: Panel): void {
  const { vm, el } = p;
  renderDaemonFacts(p);
  setText(el.netName, deviceIdText(vm.daemonStatus));
  setText(el.netIp, dataPlaneText(vm.daemonStatus));
  setText(el.netUrl, accessUrlText(publicAccessBaseUrl));

  const localUrl = localUrlText(vm);
  setText(el.localUrl, localUrl ?? "—");
  el.localUrl.disabled = localUrl === null;

  setText(el.cloudState, workbenchStateText(vm, Date.now()));
  setText(el.adminUser, adminUserText(vm.workbenchConfig));

  const password = passwordView(vm.workbenchConfig, vm.adminPasswordShown);
  setText(el.adminPw, password.text);
  el.adminPw.classList.toggle("masked", password.masked);
  setText(el.pwToggle, password.toggleText);
  el.pwToggle.disabled = !password.toggleEnabled;

  setText(el.netLink, linkText(vm.daemonStatus, platformTexts().computer));
  setText(el.netTraffic, trafficText(vm.daemonStatus));
  renderProviders(p);
}

export function renderFirstPassword(p: Panel): void {
  const password = p.vm.firstAdminPassword;
  setVisible(p.el.firstPw, password !== null);
  setText(p.el.firstPwValue, password ?? "");
}
