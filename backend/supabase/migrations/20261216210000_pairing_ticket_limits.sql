-- Limits on pairing tickets, so that no account can fill the table: a user holds at most 20
-- pending unexpired tickets and creates at most 120 in any hour (the panel needs one pending
-- ticket per open window and about 12 an hour per window), tickets live at most 15 minutes
-- whatever a session sets, and used or expired tickets are purged after a day.

-- Lifetime of a new ticket in seconds: the setting app.pairing_ticket_ttl_seconds when it
-- holds a whole number (local test servers set it), at most 900; otherwise 300 (five minutes).
create or replace function public.pairing_ticket_lifetime()
returns interval
language sql
stable
set search_path = ''
as $$
  select make_interval(secs => case
    when current_setting('app.pairing_ticket_ttl_seconds', true) ~ '^[0-9]{1,6}$'
      then least(current_setting('app.pairing_ticket_ttl_seconds', true)::integer, 900)
    else 300
  end);
$$;

-- Serves both counts below.
create index pairing_tickets_user_id_created_at_idx on public.pairing_tickets (user_id, created_at);
drop index public.pairing_tickets_user_id_idx;

-- Refuses a signed-in user's new ticket beyond either limit. Rows are counted one by one, so a
-- request that inserts many rows at once fails as a whole at the first row over a limit. The
-- lock on the owner holds concurrent inserts of one user apart, so that they cannot both pass
-- the count. A row for another owner is left to the insert policy, which refuses it after this
-- trigger: counting that owner's tickets here would tell the caller about them.
create function public.limit_pairing_tickets()
returns trigger
language plpgsql
security definer
set search_path = ''
as $$
begin
  if new.user_id is distinct from auth.uid() then
    return new;
  end if;
  perform pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtext('public.pairing_tickets'), pg_catalog.hashtext(new.user_id::text));
  if (select count(*) from public.pairing_tickets t
       where t.user_id = new.user_id and t.status = 'pending' and t.expires_at > now()) >= 20 then
    raise exception 'too many pending pairing tickets (at most 20)'
      using hint = 'Wait until one is redeemed or expires.';
  end if;
  if (select count(*) from public.pairing_tickets t
       where t.user_id = new.user_id and t.created_at > now() - interval '1 hour') >= 120 then
    raise exception 'too many pairing tickets in the last hour (at most 120)'
      using hint = 'Try again later.';
  end if;
  return new;
end;
$$;

revoke all on function public.limit_pairing_tickets() from public, anon, authenticated, service_role;

create trigger limit_pairing_tickets
  before insert on public.pairing_tickets
  for each row execute function public.limit_pairing_tickets();

-- Deletes redeemed and expired tickets created more than a day ago and returns how many. For
-- the project's scheduler (and the local stand-in), e.g. hourly.
create function public.purge_pairing_tickets()
returns integer
language sql
security definer
set search_path = ''
as $$
  with purged as (
    delete from public.pairing_tickets t
     where t.created_at < now() - interval '1 day'
       and (t.status = 'redeemed' or t.expires_at <= now())
    returning 1
  )
  select count(*)::integer from purged;
$$;

revoke all on function public.purge_pairing_tickets() from public, anon, authenticated;
grant execute on function public.purge_pairing_tickets() to service_role;
