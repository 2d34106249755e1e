// Every element the logic touches, looked up once by id.

function byId<T extends HTMLElement = HTMLElement>(doc: Document, id: string): T {
  const found = doc.getElementById(id);
  if (!found) throw new Error(`panel markup lacks #${id}`);
  return found as T;
}

export function findElements(doc: Document) {
  const button = (id: string) => byId<HTMLButtonElement>(doc, id);
  const checkbox = (id: string) => byId<HTMLInputElement>(doc, id);
  const input = (id: string) => byId<HTMLInputElement>(doc, id);
  const element = (id: string) => byId(doc, id);
  return {
    tabs: element("tabs"),
    tabButtons: Array.from(doc.querySelectorAll<HTMLButtonElement>("#tabs .tab")),
    toast: element("toast"),
    pages: {
      permission: element("page-permission"),
      home: element("page-home"),
      details: element("page-details"),
      settings: element("page-settings"),
    },
    daemonBanner: element("daemon-banner"),
    daemonDevHint: element("daemon-dev-hint"),
    installDaemon: button("btn-install-daemon"),
    upgradeBanner: element("daemon-upgrade-banner"),
    daemonCurVer: element("daemon-cur-ver"),
    daemonNewVer: element("daemon-new-ver"),
    upgradeDaemon: button("btn-upgrade-daemon"),
    lamp: element("lamp"),
    statusText: element("status-text"),
    statusSub: element("status-sub"),
    connect: button("btn-connect"),
    firstPw: element("first-pw"),
    firstPwValue: element("first-pw-value"),
    firstPwDismiss: button("first-pw-dismiss"),
    netName: element("net-name"),
    netIp: element("net-ip"),
    netUrl: element("net-url"),
    localUrl: button("local-url"),
    netTraffic: element("net-traffic"),
    netLink: element("net-link"),
    cloudState: element("cloud-state"),
    adminUser: element("admin-user"),
    adminPw: element("admin-pw"),
    pwToggle: button("pw-toggle"),
    permOpen: button("perm-open"),
    permRecheck: button("perm-recheck"),
    permState: element("perm-state"),
    telemetryToggle: checkbox("telemetry-toggle"),
    fdaCard: element("fda-card"),
    fdaOpen: button("fda-open"),
    tccWarmupState: element("tcc-warmup-state"),
    daemonFacts: element("daemon-facts"),
    daemonPortsHint: element("daemon-ports-hint"),
    daemonAuthHint: element("daemon-auth-hint"),
    autostartToggle: checkbox("autostart-toggle"),
    trayVisibleToggle: checkbox("tray-visible-toggle"),
    trayVisibleLabel: element("tray-visible-label"),
    trayWayBack: element("tray-way-back"),
    autoOpenConsoleToggle: checkbox("auto-open-console-toggle"),
    noticesToggle: checkbox("notices-toggle"),
    trayStateToggle: checkbox("tray-state-toggle"),
    aboutApp: element("about-app"),
    exportDiagnostics: button("export-diagnostics"),
    authDone: element("auth-done"),
    authEmail: element("auth-email"),
    logout: button("btn-logout"),
    authForm: element("auth-form"),
    signOutUnended: element("signout-unended"),
    signOutUnendedText: element("signout-unended-text"),
    signOutRetry: button("btn-signout-retry"),
    authEmailInput: input("auth-email-input"),
    authPasswordInput: input("auth-password-input"),
    login: button("btn-login"),
    phonesCard: element("phones-card"),
    phoneList: element("phone-list"),
    phonesNote: element("phones-note"),
    phonesSignOut: button("btn-phones-signout"),
    phonesConfirmBox: element("phones-confirm"),
    phonesPasswordInput: input("phones-password-input"),
    phonesConfirmError: element("phones-confirm-error"),
    phonesConfirm: button("btn-phones-confirm"),
    phonesCancel: button("btn-phones-cancel"),
    qrGate: element("qr-gate"),
    homeEmail: input("home-email"),
    homePassword: input("home-password"),
    homeLogin: button("btn-home-login"),
    linkClaim: button("link-claim"),
    qrBox: element("qr-box"),
    qrCanvas: byId<HTMLCanvasElement>(doc, "qr-canvas"),
    qrHint: element("qr-hint"),
    qrMosaic: byId<HTMLCanvasElement>(doc, "qr-mosaic"),
    svcMounted: element("svc-mounted"),
    svcCandidates: element("svc-candidates"),
    svcRefresh: button("btn-svc-refresh"),
    claudeMissing: element("claude-missing"),
    providerList: element("provider-list"),
    providerAuth: element("provider-auth"),
    providerAuthBtn: button("provider-auth-btn"),
    doctorBody: element("doctor-body"),
    doctorBtn: button("btn-doctor"),
  };
}

export type Elements = ReturnType<typeof findElements>;

export function setText(element: HTMLElement, text: string): void {
  if (element.textContent !== text) element.textContent = text;
}

// Like setText, an unchanged value is not written: each write restyles the element,
// and the polls redraw every few seconds.
export function setVisible(element: HTMLElement, visible: boolean): void {
  if (element.hidden === visible) element.hidden = !visible;
}

const drawnLists = new WeakMap<HTMLElement, string>();

// A list's rows are rebuilt only when what they show changed, so an unchanged list keeps its
// selection and focus through the polls' redraws.
export function drawList(list: HTMLElement, shown: unknown, rows: (doc: Document) => Node[]): void {
  const key = JSON.stringify(shown);
  if (drawnLists.get(list) === key) return;
  drawnLists.set(list, key);
  list.replaceChildren(...rows(list.ownerDocument));
}
