#!/usr/bin/env node
// Stand-in for the hosted account backend, for tests and the demo: the auth endpoints and
// the table and function API that the panel uses, on 127.0.0.1, with the data in an embedded
// Postgres that runs backend/supabase/migrations. `node roamdesk-backend.js --help` lists the switches.
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import { Accounts } from './accounts.js';
import { authRoutes } from './auth-api.js';
import { controlRoutes, makeControlSecret, MAX_SLOW_MS } from './control-api.js';
import { asRole, openDatabase } from './database.js';
import { restRoutes } from './rest-api.js';

const USAGE = `usage: roamdesk-backend.js [switches]
  --port N              port on 127.0.0.1 (default 54321; 0 picks a free one)
  --user EMAIL:PASSWORD[:true|false]
                        an account to create (repeatable); the optional last part is its
                        telemetry_opt_in user metadata
  --key TEXT            the publishable key every request must carry as apikey
                        (default sb_publishable_roamdesk_demo_key_0000000000000)
  --jwt-secret TEXT     HS256 secret of the access tokens (default: random)
  --access-ttl SECONDS  lifetime of access tokens (default 3600)
  --refresh-reuse-window SECONDS
                        how long a used refresh token may come back for another successor
                        (default 10, as hosted); a later reuse ends the session's refresh family
  --ticket-ttl SECONDS  lifetime of new pairing tickets (default: the schema's, 300; at most 900)
  --panel-origin ORIGIN the one web origin whose pages may read the answers (default
                        roamdesk://app, the panel's)
  --pid-file PATH       write the process id here once listening
  --control-secret-file PATH
                        write the secret of the stand-in's own routes here (mode 0600)
                        before listening; without it those routes refuse every request
  --refuse-sign-in      fault: refuse every password sign-in as invalid credentials
  --fail-insert         fault: answer 500 to every table insert
  --slow MS             fault: delay every API answer by MS milliseconds (up to ${MAX_SLOW_MS})
Routes of the stand-in itself (header X-Stand-In-Secret: the control secret):
  POST /stand-in/redeem {"ticket", "label"}  redeem a pairing ticket as the phone side does
                           -> {"ok": true, "userId", "session": {"access_token", "refresh_token"}}
  POST /stand-in/faults {"refuseSignIn": bool, "failInsert": bool, "failLogout": bool, "slowMs": MS}
                           failLogout answers 503 to every sign-out
  GET  /stand-in/requests  -> {"requests": [{"method", "path", "status", "time"}]}, the API
                           requests served (preflights and these routes left out)
On start it prints "roamdesk-backend stand-in listening on http://127.0.0.1:{port}".`;

const DEFAULT_KEY = 'sb_publishable_roamdesk_demo_key_0000000000000';
const MAX_BODY = 1 << 20;
const MAX_LOGGED = 1000;
const PURGE_EVERY_MS = 3_600_000;

function parseArgs(argv) {
  const options = {
    port: 54321,
    users: [],
    key: DEFAULT_KEY,
    jwtSecret: crypto.randomBytes(32).toString('hex'),
    accessTtl: 3600,
    reuseWindow: 10,
    ticketTtl: null,
    panelOrigin: 'roamdesk://app',
    pidFile: null,
    controlSecretFile: null,
    faults: { refuseSignIn: false, failInsert: false, failLogout: false, slowMs: 0 },
  };
  const takesValue = new Set(['--port', '--user', '--key', '--jwt-secret', '--access-ttl', '--refresh-reuse-window', '--ticket-ttl', '--panel-origin', '--pid-file', '--control-secret-file', '--slow']);
  for (let i = 0; i < argv.length; i++) {
    const name = argv[i];
    let value;
    if (takesValue.has(name)) {
      if (i + 1 >= argv.length) fail(`${name} needs a value`);
      value = argv[++i];
    }
    switch (name) {
      case '--port': options.port = count(value, name, 65535); break;
      case '--user': options.users.push(parseUser(value)); break;
      case '--key': options.key = value; break;
      case '--jwt-secret': options.jwtSecret = value; break;
      case '--access-ttl': options.accessTtl = positive(value, name); break;
      case '--refresh-reuse-window': options.reuseWindow = count(value, name, 999_999); break;
      case '--ticket-ttl': options.ticketTtl = positive(value, name, 900); break;
      case '--panel-origin': options.panelOrigin = value; break;
      case '--pid-file': options.pidFile = value; break;
      case '--control-secret-file': options.controlSecretFile = value; break;
      case '--refuse-sign-in': options.faults.refuseSignIn = true; break;
      case '--fail-insert': options.faults.failInsert = true; break;
      case '--slow': options.faults.slowMs = count(value, name, MAX_SLOW_MS); break;
      case '--help': console.log(USAGE); process.exit(0); break;
      default: fail(`unknown switch ${name}`);
    }
  }
  if (!options.key) fail('--key must not be empty');
  return options;
}

// EMAIL:PASSWORD[:true|false]; the password may itself contain colons.
function parseUser(text) {
  const match = /^([^:]+):(.+?)(?::(true|false))?$/.exec(text);
  if (!match) fail('--user takes EMAIL:PASSWORD[:true|false]');
  const [, email, password, telemetry] = match;
  return { email, password, metadata: telemetry ? { telemetry_opt_in: telemetry === 'true' } : {} };
}

function fail(message) {
  console.error(`roamdesk-backend stand-in: ${message}\n${USAGE}`);
  process.exit(2);
}

function count(text, name, max = 86_400_000) {
  if (!/^\d+$/.test(text) || Number(text) > max) fail(`${name} takes a whole number up to ${max}`);
  return Number(text);
}

function positive(text, name, max = 999_999) {
  const n = count(text, name, max);
  if (n === 0) fail(`${name} must be at least 1`);
  return n;
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY) { reject(new Error('body too large')); req.destroy(); return; }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

// The browser panel calls from its own origin; no other web page may read the answers.
function allowPanelOrigin(res, origin) {
  res.setHeader('Access-Control-Allow-Origin', origin);
  res.setHeader('Access-Control-Expose-Headers', 'Content-Range, Content-Profile, X-Supabase-Api-Version');
}

function send(res, status, body, headers = {}) {
  const text = body === null || body === undefined ? '' : typeof body === 'string' ? body : JSON.stringify(body);
  res.writeHead(status, {
    ...(text ? { 'Content-Type': 'application/json; charset=utf-8' } : {}),
    ...headers,
    'Content-Length': Buffer.byteLength(text),
  });
  res.end(text);
}

function answerPreflight(req, res) {
  res.writeHead(204, {
    'Access-Control-Allow-Methods': 'GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS',
    'Access-Control-Allow-Headers': req.headers['access-control-request-headers'] || 'authorization, apikey, content-type',
    'Access-Control-Max-Age': '3600',
  });
  res.end();
}

// The path as logged: never a query value except the grant type and the sign-out scope.
function loggedPath(url) {
  const kept = ['grant_type', 'scope'].filter((name) => url.searchParams.has(name));
  if (!kept.length) return url.pathname;
  return `${url.pathname}?${kept.map((name) => `${name}=${encodeURIComponent(url.searchParams.get(name))}`).join('&')}`;
}

// Compares in a time that does not tell how much of a guess was right.
function sameSecret(given, expected) {
  const a = Buffer.from(String(given ?? ''));
  const b = Buffer.from(expected);
  return a.length === b.length && crypto.timingSafeEqual(a, b);
}

function apiKeyProblem(req, key) {
  const given = req.headers.apikey;
  if (!given) return { message: 'No API key found in request', hint: 'No `apikey` request header was found.' };
  if (!sameSecret(given, key)) return { message: 'Invalid API key', hint: 'Double check your API key.' };
  return null;
}

// What the hosted project's scheduler does: drop used and expired tickets older than a day.
function purgeOldTicketsHourly(db) {
  const purge = () => asRole(db, 'service_role', { role: 'service_role' }, (tx) => tx.query('select public.purge_pairing_tickets()'))
    .catch((error) => console.error(`roamdesk-backend stand-in: purging tickets: ${error.message}`));
  setInterval(purge, PURGE_EVERY_MS).unref();
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  const faults = options.faults;
  const db = await openDatabase({ ticketTtlSeconds: options.ticketTtl });
  const accounts = new Accounts(db, { jwtSecret: options.jwtSecret, accessTtl: options.accessTtl, reuseWindow: options.reuseWindow, issuer: null });
  for (const user of options.users) await accounts.addUser(user.email, user.password, user.metadata);

  const auth = authRoutes(accounts, faults);
  const rest = restRoutes({ db, accounts, apiKey: options.key, faults });
  const served = [];
  const control = controlRoutes({ db, accounts, faults, served });
  const controlSecret = makeControlSecret(options.controlSecretFile);
  purgeOldTicketsHourly(db);

  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const route = `${req.method} ${url.pathname}`;
    allowPanelOrigin(res, options.panelOrigin);
    try {
      if (req.method === 'OPTIONS') return answerPreflight(req, res);
      if (url.pathname.startsWith('/stand-in/')) return await answerControl(req, res, route);
      res.on('finish', () => {
        served.push({ method: req.method, path: loggedPath(url), status: res.statusCode, time: new Date().toISOString() });
        if (served.length > MAX_LOGGED) served.shift();
      });
      const problem = apiKeyProblem(req, options.key);
      if (problem) return send(res, 401, problem);
      const text = await readBody(req);
      let body = {};
      let badJson = false;
      try { if (text) body = JSON.parse(text); } catch { badJson = true; }

      if (faults.slowMs) await new Promise((resolve) => setTimeout(resolve, faults.slowMs));
      if (url.pathname.startsWith('/auth/v1/')) {
        if (badJson || body === null || typeof body !== 'object') return send(res, 400, { code: 400, error_code: 'bad_json', msg: 'Could not parse request body as JSON' });
        return send(res, ...(await auth(route, { req, url, body })));
      }
      const fn = /^\/rest\/v1\/rpc\/([^/]+)$/.exec(url.pathname)?.[1];
      const table = /^\/rest\/v1\/([^/]+)$/.exec(url.pathname)?.[1];
      if (fn || table) {
        if (badJson) return send(res, 400, { code: 'PGRST102', details: null, hint: null, message: 'Empty or invalid json' });
        if (fn) return send(res, ...(await rest.rpc({ req, body, fn: decodeURIComponent(fn) })));
        return send(res, ...(await rest.table({ req, url, body, table: decodeURIComponent(table) })));
      }
      return send(res, 404, { message: 'no Route matched with those values' });
    } catch (error) {
      console.error(`roamdesk-backend stand-in: ${route}: ${error.message}`);
      if (!res.headersSent) send(res, error.message === 'body too large' ? 413 : 500, { message: error.message });
    }
  });

  async function answerControl(req, res, route) {
    if (!sameSecret(req.headers['x-stand-in-secret'], controlSecret)) {
      return send(res, 401, { error: 'the X-Stand-In-Secret header must hold the secret from --control-secret-file' });
    }
    if (!Object.hasOwn(control, route)) return send(res, 404, { error: `no stand-in route ${route}` });
    let body = {};
    try { body = JSON.parse((await readBody(req)) || '{}'); } catch { body = null; }
    if (body === null || typeof body !== 'object' || Array.isArray(body)) return send(res, 400, { error: 'body is not a JSON object' });
    return send(res, ...(await control[route](body)));
  }

  server.on('error', (error) => {
    console.error(`roamdesk-backend stand-in: ${error.message}`);
    process.exit(1);
  });
  server.listen(options.port, '127.0.0.1', () => {
    const { port } = server.address();
    accounts.issuer = `http://127.0.0.1:${port}/auth/v1`;
    if (options.pidFile) fs.writeFileSync(options.pidFile, `${process.pid}\n`);
    console.log(`roamdesk-backend stand-in listening on http://127.0.0.1:${port}`);
  });
  for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(0));
}

main().catch((error) => {
  console.error(`roamdesk-backend stand-in: ${error.message}`);
  process.exit(1);
});
