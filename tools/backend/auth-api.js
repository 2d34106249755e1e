// The auth service's HTTP endpoints under /auth/v1 that the panel uses, with its error
// bodies: {"code": status, "error_code": ..., "msg": ...}.
import { AuthError } from './accounts.js';

export function authRoutes(accounts, faults) {
  const routes = {
    'POST /auth/v1/token': async ({ url, body }) => {
      const grant = url.searchParams.get('grant_type');
      if (grant === 'password') {
        if (faults.refuseSignIn) throw new AuthError(400, 'invalid_credentials', 'Invalid login credentials');
        return [200, await accounts.signInWithPassword(body.email, body.password)];
      }
      if (grant === 'refresh_token') return [200, await accounts.refresh(body.refresh_token)];
      throw new AuthError(400, 'validation_failed', `unsupported grant_type: ${grant}`);
    },
    'GET /auth/v1/user': async ({ req }) => {
      const claims = await accounts.requireSession(req.headers.authorization);
      return [200, await accounts.user(claims.sub)];
    },
    // Only the metadata can change here; e-mail, phone and password changes are refused.
    'PUT /auth/v1/user': async ({ req, body }) => {
      const claims = await accounts.requireSession(req.headers.authorization);
      const unsupported = ['email', 'phone', 'password', 'nonce'].filter((key) => body[key] != null);
      if (unsupported.length) throw new AuthError(422, 'validation_failed', `not supported here: ${unsupported.join(', ')}`);
      if (body.data != null) {
        if (typeof body.data !== 'object' || Array.isArray(body.data)) throw new AuthError(400, 'validation_failed', 'data must be an object');
        await accounts.updateUserMetadata(claims.sub, body.data);
      }
      return [200, await accounts.user(claims.sub)];
    },
    'POST /auth/v1/logout': async ({ req, url }) => {
      if (faults.failLogout) return [503, { code: 503, error_code: 'unavailable', msg: 'Service unavailable' }];
      const claims = await accounts.requireSession(req.headers.authorization);
      await accounts.signOut(claims, url.searchParams.get('scope') || 'global');
      return [204, null];
    },
  };
  return async (route, request) => {
    if (!Object.hasOwn(routes, route)) return [404, { code: 404, error_code: 'not_found', msg: 'Not found' }];
    try {
      return await routes[route](request);
    } catch (error) {
      if (!(error instanceof AuthError)) throw error;
      return [error.status, { code: error.status, error_code: error.code, msg: error.message }];
    }
  };
}
