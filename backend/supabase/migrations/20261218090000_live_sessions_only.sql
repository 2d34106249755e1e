-- Tickets and phones answer only to a session that still exists. Ending a session (a sign-out,
-- the "others" scope included) deletes its row of auth.sessions, but its access token stays
-- valid until it expires, up to an hour. Without this, a phone cut off that way could mint a
-- ticket or read the one on screen, have it redeemed and come back with a fresh session; read
-- the phone list; or fill the pending-ticket limit so that no new code can be shown.

-- Whether the request's token belongs to a session that still exists: its session_id claim
-- names a row of auth.sessions of the token's user. False for a token without a session (the
-- anonymous key, the service role). Security definer, as the client roles cannot read
-- auth.sessions.
create function public.caller_session_exists()
returns boolean
language sql
stable
security definer
set search_path = ''
as $$
  select exists (
    select 1 from auth.sessions s
     where s.id = (select nullif(auth.jwt() ->> 'session_id', '')::uuid)
       and s.user_id = (select auth.uid())
  );
$$;

revoke all on function public.caller_session_exists() from public, anon;
grant execute on function public.caller_session_exists() to authenticated;

alter policy "owners read their tickets" on public.pairing_tickets
  using ((select auth.uid()) = user_id and (select public.caller_session_exists()));

alter policy "users create tickets for themselves" on public.pairing_tickets
  with check ((select auth.uid()) = user_id and (select public.caller_session_exists()));

alter policy "owners read their phones" on public.paired_phones
  using ((select auth.uid()) = user_id and (select public.caller_session_exists()));

-- As before, and a signed-in caller redeems only while its session exists, so that an ended
-- session cannot use up the codes on screen or add phones to the list.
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
     and ((select auth.jwt() ->> 'role') = 'service_role'
          or (t.user_id = (select auth.uid()) and (select public.caller_session_exists())))
  returning t.user_id, t.device_label into ticket_owner, phone_label;
  if ticket_owner is not null then
    insert into public.paired_phones (user_id, label) values (ticket_owner, phone_label);
  end if;
  return ticket_owner;
end;
$$;

-- As before, and an ended session revokes nothing (it would hide phones that joined since).
create or replace function public.revoke_paired_phones()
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
       and (select public.caller_session_exists())
    returning 1
  )
  select count(*)::integer from revoked;
$$;
