// The stand-in's data: an embedded Postgres (PGlite) set up like a hosted project, with the
// project's migrations from backend/supabase/migrations applied unchanged, in order.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PGlite } from '@electric-sql/pglite';

const here = path.dirname(fileURLToPath(import.meta.url));
export const MIGRATIONS_DIR = path.resolve(here, '../../backend/supabase/migrations');

// The database roles a request may act as; any other role claim is refused.
export const CLIENT_ROLES = new Set(['anon', 'authenticated', 'service_role']);

// ticketTtlSeconds: lifetime of new pairing tickets, or null for the migration's default.
export async function openDatabase({ ticketTtlSeconds = null } = {}) {
  return prepareDatabase(await PGlite.create(), { ticketTtlSeconds });
}

// Sets up an empty database (anything with PGlite's query, exec and transaction) like a
// hosted project and applies the migrations.
export async function prepareDatabase(db, { ticketTtlSeconds = null } = {}) {
  await db.exec(fs.readFileSync(path.join(here, 'platform.sql'), 'utf8'));
  const migrations = fs.readdirSync(MIGRATIONS_DIR).filter((name) => name.endsWith('.sql')).sort();
  for (const name of migrations) {
    try {
      await db.exec(fs.readFileSync(path.join(MIGRATIONS_DIR, name), 'utf8'));
    } catch (error) {
      throw new Error(`migration ${name}: ${error.message}`);
    }
  }
  if (ticketTtlSeconds !== null) {
    await db.query("select set_config('app.pairing_ticket_ttl_seconds', $1, false)", [String(ticketTtlSeconds)]);
  }
  return db;
}

// Runs fn(tx) in one transaction as `role` with these JWT claims, as the hosted API runs a
// request, so that the table rights and row-level security of that role apply. A throw
// from fn rolls everything back.
export function asRole(db, role, claims, fn) {
  if (!CLIENT_ROLES.has(role)) throw new Error(`not a client role: ${role}`);
  return db.transaction(async (tx) => {
    await tx.query("select set_config('request.jwt.claims', $1, true)", [JSON.stringify(claims)]);
    await tx.exec(`set local role ${role}`);
    return fn(tx);
  });
}
