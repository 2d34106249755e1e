// Users, sessions and tokens of the auth service: password sign-in, rotating refresh tokens,
// HS256 access tokens, user metadata and sign-out. Failures are AuthError with the hosted
// service's status and error code.
import crypto from 'node:crypto';
import { promisify } from 'node:util';
import { SignJWT, jwtVerify, errors as joseErrors } from 'jose';

const scrypt = promisify(crypto.scrypt);

export class AuthError extends Error {
  constructor(status, code, message) {
    super(message);
    this.status = status;
    this.code = code;
  }
}

const INVALID_LOGIN = () => new AuthError(400, 'invalid_credentials', 'Invalid login credentials');

async function hashPassword(password, salt = crypto.randomBytes(16)) {
  const hash = await scrypt(password, salt, 32);
  return `scrypt$${salt.toString('hex')}$${hash.toString('hex')}`;
}

async function passwordMatches(password, stored) {
  const [, salt, hash] = stored.split('$');
  const candidate = (await hashPassword(password, Buffer.from(salt, 'hex'))).split('$')[2];
  return crypto.timingSafeEqual(Buffer.from(candidate, 'hex'), Buffer.from(hash, 'hex'));
}

// What an unknown address is checked against: derived once, so that signing in as one costs
// the same single derivation as a known address and the answer time tells nothing.
const UNKNOWN_USER_HASH = hashPassword('unknown user');

const tokenHash = (token) => crypto.createHash('sha256').update(token).digest('hex');

// The user as the auth API shows it.
const USER_JSON = `jsonb_build_object(
  'id', u.id, 'aud', 'authenticated', 'role', 'authenticated', 'email', u.email,
  'email_confirmed_at', u.created_at, 'confirmed_at', u.created_at, 'phone', '',
  'last_sign_in_at', u.last_sign_in_at, 'app_metadata', u.raw_app_meta_data,
  'user_metadata', u.raw_user_meta_data, 'identities', '[]'::jsonb,
  'created_at', u.created_at, 'updated_at', u.updated_at, 'is_anonymous', false) as user`;

export class Accounts {
  // accessTtl and reuseWindow in seconds; issuer names the auth service in the tokens.
  constructor(db, { jwtSecret, accessTtl, reuseWindow, issuer }) {
    this.db = db;
    this.secret = new TextEncoder().encode(jwtSecret);
    this.accessTtl = accessTtl;
    this.reuseWindow = reuseWindow;
    this.issuer = issuer;
  }

  async addUser(email, password, userMetadata = {}) {
    const { rows } = await this.db.query(
      'insert into auth.users (email, encrypted_password, raw_user_meta_data) values ($1, $2, $3) returning id',
      [email.toLowerCase(), await hashPassword(password), JSON.stringify(userMetadata)]);
    return rows[0].id;
  }

  async signInWithPassword(email, password) {
    if (typeof email !== 'string' || typeof password !== 'string') throw INVALID_LOGIN();
    const { rows } = await this.db.query('select id, encrypted_password from auth.users where email = $1', [email.toLowerCase()]);
    const stored = rows[0]?.encrypted_password ?? (await UNKNOWN_USER_HASH);
    if (!(await passwordMatches(password, stored)) || !rows[0]) throw INVALID_LOGIN();
    await this.db.query('update auth.users set last_sign_in_at = now() where id = $1', [rows[0].id]);
    return this.startSession(rows[0].id);
  }

  // A new session of the user, with its own refresh family.
  async startSession(userId) {
    const session = (await this.db.query('insert into auth.sessions (user_id) values ($1) returning id', [userId])).rows[0];
    return this.issueSession(session.id);
  }

  // Each refresh token works once; the answer carries its successor. A used token that comes
  // back within the reuse window (a client that lost the answer, or two tabs refreshing at
  // once) gets another successor; later, it counts as stolen and ends the session's whole
  // refresh family, the successors included, as the hosted service does.
  async refresh(refreshToken) {
    if (typeof refreshToken !== 'string' || !refreshToken) {
      throw new AuthError(400, 'validation_failed', 'refresh_token required');
    }
    const hash = tokenHash(refreshToken);
    const rotated = await this.db.query(
      'update auth.refresh_tokens set revoked_at = now() where token_hash = $1 and revoked_at is null returning session_id', [hash]);
    if (rotated.rows.length) return this.issueSession(rotated.rows[0].session_id);
    const { rows } = await this.db.query(
      `select t.session_id, now() - t.revoked_at < make_interval(secs => $2) as retry,
              exists (select 1 from auth.refresh_tokens f where f.session_id = t.session_id and f.revoked_at is null) as alive
         from auth.refresh_tokens t where t.token_hash = $1`, [hash, this.reuseWindow]);
    if (!rows.length) throw new AuthError(400, 'refresh_token_not_found', 'Invalid Refresh Token: Refresh Token Not Found');
    const [{ session_id: sessionId, retry, alive }] = rows;
    if (retry && alive) return this.issueSession(sessionId);
    await this.db.query('update auth.refresh_tokens set revoked_at = now() where session_id = $1 and revoked_at is null', [sessionId]);
    throw new AuthError(400, 'refresh_token_already_used', 'Invalid Refresh Token: Already Used');
  }

  async issueSession(sessionId) {
    const user = await this.userOfSession(sessionId);
    const refreshToken = crypto.randomBytes(24).toString('base64url');
    await this.db.query('insert into auth.refresh_tokens (token_hash, session_id) values ($1, $2)', [tokenHash(refreshToken), sessionId]);
    const issuedAt = Math.floor(Date.now() / 1000);
    const expiresAt = issuedAt + this.accessTtl;
    const accessToken = await new SignJWT({
      email: user.email,
      phone: '',
      app_metadata: user.app_metadata,
      user_metadata: user.user_metadata,
      role: 'authenticated',
      aal: 'aal1',
      amr: [{ method: 'password', timestamp: issuedAt }],
      session_id: sessionId,
      is_anonymous: false,
    })
      .setProtectedHeader({ alg: 'HS256', typ: 'JWT' })
      .setSubject(user.id)
      .setAudience('authenticated')
      .setIssuer(this.issuer)
      .setIssuedAt(issuedAt)
      .setExpirationTime(expiresAt)
      .sign(this.secret);
    return {
      access_token: accessToken,
      token_type: 'bearer',
      expires_in: this.accessTtl,
      expires_at: expiresAt,
      refresh_token: refreshToken,
      user,
    };
  }

  async userOfSession(sessionId) {
    const { rows } = await this.db.query(
      `select ${USER_JSON} from auth.sessions s join auth.users u on u.id = s.user_id where s.id = $1`, [sessionId]);
    if (!rows.length) throw new AuthError(403, 'session_not_found', 'Session from session_id claim in JWT does not exist');
    return rows[0].user;
  }

  // The claims of a valid access token; throws the auth API's answer otherwise.
  async verifyAccessToken(token) {
    try {
      const { payload } = await jwtVerify(token, this.secret, { algorithms: ['HS256'] });
      return payload;
    } catch (error) {
      const reason = error instanceof joseErrors.JWTExpired ? 'token has invalid claims: token is expired' : error.message;
      throw new AuthError(403, 'bad_jwt', `invalid JWT: unable to parse or verify signature, ${reason}`);
    }
  }

  // The claims of a token whose session still exists (the auth API's own endpoints ask for
  // both; the table API checks the token alone).
  async requireSession(authorization) {
    const token = /^Bearer (\S+)$/i.exec(authorization || '')?.[1];
    if (!token) throw new AuthError(401, 'no_authorization', 'This endpoint requires a valid Bearer token');
    const claims = await this.verifyAccessToken(token);
    await this.userOfSession(claims.session_id);
    return claims;
  }

  // Sets or, with null, removes the given top-level keys of the user's metadata.
  async updateUserMetadata(userId, changes) {
    const { rows } = await this.db.query('select raw_user_meta_data as meta from auth.users where id = $1', [userId]);
    const meta = { ...rows[0].meta };
    for (const [key, value] of Object.entries(changes)) {
      if (value === null) delete meta[key];
      else meta[key] = value;
    }
    await this.db.query('update auth.users set raw_user_meta_data = $2, updated_at = now() where id = $1', [userId, JSON.stringify(meta)]);
  }

  async user(userId) {
    return (await this.db.query(`select ${USER_JSON} from auth.users u where u.id = $1`, [userId])).rows[0].user;
  }

  // global: every session of the user; local: this one; others: all but this one.
  async signOut(claims, scope) {
    const statements = {
      global: ['delete from auth.sessions where user_id = $1', [claims.sub]],
      local: ['delete from auth.sessions where id = $1', [claims.session_id]],
      others: ['delete from auth.sessions where user_id = $1 and id <> $2', [claims.sub, claims.session_id]],
    };
    if (!Object.hasOwn(statements, scope)) throw new AuthError(400, 'validation_failed', 'Unsupported logout scope');
    await this.db.query(...statements[scope]);
  }
}
