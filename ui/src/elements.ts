// Every element the logic touches, looked up once by id.

function byId<T extends HTMLElement = HTMLElement>(doc: Document, id: string): T {
  const found = doc.getElementById(id);
  if (!found) throw new Error(`panel markup lacks #${id}`);
  return found as T;
}

export function findElements(doc: Document) {
  const button = (id: string) => byId<HTMLButtonElement>(doc, id);
  const checkbox = (id: string) => byId<HTMLInputElement>(doc, id);
  const any = (id: string) => byId(doc, id);
  return {
    tabs: any("tabs"),
    tabButtons: Array.from(doc.querySelectorAll<HTMLButtonElement>("#tabs .tab")),
    toast: any("toast"),
    pages: {
      permission: any("page-permission"),
      home: any("page-home"),
      details: any("page-details"),
      settings: any("page-settings"),
    },
    daemonBanner: any("daemon-banner"),
    installDaemon: button("btn-install-daemon"),
    upgradeBanner: any("daemon-upgrade-banner"),
    daemonCurVer: any("daemon-cur-ver"),
    daemonNewVer: any("daemon-new-ver"),
    upgradeDaemon: button("btn-upgrade-daemon"),
    lamp: any("lamp"),
    statusText: any("status-text"),
    statusSub: any("status-sub"),
    connect: button("btn-connect"),
    firstPw: any("first-pw"),
    firstPwValue: any("first-pw-value"),
    firstPwDismiss: button("first-pw-dismiss"),
    netName: any("net-name"),
    netIp: any("net-ip"),
    netUrl: any("net-url"),
    localUrl: button("local-url"),
    netTraffic: any("net-traffic"),
    netLink: any("net-link"),
    cloudState: any("cloud-state"),
    adminUser: any("admin-user"),
    adminPw: any("admin-pw"),
    pwToggle: button("pw-toggle"),
    permOpen: button("perm-open"),
    permRecheck: button("perm-recheck"),
    permState: any("perm-state"),
    telemetryToggle: checkbox("telemetry-toggle"),
    fdaCard: any("fda-card"),
    fdaOpen: button("fda-open"),
    tccWarmupState: any("tcc-warmup-state"),
    daemonFacts: any("daemon-facts"),
    daemonPortsHint: any("daemon-ports-hint"),
    daemonAuthHint: any("daemon-auth-hint"),
    autostartToggle: checkbox("autostart-toggle"),
    trayVisibleToggle: checkbox("tray-visible-toggle"),
    autoOpenConsoleToggle: checkbox("auto-open-console-toggle"),
    aboutApp: any("about-app"),
  };
}

export type Elements = ReturnType<typeof findElements>;

export function setText(element: HTMLElement, text: string): void {
  if (element.textContent !== text) element.textContent = text;
}

export function setVisible(element: HTMLElement, visible: boolean): void {
  element.hidden = !visible;
}
