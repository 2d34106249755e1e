// The rules of pairing tickets and paired phones, which are the security of pairing, checked
// against a real database engine running the migrations: each case acts in the role a client
// would have.
// RDK_SCHEMA_ENGINE picks the engine: pglite (the stand-in's embedded one, the default) or
// postgres (a throw-away PostgreSQL server, as the hosted service runs).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { asRole, MIGRATIONS_DIR, openDatabase, prepareDatabase } from '../../tools/backend/database.js';
import { startPostgres } from './postgres-server.mjs';

let db;
const users = {};
// The session each user's token names, as the auth service writes it at sign-in.
const sessions = {};

async function openEngine(engine) {
  if (engine === 'pglite') return openDatabase();
  if (engine === 'postgres') return prepareDatabase(await startPostgres());
  throw new Error(`RDK_SCHEMA_ENGINE: no engine ${engine}`);
}

before(async () => {
  db = await openEngine(process.env.RDK_SCHEMA_ENGINE ?? 'pglite');
  for (const name of ['alice', 'bob', 'carol', 'dave', 'erin', 'frank', 'grace', 'henry', 'ivy']) {
    const { rows } = await db.query("insert into auth.users (email, encrypted_password) values ($1, 'x') returning id", [`${name}@example.test`]);
    users[name] = rows[0].id;
    sessions[name] = await startSession(users[name]);
  }
});
after(() => db?.close());

async function startSession(userId, createdAt = new Date()) {
  const { rows } = await db.query('insert into auth.sessions (user_id, created_at) values ($1, $2) returning id', [userId, createdAt]);
  return rows[0].id;
}

const signedIn = (name, sessionId = sessions[name]) =>
  ({ role: 'authenticated', claims: { sub: users[name], role: 'authenticated', session_id: sessionId } });
const anonymous = { role: 'anon', claims: { role: 'anon' } };
const serviceRole = { role: 'service_role', claims: { role: 'service_role' } };

async function as(who, sql, params = []) {
  return (await asRole(db, who.role, who.claims, (tx) => tx.query(sql, params))).rows;
}

async function newTicket(owner = 'alice') {
  return (await as(signedIn(owner), 'insert into public.pairing_tickets default values returning *'))[0];
}

// The ticket as it is stored, whatever the callers may see.
async function stored(id) {
  return (await db.query('select * from public.pairing_tickets where id = $1', [id])).rows[0];
}

const redeem = (who, id, label = 'iPhone') =>
  as(who, 'select public.redeem_pairing_ticket($1, $2) as owner', [id, label]).then((rows) => rows[0].owner);

// Tickets of `name` stored as the service would have stored them: `ago` and `lifetime` in
// seconds, made by the database's owner, which no limit applies to.
async function storeTickets(name, amount, { ago = 0, lifetime = 300, status = 'pending' } = {}) {
  await db.query(
    `insert into public.pairing_tickets (user_id, status, created_at, expires_at)
     select $1, $2, now() - make_interval(secs => $3), now() - make_interval(secs => $3 - $4)
       from generate_series(1, $5)`, [users[name], status, ago, lifetime, amount]);
}
const clear = (name) => db.query('delete from public.pairing_tickets where user_id = $1', [users[name]]);
const count = async (name) => (await db.query('select count(*)::int as n from public.pairing_tickets where user_id = $1', [users[name]])).rows[0].n;
const tooMany = (pattern) => (error) => error.code === 'P0001' && pattern.test(error.message);

async function expectRefused(promise, pattern) {
  await assert.rejects(promise, (error) => error.code === '42501' && pattern.test(error.message));
}

describe('creating a ticket', () => {
  test('the database fills every column: a random id, the caller as owner, pending, five minutes', async () => {
    const [first, second] = [await newTicket(), await newTicket()];
    assert.match(first.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.notEqual(first.id, second.id);
    assert.equal(first.user_id, users.alice);
    assert.equal(first.status, 'pending');
    assert.equal(first.device_label, null);
    assert.equal(first.expires_at - first.created_at, 300_000);
  });

  test('the lifetime setting applies when it is a whole number, up to 15 minutes', async () => {
    const settings = [['45', 45], ['900', 900], ['901', 900], ['999999', 900], ['', 300], ['ten', 300], ['-5', 300]];
    for (const [setting, seconds] of settings) {
      await db.query("select set_config('app.pairing_ticket_ttl_seconds', $1, false)", [setting]);
      const ticket = await newTicket();
      assert.equal(ticket.expires_at - ticket.created_at, seconds * 1000, `setting "${setting}"`);
    }
    await db.query("select set_config('app.pairing_ticket_ttl_seconds', '', false)");
  });

  test('a client cannot choose the values the database sets, nor another owner', async () => {
    const forged = [
      ['id', '00000000-0000-4000-8000-000000000000', /permission denied/],
      ['expires_at', '2099-01-01T00:00:00Z', /permission denied/],
      ['created_at', '2000-01-01T00:00:00Z', /permission denied/],
      ['status', 'redeemed', /permission denied/],
      ['device_label', 'forged phone', /permission denied/],
      ['user_id', users.bob, /row-level security/],
    ];
    for (const [column, value, refusal] of forged) {
      await expectRefused(as(signedIn('alice'), `insert into public.pairing_tickets (${column}) values ($1)`, [value]), refusal);
    }
    const own = await as(signedIn('alice'), 'insert into public.pairing_tickets (user_id) values ($1) returning user_id', [users.alice]);
    assert.equal(own[0].user_id, users.alice);
  });

  test('an anonymous caller cannot create one', async () => {
    await expectRefused(as(anonymous, 'insert into public.pairing_tickets default values'), /permission denied/);
  });
});

describe('reading and changing tickets', () => {
  test('each user reads only their own tickets; anonymous callers read none', async () => {
    const ticket = await newTicket('alice');
    assert.equal((await as(signedIn('alice'), 'select id from public.pairing_tickets where id = $1', [ticket.id])).length, 1);
    assert.deepEqual(await as(signedIn('bob'), 'select id from public.pairing_tickets where id = $1', [ticket.id]), []);
    const bobsView = await as(signedIn('bob'), 'select user_id from public.pairing_tickets');
    assert.ok(bobsView.every((row) => row.user_id === users.bob));
    await expectRefused(as(anonymous, 'select id from public.pairing_tickets'), /permission denied/);
  });

  test('no client updates or deletes a ticket, not even its owner', async () => {
    const ticket = await newTicket('alice');
    const attempts = [
      [signedIn('alice'), "update public.pairing_tickets set status = 'redeemed' where id = $1"],
      [signedIn('alice'), "update public.pairing_tickets set expires_at = now() + interval '1 day' where id = $1"],
      [signedIn('alice'), 'delete from public.pairing_tickets where id = $1'],
      [signedIn('bob'), 'delete from public.pairing_tickets where id = $1'],
      [anonymous, "update public.pairing_tickets set status = 'redeemed' where id = $1"],
    ];
    for (const [who, sql] of attempts) await expectRefused(as(who, sql, [ticket.id]), /permission denied/);
    assert.deepEqual(await stored(ticket.id), ticket);
  });
});

describe('redeeming a ticket', () => {
  test('the phone side redeems a pending ticket once, and learns whose it is', async () => {
    const ticket = await newTicket('alice');
    assert.equal(await redeem(serviceRole, ticket.id, '  Pixel 9  '), users.alice);
    assert.deepEqual([(await stored(ticket.id)).status, (await stored(ticket.id)).device_label], ['redeemed', 'Pixel 9']);
    assert.equal(await redeem(serviceRole, ticket.id, 'second phone'), null);
    assert.equal((await stored(ticket.id)).device_label, 'Pixel 9');
  });

  test('an expired ticket cannot be redeemed', async () => {
    const ticket = await newTicket('alice');
    await db.query("update public.pairing_tickets set expires_at = now() - interval '1 millisecond' where id = $1", [ticket.id]);
    assert.equal(await redeem(serviceRole, ticket.id), null);
    assert.equal((await stored(ticket.id)).status, 'pending');
  });

  test("a signed-in user redeems only their own tickets; another user's looks unknown", async () => {
    const ticket = await newTicket('alice');
    assert.equal(await redeem(signedIn('bob'), ticket.id, 'intruder'), null);
    assert.equal(await redeem(signedIn('bob'), '00000000-0000-4000-8000-000000000000'), null);
    assert.deepEqual(await stored(ticket.id), ticket);
    assert.equal(await redeem(signedIn('alice'), ticket.id, 'own phone'), users.alice);
  });

  test('anonymous callers cannot redeem at all', async () => {
    const ticket = await newTicket('alice');
    await expectRefused(redeem(anonymous, ticket.id), /permission denied for function/);
    assert.equal((await stored(ticket.id)).status, 'pending');
  });

  test('labels are trimmed to 64 characters, and an empty one is stored as none', async () => {
    for (const [label, kept] of [['x'.repeat(100), 'x'.repeat(64)], ['   ', null], [null, null]]) {
      const ticket = await newTicket('alice');
      await redeem(serviceRole, ticket.id, label);
      assert.equal((await stored(ticket.id)).device_label, kept);
    }
  });
});

describe('ticket limits', () => {
  test('a user holds at most 20 pending unexpired tickets; redeemed and expired ones do not count', async () => {
    for (let i = 0; i < 20; i++) await newTicket('carol');
    await assert.rejects(newTicket('carol'), tooMany(/too many pending pairing tickets \(at most 20\)/));
    const [oldest] = await as(signedIn('carol'), 'select id from public.pairing_tickets order by created_at limit 1');
    assert.equal(await redeem(serviceRole, oldest.id), users.carol);
    await db.query("update public.pairing_tickets set expires_at = now() where id in (select id from public.pairing_tickets where user_id = $1 and status = 'pending' limit 1)", [users.carol]);
    await newTicket('carol');
    await newTicket('carol');
    await assert.rejects(newTicket('carol'), tooMany(/pending/));
    assert.equal(await count('carol'), 22);
  });

  test('one request that inserts thousands of tickets fails as a whole', async () => {
    await assert.rejects(as(signedIn('dave'), 'insert into public.pairing_tickets select from generate_series(1, 20000)'), tooMany(/pending/));
    assert.equal(await count('dave'), 0);
  });

  test('a user creates at most 120 tickets in any hour', async () => {
    const cases = [
      [{ amount: 119, ago: 3500 }, 'allowed'],
      [{ amount: 120, ago: 3500 }, 'refused'],
      [{ amount: 120, ago: 3700 }, 'allowed'],
    ];
    for (const [{ amount, ago }, outcome] of cases) {
      await clear('erin');
      await storeTickets('erin', amount, { ago, status: 'redeemed' });
      const answer = await newTicket('erin').then(() => 'allowed', (error) => {
        assert.match(error.message, /too many pairing tickets in the last hour \(at most 120\)/);
        return 'refused';
      });
      assert.equal(answer, outcome, `${amount} tickets ${ago} s ago`);
    }
  });

  test("a ticket forged for another user is refused by the policy, whatever that user's count", async () => {
    await clear('erin');
    await storeTickets('erin', 20, { lifetime: 600 });
    await expectRefused(as(signedIn('alice'), 'insert into public.pairing_tickets (user_id) values ($1)', [users.erin]), /row-level security/);
  });
});

describe('purging tickets', () => {
  test('the service purges redeemed and expired tickets older than a day, and only it may', async () => {
    await clear('dave');
    const day = 86_400;
    const kept = [
      ['created two days ago and still valid', { ago: 2 * day, lifetime: 3 * day }],
      ['redeemed an hour ago', { ago: 3600, status: 'redeemed' }],
      ['expired an hour ago', { ago: 3600, lifetime: 60 }],
      ['pending', { ago: 10 }],
    ];
    const purged = [
      ['redeemed two days ago', { ago: 2 * day, status: 'redeemed' }],
      ['expired two days ago', { ago: 2 * day }],
    ];
    for (const [, ticket] of [...kept, ...purged]) await storeTickets('dave', 1, ticket);
    for (const who of [anonymous, signedIn('dave')]) {
      await expectRefused(as(who, 'select public.purge_pairing_tickets()'), /permission denied for function/);
    }
    assert.equal(await count('dave'), kept.length + purged.length);
    const [{ purged: n }] = await as(serviceRole, 'select public.purge_pairing_tickets() as purged');
    assert.equal(n, purged.length);
    assert.equal(await count('dave'), kept.length);
  });
});

describe('paired phones', () => {
  // The phones of `name` as stored, oldest first.
  const phonesOf = async (name) =>
    (await db.query('select * from public.paired_phones where user_id = $1 order by joined_at, id', [users[name]])).rows;
  const redeemed = async (owner, label) => redeem(serviceRole, (await newTicket(owner)).id, label);

  test('each redemption records one phone with its owner and label; a refused one records none', async () => {
    const ticket = await newTicket('frank');
    assert.equal(await redeem(serviceRole, ticket.id, '  Pixel 9  '), users.frank);
    assert.equal(await redeem(serviceRole, ticket.id, 'second phone'), null);
    assert.equal(await redeem(signedIn('grace'), (await newTicket('frank')).id, 'intruder'), null);
    assert.equal(await redeem(signedIn('frank'), (await newTicket('frank')).id, '   '), users.frank);

    const phones = await phonesOf('frank');
    assert.deepEqual(phones.map((phone) => [phone.label, phone.revoked_at]), [['Pixel 9', null], [null, null]]);
    assert.ok(phones.every((phone) => Math.abs(phone.joined_at - Date.now()) < 60_000));
  });

  test('each user reads only their own phones; anonymous callers read none', async () => {
    await redeemed('grace', 'grace phone');
    for (const name of ['frank', 'grace']) {
      const owners = (await as(signedIn(name), 'select user_id from public.paired_phones')).map((row) => row.user_id);
      assert.ok(owners.length > 0 && owners.every((owner) => owner === users[name]), name);
    }
    await expectRefused(as(anonymous, 'select id from public.paired_phones'), /permission denied/);
  });

  test('no client inserts, changes or deletes a phone, not even its owner', async () => {
    const before = await phonesOf('frank');
    const [phone] = before;
    const attempts = [
      [signedIn('frank'), 'insert into public.paired_phones default values'],
      [signedIn('frank'), 'insert into public.paired_phones (user_id, label) values ($1, $2)', [users.frank, 'forged']],
      [signedIn('frank'), 'update public.paired_phones set revoked_at = now() where id = $1', [phone.id]],
      [signedIn('frank'), "update public.paired_phones set label = 'renamed' where id = $1", [phone.id]],
      [signedIn('frank'), 'delete from public.paired_phones where id = $1', [phone.id]],
      [signedIn('grace'), 'delete from public.paired_phones where id = $1', [phone.id]],
      [anonymous, 'update public.paired_phones set revoked_at = null where id = $1', [phone.id]],
    ];
    for (const [who, sql, params] of attempts) await expectRefused(as(who, sql, params), /permission denied/);
    assert.deepEqual(await phonesOf('frank'), before);
  });

  test('a phone stays when the purge removes its ticket', async () => {
    const ticket = await newTicket('frank');
    await redeem(serviceRole, ticket.id, 'old phone');
    await db.query("update public.pairing_tickets set created_at = now() - interval '2 days' where id = $1", [ticket.id]);
    await as(serviceRole, 'select public.purge_pairing_tickets()');
    assert.equal(await stored(ticket.id), undefined);
    assert.ok((await phonesOf('frank')).some((phone) => phone.label === 'old phone'));
  });

  test("revoking marks only the caller's active phones and says how many; only a signed-in user may", async () => {
    const revoke = async (name) => (await as(signedIn(name), 'select public.revoke_paired_phones() as n'))[0].n;
    const active = (phones) => phones.filter((phone) => phone.revoked_at === null).length;
    const franks = await phonesOf('frank');
    await redeemed('grace', 'second grace phone');
    const gracesActive = active(await phonesOf('grace'));
    assert.ok(gracesActive >= 2);

    for (const who of [anonymous, serviceRole]) {
      await expectRefused(as(who, 'select public.revoke_paired_phones()'), /permission denied for function/);
    }
    assert.equal(await revoke('grace'), gracesActive);
    const revokedOnce = await phonesOf('grace');
    assert.equal(active(revokedOnce), 0);
    assert.deepEqual(await phonesOf('frank'), franks);

    // Revoked phones keep their time; a phone that joins later is active until the next revoke.
    assert.equal(await revoke('grace'), 0);
    await redeemed('grace', 'new phone');
    assert.equal(await revoke('grace'), 1);
    assert.deepEqual((await phonesOf('grace')).slice(0, revokedOnce.length), revokedOnce);
  });

  test("a deleted user's phones go with them", async () => {
    const [{ id }] = (await db.query("insert into auth.users (email, encrypted_password) values ('gone@example.test', 'x') returning id")).rows;
    users.gone = id;
    sessions.gone = await startSession(id);
    await redeemed('gone', 'their phone');
    assert.equal((await phonesOf('gone')).length, 1);
    await db.query('delete from auth.users where id = $1', [id]);
    assert.deepEqual(await phonesOf('gone'), []);
  });
});

describe('ended sessions', () => {
  const ticketsSeenBy = async (who) => (await as(who, 'select id from public.pairing_tickets')).length;
  const phonesSeenBy = async (who) => (await as(who, 'select id from public.paired_phones')).length;

  // A phone of henry's that joined through a code, then was signed out with every other session;
  // its access token is still within its lifetime.
  async function cutOffPhone() {
    const phoneSession = await startSession(users.henry);
    const phone = signedIn('henry', phoneSession);
    assert.equal(await redeem(serviceRole, (await newTicket('henry')).id, 'cut-off phone'), users.henry);
    assert.equal(await phonesSeenBy(phone), 1);
    await db.query('delete from auth.sessions where id = $1', [phoneSession]);
    return phone;
  }

  test('a token whose session ended mints, reads, redeems and revokes nothing; the live session still does', async () => {
    const phone = await cutOffPhone();
    const onScreen = await newTicket('henry');

    await expectRefused(as(phone, 'insert into public.pairing_tickets default values'), /row-level security/);
    await expectRefused(as(phone, 'insert into public.pairing_tickets select from generate_series(1, 20)'), /row-level security/);
    assert.equal(await ticketsSeenBy(phone), 0);
    assert.equal(await phonesSeenBy(phone), 0);
    assert.equal(await redeem(phone, onScreen.id, 'rejoined'), null);
    assert.equal((await as(phone, 'select public.revoke_paired_phones() as n'))[0].n, 0);

    const desktop = signedIn('henry');
    assert.deepEqual(await stored(onScreen.id), onScreen);
    assert.equal(await ticketsSeenBy(desktop), 2);
    assert.equal(await phonesSeenBy(desktop), 1);
    assert.equal((await newTicket('henry')).user_id, users.henry);
    assert.equal(await redeem(desktop, onScreen.id, 'new phone'), users.henry);
  });

  test("a token naming no session, or another user's, counts as ended", async () => {
    const forged = [
      ['no session claim', { sub: users.henry, role: 'authenticated' }],
      ['an empty session claim', { sub: users.henry, role: 'authenticated', session_id: '' }],
      ['an unknown session', { sub: users.henry, role: 'authenticated', session_id: '00000000-0000-4000-8000-000000000000' }],
      ["another user's live session", { sub: users.henry, role: 'authenticated', session_id: sessions.bob }],
    ];
    for (const [name, claims] of forged) {
      const who = { role: 'authenticated', claims };
      await expectRefused(as(who, 'insert into public.pairing_tickets default values'), /row-level security/);
      assert.deepEqual([await ticketsSeenBy(who), await phonesSeenBy(who)], [0, 0], name);
    }
  });
});

describe('phones from before the phones table', () => {
  const backfill = fs.readFileSync(path.join(MIGRATIONS_DIR, '20261218100000_paired_phones_backfill.sql'), 'utf8');
  const minutesAgo = (minutes) => new Date(Date.now() - minutes * 60_000);
  const phoneCount = async () => (await db.query('select count(*)::int as n from public.paired_phones')).rows[0].n;

  test('each redeemed ticket whose phone may still be signed in gets one row, once', async () => {
    // label, the ticket's creation (minutes ago, a five-minute life), the session that began
    // for it (minutes after the creation) or none, and whether the back-fill lists it.
    const tickets = [
      ['phone still in', 120, 'redeemed', 1, true],
      ['signed in a minute after expiry', 240, 'redeemed', 5.5, true],
      ['phone signed out since', 180, 'redeemed', null, false],
      ['session long after the ticket', 300, 'redeemed', 30, false],
      ['never redeemed', 60, 'pending', 1, false],
    ];
    for (const [label, ago, status, signedInAfter] of tickets) {
      await db.query(
        `insert into public.pairing_tickets (user_id, status, device_label, created_at, expires_at)
         values ($1, $2, $3, $4, $4::timestamptz + interval '5 minutes')`, [users.ivy, status, label, minutesAgo(ago)]);
      if (signedInAfter !== null) await startSession(users.ivy, minutesAgo(ago - signedInAfter));
    }
    // Redeemed since the phones table exists: it already has its row.
    await redeem(serviceRole, (await newTicket('ivy')).id, 'phone of today');
    await startSession(users.ivy);
    const before = await phoneCount();

    for (let run = 0; run < 2; run++) await db.exec(backfill);

    const { rows } = await db.query(
      `select p.label, p.revoked_at, p.joined_at = t.created_at as joined_at_creation
         from public.paired_phones p join public.pairing_tickets t on t.user_id = p.user_id and t.device_label = p.label
        where p.user_id = $1 order by p.joined_at`, [users.ivy]);
    const listed = tickets.filter(([, , , , filled]) => filled).map(([label]) => [label, null, true]).reverse();
    assert.deepEqual(rows.map(Object.values), [...listed, ['phone of today', null, false]]);
    assert.equal(await phoneCount(), before + listed.length);
  });
});
