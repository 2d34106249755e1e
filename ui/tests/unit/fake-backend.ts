// A scripted stand-in for the backend client's auth and `pairing_tickets` calls, for the QR
// area's rules under fake timers. Tests mock the panel's backend client with `fakeBackend.client`.

export interface FakeTicket {
  id: string;
  expires_at: string;
  status: string;
  device_label: string | null;
}

type Reply<T> = { data: T; error: { message: string } | null };
type Gate = () => Promise<void>;

const open: Gate = () => Promise.resolve();

// The real client's storage key, handed over by the test's mock of the client module (this file
// cannot import that module: the mock imports this file).
let sessionKey: string | null = null;
export function storeSessionsUnder(key: string): void {
  sessionKey = key;
}

class FakeBackend {
  session: { access_token: string; expires_at?: number; user: { id: string } } | null = null;
  refreshWorks = true;
  signOuts = 0;
  refreshes = 0;
  tickets: FakeTicket[] = [];
  ticketLifetimeMs = 60_000;
  insertFailure: string | null = null;
  insertGivesNoRow = false;
  // Hold an insert or a read back until the test lets it through.
  insertGate: Gate = open;
  readGate: Gate = open;
  reads: string[] = [];

  reset(): void {
    Object.assign(this, { ...new FakeBackend(), client: this.client });
  }

  // Stored too, as the real client stores it: the panel reads who is signed in from there.
  signIn(userId = "user-1", expiresInS = 3_600): void {
    this.session = { access_token: `at-${userId}`, expires_at: Math.floor(Date.now() / 1000) + expiresInS, user: { id: userId } };
    if (sessionKey) localStorage.setItem(sessionKey, JSON.stringify(this.session));
  }

  redeem(id: string, label: string | null): void {
    const ticket = this.tickets.find((t) => t.id === id)!;
    ticket.status = "redeemed";
    ticket.device_label = label;
  }

  private async insert(): Promise<Reply<{ id: string; expires_at: string } | null>> {
    await this.insertGate();
    if (this.insertFailure) return { data: null, error: { message: this.insertFailure } };
    if (this.insertGivesNoRow) return { data: null, error: null };
    const ticket = {
      id: `tk-${this.tickets.length + 1}`,
      expires_at: new Date(Date.now() + this.ticketLifetimeMs).toISOString(),
      status: "pending",
      device_label: null,
    };
    this.tickets.push(ticket);
    return { data: { id: ticket.id, expires_at: ticket.expires_at }, error: null };
  }

  private async read(id: string): Promise<Reply<{ status: string; device_label: string | null } | null>> {
    this.reads.push(id);
    await this.readGate();
    const ticket = this.tickets.find((t) => t.id === id);
    return { data: ticket ? { status: ticket.status, device_label: ticket.device_label } : null, error: null };
  }

  readonly client = {
    auth: {
      getSession: async () => ({ data: { session: this.session }, error: null }),
      refreshSession: async () => {
        this.refreshes += 1;
        if (!this.refreshWorks || !this.session) return { data: { session: null }, error: { message: "refresh refused" } };
        this.signIn(this.session.user.id);
        return { data: { session: this.session }, error: null };
      },
      signOut: async () => {
        this.signOuts += 1;
        this.session = null;
        return { error: null };
      },
    },
    from: (table: string) => {
      if (table !== "pairing_tickets") throw new Error(`unexpected table ${table}`);
      return {
        insert: () => ({ select: () => ({ maybeSingle: () => this.insert() }) }),
        select: () => ({ eq: (_: string, id: string) => ({ maybeSingle: () => this.read(id) }) }),
      };
    },
  };
}

export const fakeBackend = new FakeBackend();
