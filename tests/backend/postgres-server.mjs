// A throw-away PostgreSQL 15 server (Debian's postgresql-15) for the schema tests: a new
// cluster in a temporary folder, run by an unprivileged user (postgres when the tests run as
// root), on a free loopback port with a random password; close() ends it and removes the folder.
import crypto from 'node:crypto';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { endTree, freePort, runTool, within } from '../e2e/harness.mjs';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { Client } = createRequire(path.join(top, 'tools/backend/package.json'))('pg');
const BIN = '/usr/lib/postgresql/15/bin';
const START_TIMEOUT_MS = 120_000;

// The command prefix that runs a program as the server's user, who is given `dir` and its files.
async function serverUser(dir) {
  if (process.getuid() !== 0) return [];
  const [uid, gid] = (await Promise.all([runTool('id', ['-u', 'postgres']), runTool('id', ['-g', 'postgres'])])).map(Number);
  for (const entry of [dir, ...fs.readdirSync(dir).map((name) => path.join(dir, name))]) fs.chownSync(entry, uid, gid);
  return ['setpriv', `--reuid=${uid}`, `--regid=${gid}`, '--clear-groups', '--'];
}

function run(prefix, program, args, options) {
  const [command, ...rest] = [...prefix, path.join(BIN, program), ...args];
  return runTool(command, rest, options);
}

function waitUntilReady(server) {
  let log = '';
  const ready = new Promise((resolve, reject) => {
    server.stderr.on('data', (chunk) => {
      log += chunk;
      if (log.includes('database system is ready to accept connections')) resolve();
    });
    server.on('exit', (code) => reject(new Error(`postgres ended (${code}): ${log.trim()}`)));
  });
  return within(ready, START_TIMEOUT_MS, 'postgres to accept connections');
}

// A database with PGlite's query, exec, transaction and close on one connection.
function asDatabase(client, stop) {
  const db = {
    query: (sql, params) => client.query(sql, params),
    exec: (sql) => client.query(sql),
    async transaction(fn) {
      await client.query('begin');
      try {
        const result = await fn(db);
        await client.query('commit');
        return result;
      } catch (error) {
        await client.query('rollback');
        throw error;
      }
    },
    close: stop,
  };
  return db;
}

export async function startPostgres() {
  if (!fs.existsSync(path.join(BIN, 'postgres'))) throw new Error('PostgreSQL 15 is missing: run scripts/setup.sh');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rdk-postgres-'));
  let server;
  let client;
  const stop = async () => {
    await client?.end().catch(() => {});
    await endTree(server);
    fs.rmSync(dir, { recursive: true, force: true });
  };
  try {
    const password = crypto.randomBytes(24).toString('base64url');
    fs.writeFileSync(path.join(dir, 'password'), password, { mode: 0o600 });
    const asUser = await serverUser(dir);
    const data = path.join(dir, 'data');
    await run(asUser, 'initdb', ['-D', data, '-U', 'tests', '--auth=scram-sha-256', `--pwfile=${path.join(dir, 'password')}`,
      '-E', 'UTF8', '--locale=C', '--no-sync'], { timeout: START_TIMEOUT_MS });
    const port = await freePort();
    const [command, ...args] = [...asUser, path.join(BIN, 'postgres'), '-D', data, '-p', String(port),
      '-c', 'listen_addresses=127.0.0.1', '-c', `unix_socket_directories=${dir}`, '-c', 'fsync=off'];
    server = spawn(command, args, { stdio: ['ignore', 'ignore', 'pipe'] });
    await waitUntilReady(server);
    client = new Client({ host: '127.0.0.1', port, user: 'tests', password, database: 'postgres' });
    await client.connect();
    return asDatabase(client, stop);
  } catch (error) {
    await stop();
    throw error;
  }
}
