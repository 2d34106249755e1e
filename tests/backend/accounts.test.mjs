// The auth rules of the backend stand-in that depend on time or cost, checked in-process
// against its real database engine.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { after, before, describe, test } from 'node:test';
import { openDatabase } from '../../tools/backend/database.js';

// Password key derivations, counted around the real one (installed before the accounts
// module takes it).
let derivations = 0;
const derive = crypto.scrypt;
crypto.scrypt = (...args) => { derivations++; return derive(...args); };
const { Accounts } = await import('../../tools/backend/accounts.js');

let db;
const ALICE = { email: 'alice@example.test', password: 'correct horse' };

before(async () => {
  db = await openDatabase();
  await accounts().addUser(ALICE.email, ALICE.password);
});
after(() => db?.close());

const accounts = (reuseWindow = 0) => new Accounts(db, { jwtSecret: 'x'.repeat(32), accessTtl: 600, reuseWindow, issuer: 'test' });

async function refusal(promise) {
  return promise.then(() => 'accepted', (error) => error.code);
}

describe('refresh token reuse', () => {
  test('within the reuse window a used token gets another successor and the first one stays valid', async () => {
    const auth = accounts(600);
    const signedIn = await auth.signInWithPassword(ALICE.email, ALICE.password);
    const first = await auth.refresh(signedIn.refresh_token);
    const retried = await auth.refresh(signedIn.refresh_token);
    assert.notEqual(retried.refresh_token, first.refresh_token);
    assert.equal(retried.user.id, first.user.id);
    assert.ok(await auth.refresh(first.refresh_token));
    assert.ok(await auth.refresh(retried.refresh_token));
  });

  test('a reuse that ended the family is not undone by the window', async () => {
    const signedIn = await accounts(0).signInWithPassword(ALICE.email, ALICE.password);
    const successor = await accounts(0).refresh(signedIn.refresh_token);
    assert.equal(await refusal(accounts(0).refresh(signedIn.refresh_token)), 'refresh_token_already_used');
    for (const token of [signedIn.refresh_token, successor.refresh_token]) {
      assert.equal(await refusal(accounts(600).refresh(token)), 'refresh_token_already_used');
    }
  });
});

describe('password sign-in', () => {
  test('an unknown address costs the same single key derivation as a known one', async () => {
    const auth = accounts();
    const attempts = [
      [ALICE.email, ALICE.password, 'accepted'],
      [ALICE.email, 'wrong', 'invalid_credentials'],
      ['nobody@example.test', 'wrong', 'invalid_credentials'],
      ['nobody@example.test', 'wrong', 'invalid_credentials'],
    ];
    for (const [email, password, outcome] of attempts) {
      const before = derivations;
      assert.equal(await refusal(auth.signInWithPassword(email, password)), outcome, email);
      assert.equal(derivations - before, 1, `derivations for ${email}`);
    }
  });
});
