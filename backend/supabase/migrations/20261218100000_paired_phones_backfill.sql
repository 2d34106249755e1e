-- Phones that joined before paired_phones existed: a row for each redeemed ticket still stored
-- whose phone may still be signed in, so that the list does not claim there are none.
--
-- A ticket records neither the session its phone got nor when it was redeemed. The phone side
-- signs the phone in right after redeeming, and a ticket is redeemed within its life; so a
-- ticket counts when a session of its owner began between its creation and a minute after its
-- expiry. A phone signed out since is left out, unless another session of the account began in
-- that time (then it is listed, and "让所有手机下线" clears it).
--
-- A ticket redeemed since paired_phones exists already has its row: the same owner and label,
-- joined within the ticket's life. Such tickets are passed over, which also keeps a second run
-- from adding anything. The back-filled row's joined_at is the ticket's creation, at most a
-- ticket's life before the phone joined.
insert into public.paired_phones (user_id, label, joined_at)
select t.user_id, t.device_label, t.created_at
  from public.pairing_tickets t
 where t.status = 'redeemed'
   and exists (
     select 1 from auth.sessions s
      where s.user_id = t.user_id
        and s.created_at between t.created_at and t.expires_at + interval '1 minute'
   )
   and not exists (
     select 1 from public.paired_phones p
      where p.user_id = t.user_id
        and p.label is not distinct from t.device_label
        and p.joined_at between t.created_at and t.expires_at
   );
