#!/usr/bin/env node
// Stand-in for the workbench manager: installs (simulated), starts, stops and
// describes a tiny local workbench, answering each sub-command with one JSON line
// on stdout after any progress lines. Runs on Node.js 18 and later, no packages.
//
//   roamdesk-ui-manager.js start | stop | status | config | scan | telemetry on|off
//
// Environment:
//   RDK_UI_PORT           workbench port (default 3001; 0 picks a free one)
//   RDK_MANAGER_FAULT     comma-separated faults, each "fault" or "command:fault":
//                         component (start fails at the component download),
//                         exit (reply without "ok", exit status 3), garbage (non-JSON
//                         output, exit status 1), signal (killed by SIGKILL),
//                         denied (scan: access not granted)
//   RDK_MANAGER_DOWNLOAD_MS  length of the simulated first-start download (default 0)
//   RDK_BOOT_ID           boot identifier instead of the kernel's (to simulate a reboot)
'use strict';

const childProcess = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

const home = os.homedir();
const configPath = path.join(home, '.roamdesk', 'v2', 'config.json');
const statePath = path.join(home, '.roamdesk', 'v2', 'ui-manager', 'state.json');
const adminUser = 'admin';

// ---- files -------------------------------------------------------------------

function readJson(file) {
  try {
    const value = JSON.parse(fs.readFileSync(file, 'utf8'));
    return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch {
    return {};
  }
}

// Temporary file beside the target, then rename: readers see the old or the new
// document, never half of one. Existing permission bits are kept.
function writeJsonAtomically(file, value) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  let mode = 0o600;
  try {
    mode = fs.statSync(file).mode & 0o7777;
  } catch {}
  const temp = `${file}.${process.pid}.${crypto.randomBytes(4).toString('hex')}.tmp`;
  const fd = fs.openSync(temp, 'w', mode);
  try {
    fs.writeSync(fd, JSON.stringify(value, null, 2));
    fs.fchmodSync(fd, mode);
    fs.fsyncSync(fd);
  } finally {
    fs.closeSync(fd);
  }
  fs.renameSync(temp, file);
}

const readState = () => readJson(statePath);

// Sets the given members (undefined removes one) in the state as it is now, read
// and written in one step: runs overlap (a scan while a start launches the
// workbench), and each keeps what the others wrote meanwhile.
function updateState(changes) {
  const state = readState();
  for (const [key, value] of Object.entries(changes)) {
    if (value === undefined) delete state[key];
    else state[key] = value;
  }
  writeJsonAtomically(statePath, state);
}

// Sets only the member "ui"; "appSettings" and anything else stay as they are.
function writeUiRecord(ui) {
  const config = readJson(configPath);
  config.ui = ui;
  writeJsonAtomically(configPath, config);
}

// ---- the workbench process ---------------------------------------------------

function isAlive(pid) {
  if (!Number.isInteger(pid) || pid <= 0) return false;
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {}
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// The recorded workbench, when that process still runs (and is ours, not a reused pid).
function runningWorkbench(state) {
  if (!isAlive(state.pid)) return null;
  try {
    const cmdline = fs.readFileSync(`/proc/${state.pid}/cmdline`, 'utf8');
    if (!cmdline.includes('roamdesk-ui-manager') || !cmdline.includes('serve')) return null;
  } catch {}
  return { pid: state.pid, port: state.port };
}

function isHealthy(port) {
  return new Promise((resolve) => {
    const request = http.get({ host: '127.0.0.1', port, path: '/api/health', timeout: 1500 }, (response) => {
      response.resume();
      resolve(response.statusCode === 200);
    });
    request.on('timeout', () => request.destroy());
    request.on('error', () => resolve(false));
  });
}

function wantedPort() {
  const text = process.env.RDK_UI_PORT;
  if (text === undefined || text === '') return 3001;
  const port = Number(text);
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`RDK_UI_PORT 无效：${text}`);
  return port;
}

// Starts `serve` detached and waits for its first line: {"port"} or {"error"}.
function launchWorkbench(port, token) {
  return new Promise((resolve, reject) => {
    const child = childProcess.spawn(process.execPath, [__filename, 'serve'], {
      detached: true,
      stdio: ['ignore', 'pipe', 'ignore'],
      env: { ...process.env, RDK_UI_LISTEN_PORT: String(port), RDK_UI_TOKEN: token },
    });
    let text = '';
    let settled = false;
    const timer = setTimeout(() => done(new Error('工作台启动超时')), 10000);
    const done = (error, value) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      child.stdout.destroy();
      child.unref();
      if (error) {
        child.kill('SIGKILL');
        reject(error);
      } else {
        resolve(value);
      }
    };
    child.on('error', (error) => done(error));
    child.on('exit', (code) => done(new Error(`工作台进程退出（${code}）`)));
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const newline = text.indexOf('\n');
      if (newline < 0) return;
      let first;
      try {
        first = JSON.parse(text.slice(0, newline));
      } catch {
        first = { error: text.slice(0, newline) };
      }
      if (first.error) done(new Error(first.error));
      else done(null, { pid: child.pid, port: first.port });
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// First start: the workbench component "download", reported as progress.
async function installComponent(fault) {
  const total = 4 * 1024 * 1024;
  const stepMs = Number(process.env.RDK_MANAGER_DOWNLOAD_MS || 0) / 4;
  console.log('正在下载工作台组件…');
  for (let step = 1; step <= 4; step++) {
    await sleep(stepMs);
    if (fault === 'component' && step === 3) {
      updateState({ component: undefined });
      return false;
    }
    updateState({ component: { received: (total * step) / 4, total, at: Date.now() } });
    console.log(`下载工作台组件 ${step * 25}%`);
  }
  updateState({ component: undefined, installed: true });
  return true;
}

// ---- sub-commands ------------------------------------------------------------

const localUrl = (port) => `http://localhost:${port}/`;

async function start(fault) {
  const state = readState();
  const running = runningWorkbench(state);
  if (running && (await isHealthy(running.port))) {
    return { ok: true, already: true, port: running.port, url: localUrl(running.port) };
  }
  if (running) await stopProcess(running.pid);
  if (!state.installed && !(await installComponent(fault))) {
    return { ok: false, error: '工作台组件下载失败：无法连接组件服务器', hint: '检查网络后重试' };
  }
  if (fault === 'component') {
    return { ok: false, error: '工作台组件校验失败：组件文件损坏', hint: '检查网络后重试' };
  }

  const firstStart = !state.adminPassword;
  const adminPassword = state.adminPassword || crypto.randomBytes(9).toString('base64url');
  const token = crypto.randomBytes(24).toString('base64url');
  console.log('正在启动工作台…');
  let workbench;
  try {
    workbench = await launchWorkbench(wantedPort(), token);
  } catch (error) {
    return { ok: false, error: `工作台启动失败：${error.message}` };
  }
  updateState({ pid: workbench.pid, port: workbench.port, adminPassword });
  writeUiRecord({ port: workbench.port, autoLoginToken: token, adminUser, adminPassword });
  console.log(`工作台已在 127.0.0.1:${workbench.port} 监听`);
  const reply = { ok: true, port: workbench.port, url: localUrl(workbench.port), adminUser };
  if (firstStart) reply.adminPassword = adminPassword;
  return reply;
}

async function stopProcess(pid) {
  try {
    process.kill(pid, 'SIGTERM');
  } catch {}
  for (let waited = 0; waited < 5000 && isAlive(pid); waited += 50) await sleep(50);
  if (isAlive(pid)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {}
  }
}

async function stop() {
  const state = readState();
  const running = runningWorkbench(state);
  if (running) await stopProcess(running.pid);
  updateState({ pid: undefined });
  return { ok: true, stopped: Boolean(running) };
}

async function status() {
  const state = readState();
  const running = runningWorkbench(state);
  const reply = {
    running: Boolean(running),
    healthy: running ? await isHealthy(running.port) : false,
    needsSetup: !state.adminPassword,
    port: running ? running.port : readJson(configPath).ui?.port ?? 3001,
  };
  if (state.component) reply.component = state.component;
  return reply;
}

function bootId() {
  if (process.env.RDK_BOOT_ID) return process.env.RDK_BOOT_ID;
  try {
    return fs.readFileSync('/proc/sys/kernel/random/boot_id', 'utf8').trim();
  } catch {
    return '';
  }
}

function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(':')) {
    if (!dir) continue;
    const candidate = path.join(dir, name);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      if (fs.statSync(candidate).isFile()) return candidate;
    } catch {}
  }
  return null;
}

function tokenPreview(key) {
  return key.length > 12 ? `${key.slice(0, 6)}…${key.slice(-4)}` : '••••';
}

function provider(label, source, env, isDefault) {
  const key = env.ANTHROPIC_AUTH_TOKEN || env.ANTHROPIC_API_KEY;
  if (!env.ANTHROPIC_BASE_URL || !key) return null;
  let host = env.ANTHROPIC_BASE_URL;
  try {
    host = new URL(host).host;
  } catch {}
  const entry = { label, source, isDefault, host, tokenPreview: tokenPreview(key) };
  if (env.ANTHROPIC_MODEL) entry.model = env.ANTHROPIC_MODEL;
  return entry;
}

// The terminal's environment always; Claude's settings and cc-switch only with
// the consent of this boot.
function detectProviders(consented) {
  const found = [provider('终端环境', 'shell', process.env, true)];
  if (consented) {
    found.push(provider('Claude Code 设置', 'claude-settings', readJson(path.join(home, '.claude', 'settings.json')).env || {}, false));
    for (const entry of readJson(path.join(home, '.cc-switch', 'config.json')).providers || []) {
      found.push(provider(entry.name || 'cc-switch', 'cc-switch', entry.env || {}, false));
    }
  }
  const providers = found.filter(Boolean);
  if (providers.length && !providers.some((p) => p.isDefault)) providers[0].isDefault = true;
  return providers;
}

async function config() {
  const state = readState();
  const boot = bootId();
  const consentBoot = state.providerConsentBoot || '';
  return {
    ui: readJson(configPath).ui || {},
    providers: detectProviders(Boolean(state.providerScanConsent) && consentBoot === boot),
    claudePath: findOnPath('claude'),
    providerScanConsent: Boolean(state.providerScanConsent),
    bootUUID: boot,
    providerConsentBoot: consentBoot,
    providerConsentAskedBoot: state.providerConsentAskedBoot || '',
    telemetryOptIn: Boolean(state.telemetryOptIn),
  };
}

// Linux asks nobody: access counts as granted unless the "denied" fault says otherwise.
async function scan(fault) {
  const boot = bootId();
  const granted = fault !== 'denied';
  updateState({ providerConsentAskedBoot: boot, ...(granted && { providerScanConsent: true, providerConsentBoot: boot }) });
  return { ok: true, granted };
}

async function telemetry(value) {
  if (value !== 'on' && value !== 'off') return { ok: false, error: '用法：telemetry on|off' };
  const telemetryOptIn = value === 'on';
  updateState({ telemetryOptIn });
  return { ok: true, telemetryOptIn };
}

// ---- the workbench web server (`serve`, started by `start`) ------------------

function page(response, statusCode, title, text) {
  const escape = (s) => s.replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);
  response.writeHead(statusCode, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
  response.end(
    `<!doctype html><html lang="zh-CN"><head><meta charset="utf-8"><title>${escape(title)}</title></head>` +
      `<body><h1>${escape(title)}</h1><p id="state">${escape(text)}</p></body></html>`
  );
}

function sameSecret(given, expected) {
  const a = Buffer.from(given || '');
  const b = Buffer.from(expected);
  return a.length === b.length && crypto.timingSafeEqual(a, b);
}

function serve() {
  const token = process.env.RDK_UI_TOKEN || '';
  const sessions = new Set();
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    const cookie = /(?:^|;\s*)rdk_ui_session=([^;]+)/.exec(request.headers.cookie || '');
    const signedIn = Boolean(cookie && sessions.has(cookie[1]));
    if (url.pathname === '/api/health') {
      response.writeHead(200, { 'Content-Type': 'application/json' });
      response.end('{"ok":true}');
    } else if (url.pathname === '/api/auth/auto') {
      // A matching ticket leaves this path; anything else stays on it.
      if (token && sameSecret(url.searchParams.get('ticket'), token)) {
        const session = crypto.randomBytes(18).toString('base64url');
        sessions.add(session);
        response.writeHead(302, {
          Location: '/',
          'Set-Cookie': `rdk_ui_session=${session}; Path=/; HttpOnly; SameSite=Lax`,
        });
        response.end();
      } else {
        page(response, 403, '无法自动登录', '登录票据无效或已过期，请从 Roamdesk 重新打开工作台。');
      }
    } else if (url.pathname === '/') {
      page(response, 200, 'Roamdesk 工作台', signedIn ? `已登录：${adminUser}` : '请登录');
    } else {
      page(response, 404, '未找到', url.pathname);
    }
  });
  const say = (value) => process.stdout.write(`${JSON.stringify(value)}\n`);
  server.on('error', (error) => {
    say({ error: error.code === 'EADDRINUSE' ? `端口 ${process.env.RDK_UI_LISTEN_PORT} 已被占用` : error.message });
    process.exit(1);
  });
  server.listen(Number(process.env.RDK_UI_LISTEN_PORT), '127.0.0.1', () => say({ port: server.address().port }));
  // Leave when no longer the recorded workbench (stopped, replaced, or its home removed).
  setInterval(() => {
    if (readState().pid !== process.pid) process.exit(0);
  }, 2000);
}

// ---- entry -------------------------------------------------------------------

function faultFor(command) {
  for (const item of (process.env.RDK_MANAGER_FAULT || '').split(',')) {
    const [scope, fault] = item.includes(':') ? item.split(':') : [command, item];
    if (scope === command && fault) return fault;
  }
  return null;
}

const commands = {
  start: (fault) => start(fault),
  stop: () => stop(),
  status: () => status(),
  config: () => config(),
  scan: (fault) => scan(fault),
  telemetry: (fault, args) => telemetry(args[0]),
};

async function main(command, args) {
  if (command === 'serve') return serve();
  const fault = faultFor(command);
  if (fault === 'garbage') {
    console.log('roamdesk-ui-manager: unexpected internal state');
    console.error('Error: stand-in fault "garbage"');
    process.exitCode = 1;
    return;
  }
  if (fault === 'signal') {
    console.log('正在处理…');
    process.kill(process.pid, 'SIGKILL');
  }
  if (fault === 'exit') {
    console.log(JSON.stringify({ error: '工作台管理进程异常退出' }));
    process.exitCode = 3;
    return;
  }
  const run = commands[command];
  const reply = run
    ? await run(fault, args)
    : { ok: false, error: `未知命令：${command ?? ''}`, hint: 'start、stop、status、config、scan、telemetry on|off' };
  console.log(JSON.stringify(reply));
  if (reply.ok === false) process.exitCode = run ? 1 : 2;
}

main(process.argv[2], process.argv.slice(3)).catch((error) => {
  console.log(JSON.stringify({ ok: false, error: `roamdesk-ui-manager 内部错误：${error.message}` }));
  process.exitCode = 1;
});
