// The table API under /rest/v1/{table} for tables in the public schema, with the request
// conventions of the hosted one: `select` lists, `col=op.value` filters (eq, neq, gt, gte,
// lt, lte, is), `Prefer: return=representation`, single-object answers through
// `Accept: application/vnd.pgrst.object+json`, and {code, message, details, hint} errors;
// and POST /rest/v1/rpc/{function} for functions of the public schema that return one value.
// Every request runs as the caller's role, so the rights and policies decide.
import { asRole, CLIENT_ROLES } from './database.js';

const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*$/;
const OPERATORS = { eq: '=', neq: '<>', gt: '>', gte: '>=', lt: '<', lte: '<=' };
const IS_VALUES = { null: 'null', true: 'true', false: 'false', unknown: 'unknown' };
const RESERVED = new Set(['select', 'columns', 'order', 'limit', 'offset', 'on_conflict', 'and', 'or', 'not']);
const SUPPORTED_RESERVED = new Set(['select', 'columns']);

export class RestError extends Error {
  constructor(status, code, message, details = null, hint = null) {
    super(message);
    Object.assign(this, { status, code, details, hint });
  }
}

const quote = (name) => `"${name}"`;
const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// HTTP status of a database error, as the hosted table API maps SQLSTATEs.
function statusOf(sqlState, role) {
  if (sqlState === '42501') return role === 'anon' ? 401 : 403;
  if (sqlState === '23505' || sqlState === '23503') return 409;
  if (sqlState === '42P01' || sqlState === '42883') return 404;
  if (sqlState === 'P0001') return 400;
  if (/^(08|53|54|55|57|58)/.test(sqlState)) return 503;
  if (/^(09|0L|0P|25|2D|38|39|3B|40|F0|HV|P0|XX)/.test(sqlState)) return 500;
  return 400;
}

export function restRoutes({ db, accounts, apiKey, faults }) {
  const columnsOf = new Map();
  async function tableColumns(table) {
    if (!columnsOf.has(table)) {
      const { rows } = await db.query(
        "select column_name from information_schema.columns where table_schema = 'public' and table_name = $1 order by ordinal_position",
        [table]);
      if (!rows.length) return null;
      columnsOf.set(table, rows.map((row) => row.column_name));
    }
    return columnsOf.get(table);
  }

  // The role and claims of the caller: anonymous with the bare key, else from its token.
  async function caller(authorization) {
    const token = /^Bearer (\S+)$/i.exec(authorization || '')?.[1];
    if (!token || token === apiKey) return { role: 'anon', claims: { role: 'anon' } };
    let claims;
    try {
      claims = await accounts.verifyAccessToken(token);
    } catch (error) {
      const expired = /expired/.test(error.message);
      throw new RestError(401, expired ? 'PGRST303' : 'PGRST301', expired ? 'JWT expired' : 'JWSError JWSInvalidSignature');
    }
    if (!CLIENT_ROLES.has(claims.role)) throw new RestError(401, 'PGRST301', `role "${claims.role}" does not exist`);
    return { role: claims.role, claims };
  }

  function columnList(text, columns, table) {
    const names = text.split(',').map((name) => name.trim().replace(/^"(.*)"$/, '$1')).filter(Boolean);
    for (const name of names) {
      if (name === '*') continue;
      if (!IDENTIFIER.test(name)) throw new RestError(400, 'PGRST100', `"${name}" is not a column name this server understands`);
      if (!columns.includes(name)) throw new RestError(400, '42703', `column ${table}.${name} does not exist`);
    }
    return names;
  }

  // The returned columns, qualified like the filters.
  function selection(url, columns, table) {
    const target = `public.${quote(table)}`;
    const names = columnList(url.searchParams.get('select') || '*', columns, table);
    return names.map((name) => `${target}.${name === '*' ? '*' : quote(name)}`).join(', ') || `${target}.*`;
  }

  // WHERE clause and its parameters, numbered from firstParam; the column names are
  // qualified, as an update also sees the columns of its new values.
  function filters(url, columns, table, firstParam) {
    const column = (name) => `public.${quote(table)}.${quote(name)}`;
    const clauses = [];
    const params = [];
    for (const [name, value] of url.searchParams) {
      if (RESERVED.has(name)) {
        if (SUPPORTED_RESERVED.has(name)) continue;
        throw new RestError(400, 'PGRST100', `"${name}" is not supported by this server`);
      }
      columnList(name, columns, table);
      const dot = value.indexOf('.');
      const operator = value.slice(0, dot);
      const operand = value.slice(dot + 1);
      if (operator === 'is' && Object.hasOwn(IS_VALUES, operand)) {
        clauses.push(`${column(name)} is ${IS_VALUES[operand]}`);
      } else if (dot > 0 && Object.hasOwn(OPERATORS, operator)) {
        params.push(operand);
        clauses.push(`${column(name)} ${OPERATORS[operator]} $${firstParam + params.length - 1}`);
      } else {
        throw new RestError(400, 'PGRST100', `"${value}" is not a filter this server understands`, 'failed to parse filter');
      }
    }
    return { where: clauses.length ? `where ${clauses.join(' and ')}` : '', params };
  }

  // The statement that reads or writes the rows; with a returning list it yields them.
  function statement(method, url, table, columns, body, returning) {
    const target = `public.${quote(table)}`;
    const back = returning ? ` returning ${returning}` : '';
    if (method === 'GET') {
      const { where, params } = filters(url, columns, table, 1);
      return { sql: `select ${returning} from ${target} ${where}`, params };
    }
    if (method === 'DELETE') {
      const { where, params } = filters(url, columns, table, 1);
      return { sql: `delete from ${target} ${where}${back}`, params };
    }
    if (method === 'POST') {
      const rows = Array.isArray(body) ? body : [body];
      if (!rows.every(isObject)) throw new RestError(400, 'PGRST102', 'Empty or invalid json');
      const named = url.searchParams.get('columns') || [...new Set(rows.flatMap(Object.keys))].join(',');
      const names = columnList(named, columns, table).filter((name) => name !== '*');
      if (!names.length) {
        // Rows that name no column are all defaults.
        return { sql: `insert into ${target} select from generate_series(1, $1::int)${back}`, params: [rows.length] };
      }
      const list = names.map(quote).join(', ');
      return {
        sql: `insert into ${target} (${list}) select ${list} from json_populate_recordset(null::${target}, $1)${back}`,
        params: [JSON.stringify(rows)],
      };
    }
    if (!isObject(body)) throw new RestError(400, 'PGRST102', 'Empty or invalid json');
    const names = columnList(Object.keys(body).join(','), columns, table).filter((name) => name !== '*');
    if (!names.length) throw new RestError(400, 'PGRST102', 'Empty or invalid json');
    const { where, params } = filters(url, columns, table, 2);
    const assignments = names.map((name) => `${quote(name)} = changes.${quote(name)}`).join(', ');
    return {
      sql: `update ${target} set ${assignments} from json_populate_record(null::${target}, $1) as changes ${where}${back}`,
      params: [JSON.stringify(body), ...params],
    };
  }

  const answerTable = async ({ req, url, body, table }) => {
    let role = 'anon';
    try {
      const columns = IDENTIFIER.test(table) ? await tableColumns(table) : null;
      if (!columns) throw new RestError(404, 'PGRST205', `Could not find the table 'public.${table}' in the schema cache`);
      const method = req.method === 'HEAD' ? 'GET' : req.method;
      if (!['GET', 'POST', 'PATCH', 'DELETE'].includes(method)) throw new RestError(405, 'PGRST117', `Unsupported HTTP method: ${req.method}`);
      const who = await caller(req.headers.authorization);
      role = who.role;
      if (method === 'POST' && faults.failInsert) throw new RestError(500, 'XX000', 'stand-in fault: the insert failed');

      const prefer = (req.headers.prefer || '').split(',').map((item) => item.trim());
      const representation = method === 'GET' || prefer.includes('return=representation');
      const single = /^application\/vnd\.pgrst\.object\+json/.test(req.headers.accept || '');
      const returning = representation ? selection(url, columns, table) : null;
      const { sql, params } = statement(method, url, table, columns, body, returning);
      const result = await runAs(db, who, sql, params, representation, single);

      const status = method === 'POST' ? 201 : representation ? 200 : 204;
      if (!representation) return [status, null, { 'Content-Range': '*/*' }];
      const headers = { 'Content-Range': result.count ? `0-${result.count - 1}/*` : '*/*' };
      if (!single) return [status, result.list, headers];
      return [status, result.first, { ...headers, 'Content-Type': 'application/vnd.pgrst.object+json; charset=utf-8' }];
    } catch (error) {
      return failureAnswer(error, role);
    }
  };

  // The body's members are the named arguments; the answer is the function's value as JSON.
  const answerRpc = async ({ req, body, fn }) => {
    let role = 'anon';
    try {
      if (!IDENTIFIER.test(fn)) throw new RestError(404, 'PGRST202', `Could not find the function public.${fn} in the schema cache`);
      if (req.method !== 'POST') throw new RestError(405, 'PGRST117', `Unsupported HTTP method: ${req.method}`);
      if (!isObject(body)) throw new RestError(400, 'PGRST102', 'Empty or invalid json');
      const names = Object.keys(body);
      const wrong = names.find((name) => !IDENTIFIER.test(name));
      if (wrong !== undefined) throw new RestError(400, 'PGRST100', `"${wrong}" is not an argument name this server understands`);
      const who = await caller(req.headers.authorization);
      role = who.role;
      const args = names.map((name, i) => `${quote(name)} => $${i + 1}`).join(', ');
      const values = names.map((name) => argumentText(body[name]));
      const { rows } = await asRole(db, who.role, who.claims,
        (tx) => tx.query(`select coalesce(to_json(public.${quote(fn)}(${args}))::text, 'null') as result`, values));
      return [200, rows[0].result];
    } catch (error) {
      return failureAnswer(error, role);
    }
  };

  return { table: answerTable, rpc: answerRpc };
}

// An argument as the database reads it: text as is, anything else as its JSON text.
function argumentText(value) {
  if (value === null || typeof value === 'string') return value;
  return JSON.stringify(value);
}

// The stand-in's own refusals as they are; database errors with the status of their SQLSTATE.
function failureAnswer(error, role) {
  if (error instanceof RestError) return [error.status, restErrorBody(error)];
  if (typeof error.code !== 'string' || !/^[0-9A-Z]{5}$/.test(error.code)) throw error;
  const answer = { code: error.code, details: error.detail ?? null, hint: error.hint ?? null, message: error.message };
  return [statusOf(error.code, role), answer];
}

function restErrorBody(error) {
  return { code: error.code, details: error.details, hint: error.hint, message: error.message };
}

// Runs the statement as the caller; a single-object answer that is not exactly one row
// undoes the statement, as the hosted API does.
async function runAs(db, { role, claims }, sql, params, representation, single) {
  return asRole(db, role, claims, async (tx) => {
    if (!representation) {
      await tx.query(sql, params);
      return null;
    }
    const { rows } = await tx.query(
      `with picked as (${sql}) select coalesce(json_agg(picked), '[]')::text as list,
         (json_agg(picked) -> 0)::text as first, count(*)::int as count from picked`, params);
    const result = rows[0];
    if (single && result.count !== 1) {
      throw new RestError(406, 'PGRST116', 'Cannot coerce the result to a single JSON object', `The result contains ${result.count} rows`);
    }
    return result;
  });
}
