// The backend stand-in driven over HTTP by the same client parts the panel uses (the auth
// client and the table client from ui/node_modules, set up as the panel sets them up), plus
// the panel's direct token requests.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const uiRequire = createRequire(path.join(top, 'ui/package.json'));
const { AuthClient } = uiRequire('@supabase/auth-js');
const { PostgrestClient } = uiRequire('@supabase/postgrest-js');
const jose = createRequire(path.join(top, 'tools/backend/package.json')).resolve('jose');
const { decodeJwt, jwtVerify } = await import(pathToFileURL(jose));

const KEY = 'sb_publishable_test_key_000000000000000000000';
const JWT_SECRET = 'a test secret of the stand-in, at least 32 bytes';
const ALICE = { email: 'alice@example.test', password: 'pass:word' };
const BOB = { email: 'bob@example.test', password: 'hunter2' };
const CAROL = { email: 'carol@example.test', password: 'c4rol' };
const DAVE = { email: 'dave@example.test', password: 'd4ve' };

let server;
let base;
let secretFile;
let controlSecret;

// Starts the stand-in and waits (bounded: the engine's start is slow on a busy machine) for
// its listening line.
function startStandIn(args) {
  const child = spawn(process.execPath, [path.join(top, 'tools/backend/roamdesk-backend.js'), ...args], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { child.kill(); reject(new Error('stand-in did not start within 120 s')); }, 120_000);
    let output = '';
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const url = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output)?.[1];
      if (url) { clearTimeout(timer); resolve({ child, url }); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`stand-in exited with ${code}`)); });
  });
}

before(async () => {
  secretFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'rdk-backend-test-')), 'control-secret');
  server = await startStandIn(['--port', '0', '--control-secret-file', secretFile, '--key', KEY, '--jwt-secret', JWT_SECRET, '--access-ttl', '600', '--refresh-reuse-window', '0',
    '--ticket-ttl', '120', '--user', `${ALICE.email}:${ALICE.password}:true`, '--user', `${BOB.email}:${BOB.password}`, '--user', `${CAROL.email}:${CAROL.password}`,
    '--user', `${DAVE.email}:${DAVE.password}`]);
  base = server.url;
  controlSecret = fs.readFileSync(secretFile, 'utf8').trim();
});
after(() => {
  server?.child.kill();
  if (secretFile) fs.rmSync(path.dirname(secretFile), { recursive: true, force: true });
});

// The panel's client: auth with the session kept in (here: in-memory) storage, and table
// requests that carry the session's token, else the key.
function panelClient() {
  const store = new Map();
  const auth = new AuthClient({
    url: `${base}/auth/v1`,
    headers: { Authorization: `Bearer ${KEY}`, apikey: KEY },
    storageKey: 'sb-test-auth-token',
    storage: { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => store.set(k, v), removeItem: (k) => store.delete(k) },
    autoRefreshToken: false,
    persistSession: true,
    detectSessionInUrl: false,
    flowType: 'implicit',
  });
  const fetchWithAuth = async (input, init) => {
    const { data } = await auth.getSession();
    const headers = new Headers(init?.headers);
    if (!headers.has('apikey')) headers.set('apikey', KEY);
    if (!headers.has('Authorization')) headers.set('Authorization', `Bearer ${data.session?.access_token ?? KEY}`);
    return fetch(input, { ...init, headers });
  };
  const rest = new PostgrestClient(`${base}/rest/v1`, { fetch: fetchWithAuth });
  return { auth, from: (table) => rest.from(table), rpc: (fn) => rest.rpc(fn) };
}

// Table requests with one access token, as a phone that holds it sends them.
function tokenClient(accessToken) {
  const rest = new PostgrestClient(`${base}/rest/v1`, { headers: { apikey: KEY, Authorization: `Bearer ${accessToken}` } });
  return { from: (table) => rest.from(table), rpc: (fn, args) => rest.rpc(fn, args) };
}

async function signedInClient(account) {
  const client = panelClient();
  const { error } = await client.auth.signInWithPassword(account);
  assert.equal(error, null);
  return client;
}

// The panel's direct token requests (daemon session mint and refresh).
function tokenRequest(grant, body, key = KEY) {
  return fetch(`${base}/auth/v1/token?grant_type=${grant}`, {
    method: 'POST',
    headers: { apikey: key, 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
}

const controlRequest = (route, body, headers = { 'x-stand-in-secret': controlSecret }) => fetch(`${base}/stand-in/${route}`, {
  method: body ? 'POST' : 'GET',
  headers: { ...headers, 'content-type': 'application/json' },
  body: body && JSON.stringify(body),
});
const standIn = (route, body) => controlRequest(route, body).then((res) => res.json());

describe('auth', () => {
  test('password sign-in gives a session whose HS256 token names the user', async () => {
    const client = panelClient();
    const { data, error } = await client.auth.signInWithPassword(ALICE);
    assert.equal(error, null);
    assert.equal(data.user.email, ALICE.email);
    assert.equal(data.user.user_metadata.telemetry_opt_in, true);
    const { payload, protectedHeader } = await jwtVerify(data.session.access_token, new TextEncoder().encode(JWT_SECRET));
    assert.equal(protectedHeader.alg, 'HS256');
    assert.equal(payload.sub, data.user.id);
    assert.equal(payload.email, ALICE.email);
    assert.equal(payload.role, 'authenticated');
    assert.equal(payload.exp - payload.iat, 600);
    assert.equal(data.session.expires_at, payload.exp);
  });

  test('a wrong password, an unknown account and a missing password are the same refusal', async () => {
    for (const attempt of [{ ...ALICE, password: 'wrong' }, { email: 'nobody@example.test', password: 'x' }]) {
      const { data, error } = await panelClient().auth.signInWithPassword(attempt);
      assert.equal(data.session, null);
      assert.deepEqual([error.status, error.code, error.message], [400, 'invalid_credentials', 'Invalid login credentials']);
    }
    const res = await tokenRequest('password', { email: ALICE.email });
    assert.deepEqual(await res.json(), { code: 400, error_code: 'invalid_credentials', msg: 'Invalid login credentials' });
  });

  test('a refresh token works once and hands out its successor', async () => {
    const client = await signedInClient(ALICE);
    const first = (await client.auth.getSession()).data.session;
    const { data, error } = await client.auth.refreshSession();
    assert.equal(error, null);
    assert.notEqual(data.session.refresh_token, first.refresh_token);
    assert.equal(decodeJwt(data.session.access_token).session_id, decodeJwt(first.access_token).session_id);

    const next = await tokenRequest('refresh_token', { refresh_token: data.session.refresh_token });
    assert.equal(next.status, 200);
    assert.ok((await next.json()).access_token);
  });

  test('reusing a rotated refresh token after the reuse window ends the whole refresh family', async () => {
    const stolen = await (await tokenRequest('password', ALICE)).json();
    const successor = await (await tokenRequest('refresh_token', { refresh_token: stolen.refresh_token })).json();
    const otherSession = await (await tokenRequest('password', ALICE)).json();
    for (const token of [stolen.refresh_token, successor.refresh_token, stolen.refresh_token]) {
      const reused = await tokenRequest('refresh_token', { refresh_token: token });
      assert.deepEqual([reused.status, (await reused.json()).error_code], [400, 'refresh_token_already_used']);
    }
    assert.equal((await tokenRequest('refresh_token', { refresh_token: otherSession.refresh_token })).status, 200);
  });

  test("global sign-out ends every session of the user, the daemon's included; local ends one", async () => {
    const daemonSession = await (await tokenRequest('password', ALICE)).json();
    const otherDevice = await (await tokenRequest('password', ALICE)).json();
    const bobs = await (await tokenRequest('password', BOB)).json();

    const local = await signedInClient(ALICE);
    assert.equal((await local.auth.signOut({ scope: 'local' })).error, null);
    assert.equal((await tokenRequest('refresh_token', { refresh_token: otherDevice.refresh_token })).status, 200);

    const panel = await signedInClient(ALICE);
    assert.equal((await panel.auth.signOut()).error, null);
    assert.equal((await panel.auth.getSession()).data.session, null);
    const refused = await tokenRequest('refresh_token', { refresh_token: daemonSession.refresh_token });
    assert.equal(refused.status, 400);
    const user = await fetch(`${base}/auth/v1/user`, { headers: { apikey: KEY, Authorization: `Bearer ${daemonSession.access_token}` } });
    assert.equal(user.status, 403);
    assert.equal((await user.json()).error_code, 'session_not_found');
    assert.equal((await tokenRequest('refresh_token', { refresh_token: bobs.refresh_token })).status, 200);
  });

  test("the others sign-out ends every session of the user but the caller's", async () => {
    const [other, daemonSession, bobs] = await Promise.all([ALICE, ALICE, BOB].map(async (account) => (await tokenRequest('password', account)).json()));
    const caller = await signedInClient(ALICE);
    assert.equal((await caller.auth.signOut({ scope: 'others' })).error, null);
    for (const [session, status] of [[other, 400], [daemonSession, 400], [bobs, 200]]) {
      assert.equal((await tokenRequest('refresh_token', { refresh_token: session.refresh_token })).status, status);
    }
    assert.equal((await caller.auth.refreshSession()).error, null);
  });

  test('a sign-out scope other than global, local and others is refused and ends nothing', async () => {
    const session = await (await tokenRequest('password', BOB)).json();
    for (const scope of ['constructor', '__proto__', 'toString', 'everything']) {
      const res = await fetch(`${base}/auth/v1/logout?scope=${scope}`, {
        method: 'POST',
        headers: { apikey: KEY, Authorization: `Bearer ${session.access_token}` },
      });
      assert.deepEqual([res.status, (await res.json()).error_code], [400, 'validation_failed'], scope);
    }
    assert.equal((await tokenRequest('refresh_token', { refresh_token: session.refresh_token })).status, 200);
  });

  test('the user update keeps the telemetry choice in the metadata', async () => {
    const client = await signedInClient(BOB);
    for (const choice of [true, false]) {
      const { error } = await client.auth.updateUser({ data: { telemetry_opt_in: choice } });
      assert.equal(error, null);
      assert.equal((await client.auth.getUser()).data.user.user_metadata.telemetry_opt_in, choice);
    }
  });
});

describe('pairing tickets', () => {
  test('insert one row, read it back as one row, see the phone redeem it', async () => {
    const client = await signedInClient(ALICE);
    const sent = Date.now();
    const { data: ticket, error } = await client.from('pairing_tickets').insert({}).select('id, expires_at').single();
    const answered = Date.now();
    assert.equal(error, null);
    assert.deepEqual(Object.keys(ticket), ['id', 'expires_at']);
    const expiresAt = Date.parse(ticket.expires_at);
    assert.ok(expiresAt >= sent + 120_000 && expiresAt <= answered + 120_000, `expires ${ticket.expires_at}`);

    const read = () => client.from('pairing_tickets').select('status, device_label').eq('id', ticket.id).maybeSingle();
    assert.deepEqual((await read()).data, { status: 'pending', device_label: null });
    const userId = (await client.auth.getUser()).data.user.id;
    const redeemed = await standIn('redeem', { ticket: ticket.id, label: 'iPhone 15' });
    assert.deepEqual({ ...redeemed, session: Object.keys(redeemed.session) }, { ok: true, userId, session: ['access_token', 'refresh_token'] });
    assert.deepEqual((await read()).data, { status: 'redeemed', device_label: 'iPhone 15' });
    // The phone's session is a new one of the owner, not the desktop's.
    const phoneClaims = decodeJwt(redeemed.session.access_token);
    assert.equal(phoneClaims.sub, userId);
    assert.notEqual(phoneClaims.session_id, decodeJwt((await client.auth.getSession()).data.session.access_token).session_id);
    assert.equal((await tokenRequest('refresh_token', { refresh_token: redeemed.session.refresh_token })).status, 200);
    assert.match((await standIn('redeem', { ticket: ticket.id, label: 'again' })).error, /no pending ticket/);

    const bob = await signedInClient(BOB);
    const foreign = await bob.from('pairing_tickets').select('status').eq('id', ticket.id).maybeSingle();
    assert.deepEqual([foreign.data, foreign.error], [null, null]);
  });

  test('one request cannot insert thousands of tickets: it fails as a whole at the limit', async () => {
    const client = await signedInClient(BOB);
    const { error, status } = await client.from('pairing_tickets').insert(Array.from({ length: 20_000 }, () => ({})));
    assert.deepEqual([status, error?.code], [400, 'P0001']);
    assert.match(error.message, /too many pending pairing tickets/);
    assert.deepEqual((await client.from('pairing_tickets').select('id')).data, []);
  });

  test('refusals come back in the table API error shape with its statuses', async () => {
    const client = await signedInClient(ALICE);
    const cases = [
      [client.from('pairing_tickets').insert({ expires_at: '2099-01-01T00:00:00Z' }), 403, '42501'],
      [client.from('pairing_tickets').update({ status: 'redeemed' }).eq('status', 'pending'), 403, '42501'],
      [client.from('pairing_tickets').delete().eq('status', 'pending'), 403, '42501'],
      [client.from('pairing_tickets').select('secret'), 400, '42703'],
      [client.from('pairing_tickets').select('id').eq('id', 'not-a-uuid'), 400, '22P02'],
      [client.from('pairing_tickets').select('id').filter('status', 'constructor', 'x'), 400, 'PGRST100'],
      [client.from('pairing_tickets').select('id').filter('status', 'is', 'constructor'), 400, 'PGRST100'],
      [client.from('pairing_tickets').select('id').eq('id', '00000000-0000-4000-8000-000000000000').single(), 406, 'PGRST116'],
      [client.from('no_such_table').select('*'), 404, 'PGRST205'],
      [panelClient().from('pairing_tickets').insert({}), 401, '42501'],
    ];
    for (const [request, status, code] of cases) {
      const { error, status: answered } = await request;
      assert.deepEqual([answered, error?.code], [status, code], error?.message);
      assert.equal(typeof error.message, 'string');
      assert.ok('details' in error && 'hint' in error);
    }
  });
});

describe('paired phones', () => {
  test('a redeemed ticket lists its phone for the owner alone, until the owner revokes it', async () => {
    const carol = await signedInClient(CAROL);
    for (const label of ['Pixel 8', 'iPad']) {
      const { data: ticket } = await carol.from('pairing_tickets').insert({}).select('id').single();
      assert.equal((await standIn('redeem', { ticket: ticket.id, label })).ok, true);
    }
    const active = async (client) => (await client.from('paired_phones').select('label, joined_at').is('revoked_at', null)).data;
    assert.deepEqual((await active(carol)).map((phone) => phone.label).sort(), ['Pixel 8', 'iPad']);
    assert.deepEqual(await active(await signedInClient(BOB)), []);

    const anonymous = await panelClient().rpc('revoke_paired_phones');
    assert.deepEqual([anonymous.status, anonymous.error?.code], [401, '42501']);
    const revoked = await carol.rpc('revoke_paired_phones');
    assert.deepEqual([revoked.status, revoked.data, revoked.error], [200, 2, null]);
    assert.deepEqual(await active(carol), []);
    assert.equal((await carol.rpc('revoke_paired_phones')).data, 0);
  });

  test('a phone cut off with every other session cannot come back with its unexpired token', async () => {
    const desktop = await signedInClient(DAVE);
    const { data: code } = await desktop.from('pairing_tickets').insert({}).select('id').single();
    const joined = await standIn('redeem', { ticket: code.id, label: 'Pixel 7' });
    const phone = tokenClient(joined.session.access_token);
    assert.equal((await phone.from('paired_phones').select('label')).data.length, 1);

    // "让所有手机下线", call by call as the panel makes them: a fresh sign-in that stays, every
    // other session ended, a new daemon session, the list marked.
    const panel = await signedInClient(DAVE);
    const panelToken = (await panel.auth.getSession()).data.session.access_token;
    assert.equal((await panel.auth.admin.signOut(panelToken, 'others')).error, null);
    assert.equal((await tokenRequest('password', DAVE)).status, 200);
    assert.equal((await panel.rpc('revoke_paired_phones')).data, 1);

    assert.ok(decodeJwt(joined.session.access_token).exp > Date.now() / 1000 + 60);
    const { data: onScreen } = await panel.from('pairing_tickets').insert({}).select('id').single();
    const attempts = [
      ['mint a ticket', phone.from('pairing_tickets').insert({}).select('id'), 403, null],
      ['fill the pending limit', phone.from('pairing_tickets').insert(Array.from({ length: 20 }, () => ({}))), 403, null],
      ['read the code on screen', phone.from('pairing_tickets').select('id'), 200, []],
      ['read the phones', phone.from('paired_phones').select('label'), 200, []],
      ['redeem the code on screen', phone.rpc('redeem_pairing_ticket', { ticket_id: onScreen.id, label: 'rejoined' }), 200, null],
      ['revoke the phones that join later', phone.rpc('revoke_paired_phones'), 200, 0],
    ];
    for (const [name, request, status, data] of attempts) {
      const answer = await request;
      assert.deepEqual([answer.status, answer.data], [status, data], name);
    }

    // The panel's own session still works, the limit is not filled and the code still pending.
    assert.deepEqual((await panel.from('pairing_tickets').select('status').eq('id', onScreen.id).single()).data, { status: 'pending' });
    assert.equal((await panel.from('pairing_tickets').insert({})).error, null);
    assert.deepEqual((await panel.from('paired_phones').select('label').is('revoked_at', null)).data, []);
  });

  test('functions that are unknown or not for clients are refused in the table API error shape', async () => {
    const client = await signedInClient(BOB);
    for (const [fn, status, code] of [['no_such_function', 404, '42883'], ['purge_pairing_tickets', 403, '42501'], ['not-a-name', 404, 'PGRST202']]) {
      const { error, status: answered } = await client.rpc(fn);
      assert.deepEqual([answered, error?.code], [status, code], fn);
    }
  });
});

describe('the stand-in itself', () => {
  test('every request needs the key', async () => {
    for (const [headers, message] of [[{}, 'No API key found in request'], [{ apikey: 'sb_publishable_wrong' }, 'Invalid API key']]) {
      const res = await fetch(`${base}/rest/v1/pairing_tickets`, { headers });
      assert.equal(res.status, 401);
      assert.equal((await res.json()).message, message);
    }
    assert.equal((await tokenRequest('password', ALICE, 'sb_publishable_wrong')).status, 401);
  });

  test('a preflight from the panel origin admits the headers the client sends', async () => {
    const res = await fetch(`${base}/rest/v1/pairing_tickets`, {
      method: 'OPTIONS',
      headers: { Origin: 'roamdesk://app', 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'apikey, authorization, content-type, prefer, x-client-info' },
    });
    assert.equal(res.status, 204);
    assert.equal(res.headers.get('access-control-allow-origin'), 'roamdesk://app');
    assert.match(res.headers.get('access-control-allow-headers'), /apikey, authorization, content-type, prefer/);
    assert.match(res.headers.get('access-control-allow-methods'), /POST/);
  });

  test('no other web page may read its answers', async () => {
    for (const [method, route] of [['OPTIONS', '/stand-in/faults'], ['OPTIONS', '/auth/v1/token'], ['GET', '/rest/v1/pairing_tickets']]) {
      const res = await fetch(`${base}${route}`, {
        method,
        headers: { Origin: 'http://localhost:8080', apikey: KEY, 'Access-Control-Request-Method': 'POST' },
      });
      assert.equal(res.headers.get('access-control-allow-origin'), 'roamdesk://app', `${method} ${route}`);
    }
  });

  test('its own routes answer only to the control secret, which only its user can read', async () => {
    assert.equal(fs.statSync(secretFile).mode & 0o777, 0o600);
    const client = await signedInClient(ALICE);
    const { data: ticket } = await client.from('pairing_tickets').insert({}).select('id').single();
    for (const headers of [{}, { apikey: KEY }, { apikey: KEY, 'x-stand-in-secret': KEY }, { 'x-stand-in-secret': `${controlSecret}x` }]) {
      const attempts = [controlRequest('faults', { failInsert: true }, headers), controlRequest('redeem', { ticket: ticket.id }, headers), controlRequest('requests', undefined, headers)];
      for (const res of await Promise.all(attempts)) assert.equal(res.status, 401, JSON.stringify(headers));
    }
    assert.equal((await client.from('pairing_tickets').insert({})).error, null);
    assert.deepEqual((await client.from('pairing_tickets').select('status').eq('id', ticket.id).single()).data, { status: 'pending' });
  });

  test('fault values are checked, and a refused change switches nothing', async () => {
    const refused = [
      { failInsert: 'yes' },
      { refuseSignIn: 1 },
      { slowMs: -1 },
      { slowMs: 1.5 },
      { slowMs: 600_001 },
      { slowMs: '100' },
      { refuseSignIn: true, noSuchFault: true },
      { refuseSignIn: true, constructor: true },
      JSON.parse('{"refuseSignIn": true, "__proto__": {"failInsert": true}}'),
    ];
    for (const body of refused) {
      const res = await controlRequest('faults', body);
      assert.equal(res.status, 400, JSON.stringify(body));
    }
    assert.equal((await panelClient().auth.signInWithPassword(ALICE)).error, null);
    assert.deepEqual(await standIn('faults', {}), { faults: { refuseSignIn: false, failInsert: false, failLogout: false, slowMs: 0 } });
  });

  test('faults switch on and off while it runs', async () => {
    const client = await signedInClient(ALICE);
    await standIn('faults', { refuseSignIn: true, failInsert: true });
    try {
      assert.equal((await panelClient().auth.signInWithPassword(ALICE)).error.code, 'invalid_credentials');
      const { error, status } = await client.from('pairing_tickets').insert({}).select('id').single();
      assert.equal(status, 500);
      assert.ok(error.message);
    } finally {
      await standIn('faults', { refuseSignIn: false, failInsert: false });
    }
    assert.equal((await panelClient().auth.signInWithPassword(ALICE)).error, null);
  });

  test('the request log names the requests served and holds no secret', async () => {
    const client = await signedInClient(BOB);
    const session = (await client.auth.getSession()).data.session;
    await fetch(`${base}/rest/v1/pairing_tickets?id=eq.${session.refresh_token}`);
    const { requests } = await standIn('requests');
    assert.ok(requests.some((r) => r.method === 'POST' && r.path === '/auth/v1/token?grant_type=password' && r.status === 200));
    assert.deepEqual(requests.at(-1), { ...requests.at(-1), method: 'GET', path: '/rest/v1/pairing_tickets', status: 401 });
    const logged = JSON.stringify(requests);
    for (const secret of [BOB.password, session.access_token, session.refresh_token]) assert.ok(!logged.includes(secret));
  });
});
