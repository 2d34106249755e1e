// The app on an English desktop (LANG=en_US.UTF-8) against the daemon, manager and backend
// stand-ins: the home page, the workbench page, the settings page, a sign-in error, a phone
// joining (in the panel and as a desktop notice) and the tray menu all speak English, and none
// of what the app wrote holds a Chinese character; texts from outside (the daemon's built-in
// service name) pass through as they come. Nothing is cut off at the window's default size.
// A screenshot of each page goes to the artifacts.
import fs from "node:fs";
import http from "node:http";
import { once } from "node:events";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readCatalog } from "../../texts/generate.mjs";
import { startNotificationServer } from "./desktop_services.mjs";
import {
  artifactsDir,
  invoke,
  pressKeysIn,
  standInEnv,
  startApp,
  startBackend,
  startDaemon,
  stopApp,
  stopWorkbench,
  trace,
  trayMenu,
  waitFor,
} from "./harness.mjs";
import { loginCodeShows, signInAtGate } from "./login_code.mjs";

const EMAIL = "ada@roamdesk.test";
const PASSWORD = "s3cret-pw";
const CHINESE = /[\u3000-\u303f\u3400-\u4dbf\u4e00-\u9fff\uff00-\uffef]+/g;

let home;
let website;
let daemon;
let backend;
let notices;
let app;

const run = (script, args = []) => app.driver.execute(script, args);
const text = (id) => run("return document.getElementById(arguments[0]).textContent", [id]);
const patience = { timeout: 60000 };

// Everything the page says: its text, hidden parts included, and the texts of its attributes.
const pageWords = () =>
  run(`const attributes = ["placeholder", "alt", "title", "aria-label"];
       const values = [...document.querySelectorAll("*")].flatMap((e) => attributes.map((a) => e.getAttribute(a) ?? ""));
       return [document.title, document.documentElement.textContent, ...values, ...window.seenToasts].join("\\n");`);

// The daemon's own texts on the page: its services' names.
async function outsideTexts() {
  const { value } = await invoke(app, "daemon_services");
  return value.services.map((service) => String(service.name));
}

async function chineseOfOurs() {
  let words = await pageWords();
  for (const outside of await outsideTexts()) words = words.split(outside).join("");
  return words.match(CHINESE) ?? [];
}

// Shown elements whose content is wider than their box, or that reach past the window's edge
// (text kept for screen readers alone is clipped on purpose).
const cutOff = () =>
  run(`const width = document.documentElement.clientWidth;
       return [...document.body.querySelectorAll("*")]
         .filter((e) => e.getClientRects().length > 0 && !e.closest(".visually-hidden"))
         .filter((e) => e.scrollWidth > e.clientWidth + 1 && e.clientWidth > 0 || e.getBoundingClientRect().right > width + 1)
         .map((e) => e.id || e.className || e.tagName);`);

async function pageIsEnglish(name) {
  fs.mkdirSync(artifactsDir, { recursive: true });
  await app.driver.screenshot(path.join(artifactsDir, `english-${name}.png`));
  assert.deepEqual(await chineseOfOurs(), [], `Chinese on ${name}`);
  assert.deepEqual(await cutOff(), [], `cut off on ${name}`);
}

async function showTab(tab) {
  await run(`document.querySelector('.tab[data-tab="' + arguments[0] + '"]').click(); window.scrollTo(0, 0);`, [tab]);
}

const signIn = (password) => signInAtGate(app, EMAIL, password, "Sign In");

before(async () => {
  home = fs.mkdtempSync(path.join(os.tmpdir(), "rdk-english-e2e-"));
  website = http.createServer((request, response) => response.end("<!doctype html><title>dev server</title>hello"));
  website.listen(0, "127.0.0.1");
  await once(website, "listening");
  backend = await startBackend(["--user", `${EMAIL}:${PASSWORD}`]);
  daemon = await startDaemon(home, ["--discover-ports", String(website.address().port)]);
  app = await startApp({
    home,
    env: { LANG: "en_US.UTF-8", ...standInEnv(daemon, backend) },
    beforeLaunch: async (env) => {
      notices = await startNotificationServer(env);
      return notices.children;
    },
  });
  // Every toast from now on, so that one replaced by the next is still read.
  await run(`const toast = document.getElementById("toast");
     window.seenToasts = [];
     new MutationObserver(() => window.seenToasts.push(toast.textContent))
       .observe(toast, { childList: true, characterData: true, subtree: true });`);
});

after(async () => {
  if (app) await stopApp(app, { keepHome: true });
  if (home) await stopWorkbench(home).catch((error) => trace(`workbench stop: ${error.message}`));
  if (daemon) await daemon.stop();
  if (backend) await backend.stop();
  website?.close();
  if (home) fs.rmSync(home, { recursive: true, force: true });
});

test("the shell chose English: the page and the panel say so", async () => {
  assert.deepEqual(await run("return [document.documentElement.lang, window.roamdeskLanguage]"), ["en", "en"]);
  assert.equal(await text("tab-home"), "Home");
});

test("every status the status line can show fits on one line", async () => {
  const statuses = Object.entries(readCatalog().panel)
    .filter(([key]) => key.startsWith("status_"))
    .map(([, forms]) => forms.en.replace("{progress}", "147.5/320.0 MB"));
  const tooWide = await run(
    `const line = document.getElementById("status-text");
     const shown = line.textContent;
     const wide = arguments[0].filter((status) => {
       line.textContent = status;
       return line.getBoundingClientRect().width > line.parentElement.clientWidth;
     });
     line.textContent = shown;
     return wide;`,
    [statuses],
  );
  assert.deepEqual(tooWide, []);
});

test("a wrong password: the sign-in error", async () => {
  await waitFor(async () => !(await run(`return document.getElementById("qr-gate").hidden`)), { what: "the sign-in gate" });
  await signIn("not-the-password");
  await waitFor(async () => (await text("toast")) === "Could not sign in: Wrong email or password", { what: "the error" });
  await run(`document.getElementById("qr-gate").scrollIntoView({ block: "center" })`);
  await pageIsEnglish("sign-in-error");
});

test("signed in and connected: the home page", async () => {
  await signIn(PASSWORD);
  assert.ok((await run("return window.seenToasts")).includes(`Signed in as ${EMAIL}: scan the code with a phone to connect`));
  if ((await text("btn-connect")) === "Connect") await run(`document.getElementById("btn-connect").click()`);
  await waitFor(async () => (await text("status-text")) === "Ready, waiting for a phone", { ...patience, what: "the data plane" });
  await loginCodeShows(app, null, "the sign-in QR code");
  await waitFor(async () => (await text("cloud-state")) === "Running ✓", { ...patience, what: "the workbench" });
  await showTab("home");
  await pageIsEnglish("home");
});

test("the workbench page", async () => {
  await showTab("details");
  const port = website.address().port;
  await waitFor(async () => (await text("svc-candidates")).includes(`Web service · ${port}Mount`), { ...patience, what: "the web service" });
  await waitFor(async () => (await text("doctor-body")).startsWith("Data plane: Running"), { ...patience, what: "the diagnostics" });
  await pageIsEnglish("workbench");
});

test("the settings page", async () => {
  await showTab("settings");
  await waitFor(async () => (await text("about-app")).startsWith("Roamdesk Linux "), { what: "the About card" });
  await waitFor(async () => (await text("phones-note")) === "No phone has connected yet", { what: "the phones card" });
  assert.match(await text("daemon-facts"), /^Up \d+ s · start count 1 · v/);
  await pageIsEnglish("settings");
});

test("a phone joins: the panel tells, and while the window is hidden a desktop notice does", async () => {
  await showTab("home");
  const code = await loginCodeShows(app, null, "the sign-in QR code");
  const redeemed = await backend.request("POST", "/stand-in/redeem", { ticket: code.searchParams.get("t"), label: "Pixel 8" });
  assert.equal(redeemed.status, 200);
  await waitFor(async () => (await text("qr-hint")) === "📱 Pixel 8 connected", { what: "the joined phone" });
  assert.ok((await run("return window.seenToasts")).includes("Pixel 8 scanned the code and connected"));
  await run(`document.getElementById("qr-hint").scrollIntoView({ block: "center" })`);
  await pageIsEnglish("phone-joined");

  await pressKeysIn(app, "Roamdesk", "ctrl+w");
  await waitFor(async () => (await run("return document.visibilityState")) === "hidden", { what: "the hidden window" });
  const token = fs.readFileSync(path.join(home, ".roamdesk", "v2", "api-token"), "utf8").trim();
  await fetch(`http://127.0.0.1:${daemon.port}/stand-in/phone`, {
    method: "POST",
    headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
    body: JSON.stringify({ pairType: "p2p" }),
  });
  await waitFor(() => notices.sent().some((sent) => sent.title === "Phone connected"), { what: "the notice" });
  // This desktop has no tray host: the first hide also said how to get back.
  assert.deepEqual(notices.sent(), [
    {
      app: "Roamdesk",
      icon: "",
      title: "Roamdesk is still running",
      body: "This desktop shows no tray icons. Open Roamdesk again from the app list to get back to the main window.",
    },
    { app: "Roamdesk", icon: "", title: "Phone connected", body: "Connected directly" },
  ]);
});

test("the tray menu", async () => {
  await waitFor(async () => (await trayMenu(app))[0]?.label === "Status: Connected directly", { what: "the status line" });
  const labels = (await trayMenu(app)).map((item) => item.label);
  fs.writeFileSync(path.join(artifactsDir, "english-tray-menu.txt"), `${labels.join("\n")}\n`);
  assert.deepEqual(labels, ["Status: Connected directly", "", "Connect", "Disconnect", "Open Workbench", "", "Open Main Window", "Quit"]);
});
