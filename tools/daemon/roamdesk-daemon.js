#!/usr/bin/env node
// Stand-in for roamdesk-daemon, for tests and the demo: serves the daemon's HTTP
// API on 127.0.0.1 with bearer-token checking and a simulated data plane.
// Node.js 18+, no dependencies. `node roamdesk-daemon.js --help` lists the switches.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const CONTRACT_PORT = 19527;
const USAGE = `usage: roamdesk-daemon.js [switches]
  --port N              port on 127.0.0.1 (default 19527; 0 picks a free one)
  --token-file PATH     token file to write (default ~/.roamdesk/v2/api-token)
  --token TEXT          use this token instead of a fresh random one
  --pid-file PATH       write the process id here once listening
  --daemon-version V    version reported by /status (default 2.0.0-beta.11)
  --phone p2p|relay     a phone attaches over this path once connected
  --rtt MS              the phone's round-trip time (default 38)
  --attach-after MS     delay between connect and the phone attaching (default 1500)
  --discover-ports LIST comma-separated localhost ports probed by /services/discover
  --refuse-token        fault: answer every request 401
  --slow MS             fault: delay every answer by MS milliseconds
  --invalid-json        fault: answer 200 with a body that is not JSON
  --fail-500 MESSAGE    fault: answer 500 with {"message": MESSAGE}
Faults and the phone can also be changed while running (token required):
  POST /stand-in/faults {"refuseToken", "slowMs", "invalidJson", "fail500", "rawBody"}
                        (rawBody: a text served as it is, status 200, to every contract request)
  POST /stand-in/phone  {"pairType": "p2p"|"relay"|null, "rttMs"}
  GET  /stand-in/stats  -> {"requests": contract requests served, "routes": {"POST /connect": n, ...},
                            "bindAuth": the last /bind-auth body accepted, or null}
On start it prints "roamdesk-daemon stand-in listening on 127.0.0.1:{port}".`;

function parseArgs(argv) {
  const options = {
    port: CONTRACT_PORT,
    tokenFile: path.join(os.homedir(), '.roamdesk', 'v2', 'api-token'),
    token: null,
    pidFile: null,
    version: '2.0.0-beta.11',
    phone: null,
    rttMs: 38,
    attachAfterMs: 1500,
    discoverPorts: [3000, 5173, 8000, 8080, 8888, 5432, 6379],
    faults: { refuseToken: false, slowMs: 0, invalidJson: false, fail500: null, rawBody: null },
  };
  const takesValue = new Set(['--port', '--token-file', '--token', '--pid-file', '--daemon-version', '--phone', '--rtt',
    '--attach-after', '--discover-ports', '--slow', '--fail-500']);
  for (let i = 0; i < argv.length; i++) {
    const name = argv[i];
    let value;
    if (takesValue.has(name)) {
      if (i + 1 >= argv.length) fail(`${name} needs a value`);
      value = argv[++i];
    }
    switch (name) {
      case '--port': options.port = portNumber(value, name); break;
      case '--token-file': options.tokenFile = value; break;
      case '--token': options.token = value; break;
      case '--pid-file': options.pidFile = value; break;
      case '--daemon-version': options.version = value; break;
      case '--phone':
        if (value !== 'p2p' && value !== 'relay') fail('--phone takes p2p or relay');
        options.phone = value;
        break;
      case '--rtt': options.rttMs = count(value, name); break;
      case '--attach-after': options.attachAfterMs = count(value, name); break;
      case '--discover-ports': options.discoverPorts = value.split(',').filter(Boolean).map((p) => portNumber(p, name)); break;
      case '--refuse-token': options.faults.refuseToken = true; break;
      case '--slow': options.faults.slowMs = count(value, name); break;
      case '--invalid-json': options.faults.invalidJson = true; break;
      case '--fail-500': options.faults.fail500 = value; break;
      case '--help': console.log(USAGE); process.exit(0); break;
      default: fail(`unknown switch ${name}`);
    }
  }
  return options;
}

function fail(message) {
  console.error(`roamdesk-daemon stand-in: ${message}\n${USAGE}`);
  process.exit(2);
}

function count(text, name) {
  if (!/^\d+$/.test(text)) fail(`${name} takes a whole number`);
  return Number(text);
}

function portNumber(text, name) {
  const n = count(text, name);
  if (n > 65535) fail(`${name} takes a port number`);
  return n;
}

// The token file is the daemon's to write; only its owner may read it.
function writeToken(file, token) {
  fs.mkdirSync(path.dirname(file), { recursive: true, mode: 0o700 });
  fs.writeFileSync(file, `${token}\n`, { mode: 0o600 });
  fs.chmodSync(file, 0o600);
}

// Start count and account binding survive restarts, kept beside the token file.
function loadState(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch {
    return { startCount: 0, deviceId: crypto.randomBytes(16).toString('hex'), account: null, mounts: [] };
  }
}

function saveState(file, state) {
  fs.writeFileSync(file, JSON.stringify(state, null, 2), { mode: 0o600 });
}

// The "sub" claim of a JWT, or a stable id derived from the token.
function accountUid(accessToken) {
  try {
    const payload = JSON.parse(Buffer.from(accessToken.split('.')[1], 'base64url').toString('utf8'));
    if (typeof payload.sub === 'string' && payload.sub) return payload.sub;
  } catch { /* not a JWT */ }
  return `user-${crypto.createHash('sha256').update(accessToken).digest('hex').slice(0, 12)}`;
}

class DataPlane {
  constructor(options, state) {
    this.options = options;
    this.state = state;
    this.startedAt = Date.now();
    this.connectedAt = null;
    this.phone = options.phone ? { pairType: options.phone, rttMs: options.rttMs } : null;
  }

  get running() { return this.connectedAt !== null; }

  connect() {
    const already = this.running;
    if (!already) this.connectedAt = Date.now();
    return { ok: true, already };
  }

  disconnect() {
    const traffic = this.traffic();
    this.state.rx = traffic.rxBytes;
    this.state.tx = traffic.txBytes;
    this.connectedAt = null;
    return { ok: true };
  }

  transport() {
    const transport = {
      running: this.running,
      peerState: 'idle',
      pairType: '',
      relayAddr: '',
      rttMs: null,
      tunnel: { url: `https://tunnel.roamdesk.test/d/${this.state.deviceId.slice(0, 12)}` },
    };
    if (!this.running || !this.phone) return transport;
    const attached = Date.now() - this.connectedAt >= this.options.attachAfterMs;
    transport.peerState = attached ? 'connected' : 'connecting';
    if (attached) {
      transport.pairType = this.phone.pairType;
      transport.rttMs = this.phone.rttMs;
      if (this.phone.pairType === 'relay') transport.relayAddr = 'turn-tyo.roamdesk.test:3478';
    }
    return transport;
  }

  // Counters grow with the time a phone has been attached.
  traffic() {
    const transport = this.transport();
    if (transport.peerState !== 'connected') return { rxBytes: this.state.rx || 0, txBytes: this.state.tx || 0 };
    const seconds = (Date.now() - this.connectedAt) / 1000;
    return { rxBytes: Math.round((this.state.rx || 0) + seconds * 18_000), txBytes: Math.round((this.state.tx || 0) + seconds * 52_000) };
  }

  status(port, discoveryPort) {
    const account = this.state.account;
    return {
      version: this.options.version,
      network: { deviceId: this.state.deviceId, uid: account ? account.uid : '', authBound: Boolean(account) },
      transport: this.transport(),
      traffic: this.traffic(),
      runtime: { uptimeSec: Math.floor((Date.now() - this.startedAt) / 1000), startCount: this.state.startCount, pid: process.pid },
      ports: {
        onContract: port === CONTRACT_PORT,
        control: port,
        discovery: discoveryPort,
        contract: { control: CONTRACT_PORT, discovery: CONTRACT_PORT + 1 },
        contractFree: { control: port !== CONTRACT_PORT },
      },
      auth: { hasToken: Boolean(account), expired: false, lastError: '' },
      discoveryPort,
    };
  }
}

// Whether something accepts TCP connections on localhost:port.
function tcpOpen(port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    const done = (open) => { socket.destroy(); resolve(open); };
    socket.setTimeout(400, () => done(false));
    socket.once('connect', () => done(true));
    socket.once('error', () => done(false));
  });
}

// Whether localhost:port answers an HTTP request at all.
function answersHttp(port) {
  return new Promise((resolve) => {
    const options = { host: '127.0.0.1', port, path: '/', timeout: 800, agent: false, headers: { Connection: 'close' } };
    const req = http.get(options, (res) => { res.resume(); resolve(true); });
    req.on('timeout', () => { req.destroy(); resolve(false); });
    req.on('error', () => resolve(false));
  });
}

const KNOWN_KINDS = { 5432: ['postgres', 'database'], 3306: ['mysql', 'database'], 6379: ['redis', 'cache'] };

async function discoverCandidates(ports, skip) {
  const found = await Promise.all(ports.filter((p) => !skip.has(p)).map(async (port) => {
    if (!(await tcpOpen(port))) return null;
    if (await answersHttp(port)) return { name: `localhost:${port}`, localPort: port, kind: 'website' };
    const [name, kind] = KNOWN_KINDS[port] || [`localhost:${port}`, 'tcp'];
    return { name, localPort: port, kind };
  }));
  return found.filter(Boolean);
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > 1 << 20) { reject(new Error('body too large')); req.destroy(); return; }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

function isPort(value) { return Number.isInteger(value) && value > 0 && value <= 65535; }

function main() {
  const options = parseArgs(process.argv.slice(2));
  const token = options.token || crypto.randomBytes(24).toString('hex');
  const stateFile = path.join(path.dirname(options.tokenFile), 'stand-in-state.json');
  const state = loadState(stateFile);
  state.startCount += 1;
  writeToken(options.tokenFile, token);
  saveState(stateFile, state);

  const plane = new DataPlane(options, state);
  const faults = options.faults;
  let served = 0;
  const servedByRoute = {};
  let lastBindAuth = null;
  let port = options.port;
  const discoveryPort = 19528;

  const send = (res, status, body, type = 'application/json') => {
    const text = type === 'application/json' ? JSON.stringify(body) : body;
    res.writeHead(status, { 'Content-Type': type, 'Content-Length': Buffer.byteLength(text) });
    res.end(text);
  };

  const mountedServices = () => state.mounts.map((m) => ({
    name: m.name,
    url: `https://tunnel.roamdesk.test/d/${state.deviceId.slice(0, 12)}:${m.externalPort}`,
    builtin: false,
    localPort: m.localPort,
    externalPort: m.externalPort,
    running: plane.running,
  }));

  const builtin = () => ({
    name: '工作台',
    url: `https://tunnel.roamdesk.test/d/${state.deviceId.slice(0, 12)}/`,
    builtin: true,
    localPort: 0,
    externalPort: 443,
    running: plane.running,
  });

  const routes = {
    'GET /status': () => [200, plane.status(port, discoveryPort)],
    'POST /connect': () => [200, plane.connect()],
    'POST /disconnect': () => [200, plane.disconnect()],
    'POST /tcc-warmup': () => [200, { ok: true }],
    'POST /bind-auth': (body) => {
      if (typeof body.accessToken !== 'string' || !body.accessToken) return [400, { error: 'accessToken 缺失' }];
      if (body.refreshToken !== null && typeof body.refreshToken !== 'string') return [400, { error: 'refreshToken 须为字符串或 null' }];
      state.account = { uid: accountUid(body.accessToken), hasRefreshToken: typeof body.refreshToken === 'string' };
      lastBindAuth = { accessToken: body.accessToken, refreshToken: body.refreshToken };
      saveState(stateFile, state);
      return [200, { ok: true, uid: state.account.uid }];
    },
    'GET /doctor': () => [200, {
      transport: { running: plane.running },
      turn: [
        { name: 'tokyo', host: 'turn-tyo.roamdesk.test:3478', latencyMs: 42 },
        { name: 'singapore', host: 'turn-sin.roamdesk.test:3478', latencyMs: 87 },
        { name: 'frankfurt', host: 'turn-fra.roamdesk.test:3478', latencyMs: null },
      ],
    }],
    'GET /services': () => [200, { services: [builtin(), ...mountedServices()] }],
    'GET /services/discover': async () => {
      const skip = new Set([port, ...state.mounts.map((m) => m.localPort)]);
      return [200, { candidates: await discoverCandidates(options.discoverPorts, skip) }];
    },
    'POST /services/mount': (body) => {
      if (typeof body.name !== 'string' || !isPort(body.localPort)) return [400, { error: '需要 name 与 localPort' }];
      if (body.externalPort !== null && !isPort(body.externalPort)) return [400, { error: 'externalPort 须为端口或 null' }];
      if (state.mounts.some((m) => m.localPort === body.localPort)) return [409, { message: `端口 ${body.localPort} 已挂载` }];
      const used = new Set(state.mounts.map((m) => m.externalPort));
      let externalPort = body.externalPort;
      if (externalPort === null) for (externalPort = 20001; used.has(externalPort); externalPort++);
      state.mounts.push({ name: body.name, localPort: body.localPort, externalPort });
      saveState(stateFile, state);
      return [200, { ok: true, service: mountedServices().at(-1) }];
    },
    'POST /services/unmount': (body) => {
      const before = state.mounts.length;
      state.mounts = state.mounts.filter((m) => m.localPort !== body.localPort);
      if (state.mounts.length === before) return [404, { message: `端口 ${body.localPort} 未挂载` }];
      saveState(stateFile, state);
      return [200, { ok: true }];
    },
  };

  const control = {
    'POST /stand-in/faults': (body) => {
      for (const key of Object.keys(faults)) if (key in body) faults[key] = body[key];
      return [200, { faults }];
    },
    'POST /stand-in/phone': (body) => {
      plane.phone = body.pairType ? { pairType: body.pairType, rttMs: body.rttMs ?? options.rttMs } : null;
      return [200, { phone: plane.phone }];
    },
    'GET /stand-in/stats': () => [200, { requests: served, routes: servedByRoute, bindAuth: lastBindAuth }],
  };

  const server = http.createServer(async (req, res) => {
    try {
      const route = `${req.method} ${new URL(req.url, 'http://127.0.0.1').pathname}`;
      const authorized = req.headers.authorization === `Bearer ${token}`;
      let body = {};
      const text = await readBody(req);
      if (text) {
        try { body = JSON.parse(text); } catch { return send(res, 400, { error: '请求体不是合法 JSON' }); }
      }
      if (control[route]) {
        if (!authorized) return send(res, 401, { error: 'unauthorized' });
        const [status, reply] = await control[route](body);
        return send(res, status, reply);
      }
      served += 1;
      servedByRoute[route] = (servedByRoute[route] || 0) + 1;
      if (faults.slowMs) await new Promise((r) => setTimeout(r, faults.slowMs));
      if (!authorized || faults.refuseToken) return send(res, 401, { error: 'unauthorized' });
      if (faults.invalidJson) return send(res, 200, '<html>not json</html>', 'text/html');
      if (faults.fail500) return send(res, 500, { message: faults.fail500 });
      if (typeof faults.rawBody === 'string') return send(res, 200, faults.rawBody, 'text/plain');
      if (!routes[route]) return send(res, 404, '<html><body>404 Not Found</body></html>', 'text/html');
      const [status, reply] = await routes[route](body);
      return send(res, status, reply);
    } catch (error) {
      if (!res.headersSent) send(res, 500, { error: String(error.message || error) });
    }
  });

  server.on('error', (error) => {
    console.error(`roamdesk-daemon stand-in: ${error.message}`);
    process.exit(1);
  });
  server.listen(options.port, '127.0.0.1', () => {
    port = server.address().port;
    if (options.pidFile) fs.writeFileSync(options.pidFile, `${process.pid}\n`);
    console.log(`roamdesk-daemon stand-in listening on 127.0.0.1:${port}`);
  });
  for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(0));
}

main();
