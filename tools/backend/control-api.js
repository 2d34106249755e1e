// The stand-in's own routes under /stand-in/, for test harnesses and the demo: redeem a ticket
// as the phone side does, switch faults, read the request log. They answer only to the control
// secret in the X-Stand-In-Secret header: a random text the stand-in writes to a file that only
// its user can read, so no web page (the key is public) can redeem tickets or switch faults.
import crypto from 'node:crypto';
import fs from 'node:fs';
import { asRole } from './database.js';

export const MAX_SLOW_MS = 600_000;

const FAULTS = {
  refuseSignIn: (value) => typeof value === 'boolean',
  failInsert: (value) => typeof value === 'boolean',
  failLogout: (value) => typeof value === 'boolean',
  slowMs: (value) => Number.isInteger(value) && value >= 0 && value <= MAX_SLOW_MS,
};

// A fresh secret, written (mode 0600) to `file` when one is given.
export function makeControlSecret(file) {
  const secret = crypto.randomBytes(32).toString('base64url');
  if (file) {
    fs.writeFileSync(file, `${secret}\n`, { mode: 0o600 });
    fs.chmodSync(file, 0o600);
  }
  return secret;
}

// Route handlers by "METHOD path"; each takes the JSON body and answers [status, body].
export function controlRoutes({ db, accounts, faults, served }) {
  return {
    // As the phone side's server does: the ticket is redeemed, and the phone gets a session of
    // the ticket's owner, a new one of its own.
    'POST /stand-in/redeem': async (body) => {
      if (typeof body.ticket !== 'string') return [400, { error: 'ticket (text) is required' }];
      const label = typeof body.label === 'string' ? body.label : null;
      try {
        const { rows } = await asRole(db, 'service_role', { role: 'service_role' },
          (tx) => tx.query('select public.redeem_pairing_ticket($1, $2) as owner', [body.ticket, label]));
        if (!rows[0].owner) return [404, { error: 'no pending ticket with this id (unknown, expired or already redeemed)' }];
        const { access_token, refresh_token } = await accounts.startSession(rows[0].owner);
        return [200, { ok: true, userId: rows[0].owner, session: { access_token, refresh_token } }];
      } catch (error) {
        return [400, { error: error.message }];
      }
    },
    // All or nothing: one unknown name or wrong value changes no fault.
    'POST /stand-in/faults': (body) => {
      const wrong = Object.keys(body).filter((name) => !Object.hasOwn(FAULTS, name) || !FAULTS[name](body[name]));
      if (wrong.length) {
        return [400, { error: `not a fault or not a valid value: ${wrong.join(', ')} (refuseSignIn, failInsert and failLogout take true or false, slowMs 0 to ${MAX_SLOW_MS})` }];
      }
      Object.assign(faults, body);
      return [200, { faults }];
    },
    'GET /stand-in/requests': () => [200, { requests: served }],
  };
}
