-- Paired phones: one row for every redeemed pairing ticket, so that the owner can see which
-- phones joined and cut them all off. Tickets are purged after a day; these rows stay.
--
-- Who may do what:
--   * a signed-in user reads only their own phones;
--   * no client inserts, updates or deletes a row: redeem_pairing_ticket adds it in the same
--     transaction as the redemption, and revoke_paired_phones marks the caller's phones revoked.

create table public.paired_phones (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  label text check (char_length(label) <= 64),
  joined_at timestamptz not null default now(),
  -- Null while the phone may still be signed in.
  revoked_at timestamptz
);

create index paired_phones_user_id_joined_at_idx on public.paired_phones (user_id, joined_at);

alter table public.paired_phones enable row level security;

create policy "owners read their phones" on public.paired_phones
  for select to authenticated
  using ((select auth.uid()) = user_id);

revoke all on table public.paired_phones from anon, authenticated;
grant select on table public.paired_phones to authenticated;

-- As before, and the phone that redeemed is recorded with the ticket's owner and label.
create or replace function public.redeem_pairing_ticket(ticket_id uuid, label text)
returns uuid
language plpgsql
security definer
set search_path = ''
as $$
declare
  ticket_owner uuid;
  phone_label text;
begin
  update public.pairing_tickets as t
     set status = 'redeemed',
         device_label = nullif(left(btrim(label), 64), '')
   where t.id = ticket_id
     and t.status = 'pending'
     and t.expires_at > now()
     and ((select auth.jwt() ->> 'role') = 'service_role' or t.user_id = (select auth.uid()))
  returning t.user_id, t.device_label into ticket_owner, phone_label;
  if ticket_owner is not null then
    insert into public.paired_phones (user_id, label) values (ticket_owner, phone_label);
  end if;
  return ticket_owner;
end;
$$;

-- Marks every active phone of the caller revoked and returns how many. Ending the phones'
-- sessions is the auth service's part (a sign-out of every other session); this keeps the
-- list in step with it.
create function public.revoke_paired_phones()
returns integer
language sql
security definer
set search_path = ''
as $$
  with revoked as (
    update public.paired_phones p
       set revoked_at = now()
     where p.user_id = (select auth.uid())
       and p.revoked_at is null
    returning 1
  )
  select count(*)::integer from revoked;
$$;

revoke all on function public.revoke_paired_phones() from public, anon, service_role;
grant execute on function public.revoke_paired_phones() to authenticated;
