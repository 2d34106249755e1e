-- Pairing tickets: the short-lived, single-use login tickets that the desktop panel shows
-- as a QR code and that a phone redeems.
--
-- Who may do what:
--   * a signed-in user creates tickets for themself; the database chooses every value
--     (id, owner, expiry, status), the client cannot;
--   * a signed-in user reads only their own tickets (the panel polls for the redemption);
--   * no client updates or deletes a ticket; the only change is the redemption, done by
--     redeem_pairing_ticket: once, before expiry, by the phone side's server (service role)
--     or by a phone signed in to the ticket's owner.

-- Lifetime of a new ticket in seconds: the setting app.pairing_ticket_ttl_seconds when it
-- holds a whole number (local test servers set it), otherwise 300 (five minutes).
create function public.pairing_ticket_lifetime()
returns interval
language sql
stable
set search_path = ''
as $$
  select make_interval(secs => case
    when current_setting('app.pairing_ticket_ttl_seconds', true) ~ '^[0-9]{1,6}$'
      then current_setting('app.pairing_ticket_ttl_seconds', true)::integer
    else 300
  end);
$$;

create table public.pairing_tickets (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  status text not null default 'pending' check (status in ('pending', 'redeemed')),
  device_label text check (char_length(device_label) <= 64),
  created_at timestamptz not null default now(),
  expires_at timestamptz not null default now() + public.pairing_ticket_lifetime()
);

create index pairing_tickets_user_id_idx on public.pairing_tickets (user_id);

alter table public.pairing_tickets enable row level security;

create policy "owners read their tickets" on public.pairing_tickets
  for select to authenticated
  using ((select auth.uid()) = user_id);

create policy "users create tickets for themselves" on public.pairing_tickets
  for insert to authenticated
  with check ((select auth.uid()) = user_id);

-- Client roles get new tables with every right; keep only reading and inserting. Of the
-- columns, an insert may name only the owner (which the policy above pins to the caller):
-- id, status, label and both times always come from the defaults.
revoke all on table public.pairing_tickets from anon, authenticated;
grant select on table public.pairing_tickets to authenticated;
grant insert (user_id) on table public.pairing_tickets to authenticated;

-- Redeems a pending, unexpired ticket and records the phone's name. Returns the owner's id
-- (whom the phone signs in as), or null when the ticket is unknown, expired, already
-- redeemed, or belongs to another user than a signed-in caller: one answer for all, so a
-- caller learns nothing about tickets it may not redeem.
create function public.redeem_pairing_ticket(ticket_id uuid, label text)
returns uuid
language plpgsql
security definer
set search_path = ''
as $$
declare
  owner uuid;
begin
  update public.pairing_tickets as t
     set status = 'redeemed',
         device_label = nullif(left(btrim(label), 64), '')
   where t.id = ticket_id
     and t.status = 'pending'
     and t.expires_at > now()
     and ((select auth.jwt() ->> 'role') = 'service_role' or t.user_id = (select auth.uid()))
  returning t.user_id into owner;
  return owner;
end;
$$;

revoke all on function public.redeem_pairing_ticket(uuid, text) from public, anon;
grant execute on function public.redeem_pairing_ticket(uuid, text) to authenticated, service_role;
