// Which player object stands for which real player: the four lists, sightings filed under
// objects, unidentified sightings matched to the nearest known object, and the removal
// of objects that are no longer valid, forgotten or duplicated.
#include <algorithm>

#include "config/client_params.h"
#include "foundation/diagnostics.h"
#include "runtime/base_player.h"
#include "world/base_model.h"

namespace {

// Returns the first match in list order, so while two objects share a number the earlier one is
// found.
PlayerObject *find_number(PlayerObject *const *list, int count, Unum num) {
  const auto end = list + count;
  const auto found =
      std::find_if(list, end, [num](const PlayerObject *p) { return p->unum == num; });
  return found == end ? nullptr : *found;
}

}  // namespace

// Number 0 marks a player whose number is unknown, and several objects may carry it at once, so it
// cannot identify one.
PlayerObject *BaseModel::GetTeammate(Unum num) const {
  if (num == 0) my_error("Shouldn't get a teammate with unknown num");
  return find_number(MyPlayers, num_my_players, num);
}

PlayerObject *BaseModel::GetOpponent(Unum num) const {
  if (num == 0) my_error("Shouldn't get an opponent with unknown num");
  return find_number(TheirPlayers, num_their_players, num);
}

PlayerObject *BaseModel::GetPlayer(char side, Unum num) const {
  if (side == PlayerPtr->MySide) return GetTeammate(num);
  if (side == PlayerPtr->TheirSide) return GetOpponent(num);
  my_error("Can't get a player from an unknown side");
  return nullptr;
}

float BaseModel::PlayerPositionValid(char side, Unum num) const {
  // The agent's own position is kept by the model itself, so its confidence comes from MyConf and
  // not from a player object.
  if (side == PlayerPtr->MySide && num == PlayerPtr->MyNumber) return MyConf();
  const PlayerObject *const player = GetPlayer(side, num);
  return player ? player->pos_valid() : 0;
}

// --- Perception entry points ---

void BaseModel::SeePlayer(char side, Unum num, AngleDeg ang, Time time) {
  PlayerObject *player = GetPlayer(side, num);
  if (!player) player = GetNewPlayer(side, num);
  if (!player) {
    my_error("Model : Can't get a player to see (1) %c %d (%d teamless) for model %d", side, num,
             num_teamless_players, ModelNo);
    return;
  }
  player->set_angle_from_neck(ang, time);
}

void BaseModel::SeePlayer(char side, Unum num, float d, AngleDeg ang, Time time) {
  PlayerObject *player = GetPlayer(side, num);
  if (!player) player = GetNewPlayer(side, num);
  if (!player) {
    my_error("Model : Can't get a player to see (2) %c %d (%d teamless)", side, num,
             num_teamless_players);
    return;
  }
  player->set_polar_from_neck(d, ang, time);
}

void BaseModel::SeePlayer(char side, Unum num, float d, AngleDeg ang, float dch, float dirch,
                          AngleDeg body_ang_, AngleDeg neck_ang, Time time) {
  PlayerObject *player = GetPlayer(side, num);
  if (!player) player = GetNewPlayer(side, num);
  if (!player) {
    my_error("Model : Can't get a player to see (3) %c %d (%d teamless)", side, num,
             num_teamless_players);
    return;
  }
  // The polar sighting below stamps seen_time, without which update_seen would ignore these change
  // rates.
  player->set_chinfo(dch, dirch, time);
  player->set_body_and_neck_ang_from_neck(body_ang_, neck_ang, time);
  player->set_polar_from_neck(d, ang, time);
}

// Without a number the sighting cannot be filed yet. It waits in UnknownPlayers until
// reconcile_unknown_players places it on the field, which needs the agent's pose for the same
// sight. Sightings beyond num_players are dropped with a report.
void BaseModel::SeePlayer(char side, float d, AngleDeg ang, Time time) {
  if (num_unknown_players >= num_players) {
    my_error("Model : Too many unknown players (1) %d %d %d %d", PlayerPtr->LastSightTime.t,
             PlayerPtr->LastSightTime.s, time.t, time.s);
    return;
  }
  UnknownPlayers[num_unknown_players++].set(side, d, ang, time);
}

void BaseModel::SeePlayer(float d, AngleDeg ang, Time time) {
  if (num_unknown_players >= num_players) {
    my_error("Too many unknown players (3) %d %d %d %d", PlayerPtr->LastSightTime.t,
             PlayerPtr->LastSightTime.s, time.t, time.s);
    return;
  }
  // The side '?' stands for an unknown team; it lets the sighting match or create an object of
  // undecided side.
  UnknownPlayers[num_unknown_players++].set('?', d, ang, time);
}

// Tries the player's own object first, then an object chosen by closeness to the reported
// position, and last a fresh one. The second way is how an object seen without a number gets one.
PlayerObject *BaseModel::player_to_hear(char side, Unum num, float x, float y) {
  PlayerObject *player = GetPlayer(side, num);
  if (player) return player;
  player = ClosestPlayerObjectTo(side, Vector(x, y), FALSE, TRUE);
  if (player) {
    // The object stays in TeamlessPlayers for now; CleanTeamlessPlayers moves it to the list of
    // its new side.
    if (player->side == '?') player->side = side;
    player->unum = num;
    apply_player_type(*player);
    return player;
  }
  return GetNewPlayer(side, num);
}

void BaseModel::HearPlayer(char side, Unum num, float x, float y, float conf_, float d, Time time) {
  PlayerObject *const player = player_to_hear(side, num, x, y);
  if (player) player->set_heard_info(x, y, conf_, d, time);
}

void BaseModel::HearPlayer(char side, Unum num, float x, float y, float pconf, float dx, float dy,
                           float vconf, float d, Time time) {
  PlayerObject *const player = player_to_hear(side, num, x, y);
  if (player) player->set_heard_info(x, y, pconf, dx, dy, vconf, d, time);
}

void BaseModel::HearPlayer(char side, Unum num, float x, float y, float pconf, float dx, float dy,
                           float vconf, AngleDeg bang, float bconf, AngleDeg nang, float nconf,
                           float d, Time time) {
  PlayerObject *const player = player_to_hear(side, num, x, y);
  if (player) {
    player->set_heard_info_w_angs(x, y, pconf, dx, dy, vconf, bang, bconf, nang, nconf, d, time);
    return;
  }
  const Vector p(x, y);
  const Unum mate = ClosestTeammateTo(p, TRUE);
  const Unum opponent = ClosestOpponentTo(p);
  // The report gives the distances from the heard position to the closest teammate and opponent,
  // with -1 where there is none.
  my_error("Can't get a player to hear (3) %c %d (%.1f %.1f)", side, num,
           mate ? static_cast<double>(TeammateDistanceTo(mate, p)) : -1.0,
           opponent ? static_cast<double>(OpponentDistanceTo(opponent, p)) : -1.0);
}

// --- Maintenance ---

PlayerObject *BaseModel::GetNewPlayer(char side, Unum num) {
  const char my_side = PlayerPtr->MySide;
  const char their_side = PlayerPtr->TheirSide;
  // Each round either hands out an object or frees one, so the pool bounds the rounds.
  for (int round = 0; round <= kModelPlayers; ++round) {
    const bool full = (side == my_side && num_my_players > kTeamSize - 1) ||
                      (side == their_side && num_their_players > kTeamSize - 1);
    if (num_free_players > 0 && !full) {
      PlayerObject *const player = FreePlayers[--num_free_players];
      if (side == my_side)
        MyPlayers[num_my_players++] = player;
      else if (side == their_side)
        TheirPlayers[num_their_players++] = player;
      else
        TeamlessPlayers[num_teamless_players++] = player;
      player->side = side;
      player->unum = num;
      apply_player_type(*player);
      return player;
    }
    if (!ForgetAPlayer(side)) return nullptr;
  }
  return nullptr;
}

// Gives up one player: the least certain among those not fully identified, or, in a team beyond
// its size, a duplicate. It returns FALSE when neither exists, as in an exactly full team whose
// players all have numbers. CleanAllPlayers can call back into this method, but each call resets a
// player before cleaning, so the nesting comes to an end.
Bool BaseModel::ForgetAPlayer(char side) {
  const char my_side = PlayerPtr->MySide;
  const char their_side = PlayerPtr->TheirSide;
  char c = side;
  // A team that is not full makes room among all players instead.
  if ((c == my_side && num_my_players <= kTeamSize - 1) ||
      (c == their_side && num_their_players <= kTeamSize - 1))
    c = '?';

  PlayerObject *victim = nullptr;
  // Starting above CP_max_conf lets even a player at full confidence be chosen. The strict
  // comparison below leaves a tie with the lower index.
  float lowest = CP_max_conf + 1;
  for (int i = 1; i < num_players; ++i) {
    PlayerObject &player = Players[i];
    if (c != '?' && player.side != c) continue;
    // A player with both side and number known is spared, since that identity would be hard to
    // regain.
    if (player.unum != 0 && player.side != '?') continue;
    if (player.pos_valid() < lowest) {
      lowest = player.pos_valid();
      victim = &player;
    }
  }
  if (victim) {
    // The reset takes the confidence to 0, and this is what makes CleanAllPlayers move the object
    // to the free pool.
    victim->reset();
    CleanAllPlayers();
    return TRUE;
  }

  // At this point the team has no unnumbered players left, so with more than kTeamSize members
  // some number must occur twice or be the agent's own.
  if (c == my_side && num_my_players >= kTeamSize + 1) {
    if (!ResetMyDuplicatePlayers()) {
      my_error("There should be a duplicate MyPlayer");
      return FALSE;
    }
  } else if (c == their_side && num_their_players >= kTeamSize + 1) {
    if (!ResetTheirDuplicatePlayers()) {
      my_error("There should be a duplicate TheirPlayer");
      return FALSE;
    }
  } else {
    return FALSE;
  }
  CleanAllPlayers();
  return TRUE;
}

// The side 'f' keeps a free object from matching either team. The caller must take the object out
// of its own list, or it would be listed twice.
void BaseModel::free_player(PlayerObject *player) {
  player->side = 'f';
  player->unum = 0;
  apply_player_type(*player);
  player->reset();
  if (num_free_players < kPlayerListSize) FreePlayers[num_free_players++] = player;
}

// Compacts the list in place: kept does not run ahead of i, so no unread entry is overwritten.
// With A, B, C and B invalid, C moves to B's slot and count becomes 2. The order survives, which
// matters for ties in reset_duplicates. Entries before first are left untouched, and count must be
// at least first on entry.
void BaseModel::clean_list(PlayerObject **list, int &count, int first) {
  int kept = first;
  for (int i = first; i < count; ++i) {
    if (list[i]->pos_valid())
      list[kept++] = list[i];
    else
      free_player(list[i]);
  }
  count = kept;
}

void BaseModel::CleanMyPlayers() {
  // Slot 0 is left out here, as in the update loops, so it stays in place whatever its confidence.
  clean_list(MyPlayers, num_my_players, 1);
  // The list can exceed kTeamSize because CleanTeamlessPlayers adds players whose side has become
  // known. Each successful round removes at least one of them.
  while (num_my_players > kTeamSize) {
    if (!ForgetAPlayer(PlayerPtr->MySide)) {
      my_error("Should be able to forget a teammate");
      break;
    }
  }
  if (num_my_players > kTeamSize) my_error("Too many of my players %d", num_my_players);
}

void BaseModel::CleanTheirPlayers() {
  clean_list(TheirPlayers, num_their_players, 0);
  while (num_their_players > kTeamSize) {
    if (!ForgetAPlayer(PlayerPtr->TheirSide)) {
      my_error("Should be able to forget an opponent");
      break;
    }
  }
  if (num_their_players > kTeamSize) my_error("Too many of their players %d", num_their_players);
}

// Sorts the teamless players into three groups: invalid ones go to the pool, those with a side by
// now go to their team, and the rest stay. A team list is filled up to kPlayerListSize here,
// beyond kTeamSize if need be; trimming is left to the team's own cleaning.
void BaseModel::CleanTeamlessPlayers() {
  int kept = 0;
  for (int i = 0; i < num_teamless_players; ++i) {
    PlayerObject *const player = TeamlessPlayers[i];
    if (!player->pos_valid()) {
      free_player(player);
    } else if (player->side == PlayerPtr->MySide && num_my_players < kPlayerListSize) {
      MyPlayers[num_my_players++] = player;
    } else if (player->side == PlayerPtr->TheirSide && num_their_players < kPlayerListSize) {
      TheirPlayers[num_their_players++] = player;
    } else {
      if (player->side != '?') my_error("Teamless players should have side '?'");
      TeamlessPlayers[kept++] = player;
    }
  }
  num_teamless_players = kept;
}

void BaseModel::CleanAllPlayers() {
  // This has to come first: it can lengthen both team lists, which the next two calls then bring
  // back to size.
  CleanTeamlessPlayers();
  CleanMyPlayers();
  CleanTheirPlayers();
}

// Walks the list once and remembers in by_number the object kept for each number. Losers are only
// reset, not removed; the caller has to clean the lists afterwards. The result tells whether
// anything was reset.
Bool BaseModel::reset_duplicates(PlayerObject *const *list, int count, int first, Bool check_me,
                                 const char *unknown_report, const char *pair_report) {
  PlayerObject *by_number[kLastUnum + 1] = {};
  bool found = false;
  for (int i = first; i < count; ++i) {
    PlayerObject *const player = list[i];
    if (player->unum == 0) {
      my_error(unknown_report);
      continue;
    }
    // The search starts after slot 0, so the agent's own number should not turn up here; an object
    // that carries it is given up without comparing confidences.
    if (check_me && player->unum == PlayerPtr->MyNumber) {
      player->reset();
      my_error("How did my number get in the mix?");
      found = true;
      continue;
    }
    // The number indexes by_number, so values outside the table are passed over.
    if (player->unum < kFirstUnum || player->unum > kLastUnum) continue;
    PlayerObject *&kept = by_number[player->unum];
    if (!kept) {
      kept = player;
      continue;
    }
    // The less trusted of the two goes; on a tie, the one listed later.
    PlayerObject *const loser = kept->pos_valid() < player->pos_valid() ? kept : player;
    loser->reset();
    // If number 7 is listed with confidence 0.6 and then 0.9, the first is reset and the second
    // takes its place, so a third 7 is compared with 0.9.
    if (loser == kept) kept = player;
    my_error(pair_report, player->unum);
    found = true;
  }
  return Bool(found);
}

Bool BaseModel::ResetMyDuplicatePlayers() {
  if (num_my_players <= kTeamSize) my_error("Shouldn't be duplicates");
  return reset_duplicates(MyPlayers, num_my_players, 1, TRUE,
                          "Catch unknowns before duplicates (my)", "There were 2 %d's on my side");
}

Bool BaseModel::ResetTheirDuplicatePlayers() {
  if (num_their_players <= kTeamSize) my_error("Shouldn't be duplicates");
  return reset_duplicates(TheirPlayers, num_their_players, 0, FALSE,
                          "Catch unknowns before duplicates (their)",
                          "There were 2 %d's on their side");
}

// Turns each unidentified sighting into a global position and files it under the object chosen by
// closeness, or under a new object without a number. Known sides are passed on to objects that
// lack one.
void BaseModel::reconcile_unknown_players() {
  const BasePlayer &player = *PlayerPtr;
  if (!MyConf() || my_pos_time != player.LastSightTime)
    my_error("Can't reconcile unknown players if not localized");

  for (int i = 0; i < num_unknown_players; ++i) {
    const TempPlayerObject &sighting = UnknownPlayers[i];
    // The agent's pose belongs to the last sight, so an older sighting would be placed wrongly
    // with it.
    if (sighting.time != player.LastSightTime) continue;
    const Vector p =
        MyPos() + Polar2Vector(sighting.dist, sighting.ang_from_neck).rotate(MyNeckGlobalAng());
    PlayerObject *object = ClosestPlayerObjectTo(sighting.side, p, FALSE, TRUE);
    if (object && sighting.side != '?' && object->side == '?') object->side = sighting.side;
    if (!object) object = GetNewPlayer(sighting.side, 0);
    // The closest object may be the agent's own; such a sighting is dropped, so that it does not
    // overwrite the agent.
    const bool me = object && object->unum == player.MyNumber && object->side == player.MySide;
    if (object && !me)
      object->set_polar_from_neck(sighting.dist, sighting.ang_from_neck, sighting.time);
  }
}

void BaseModel::update_players_after_see() {
  // Matching has to precede the updates below: an object that is in view but not marked as seen
  // would be forgotten by update_after_see, even though an unidentified sighting belongs to it.
  if (PlayerPtr->NewSight && MyConf()) reconcile_unknown_players();
  std::for_each(MyPlayers + 1, MyPlayers + num_my_players,
                [this](PlayerObject *p) { p->update_after_see(*this); });
  std::for_each(TheirPlayers, TheirPlayers + num_their_players,
                [this](PlayerObject *p) { p->update_after_see(*this); });
  std::for_each(TeamlessPlayers, TeamlessPlayers + num_teamless_players,
                [this](PlayerObject *p) { p->update_after_see(*this); });
  // Objects that the updates have just forgotten return to the pool here.
  CleanAllPlayers();
  num_unknown_players = 0;
  // Each object must be in exactly one of the four lists, so the counts add up to num_players. A
  // lost or doubly listed object shows up as a mismatch.
  if (num_my_players + num_their_players + num_teamless_players + num_free_players != num_players)
    my_error("Number of players doesn't add up (%d %d %d %d)", num_my_players, num_their_players,
             num_teamless_players, num_free_players);
}

void BaseModel::update_players_after_sense() {
  std::for_each(MyPlayers + 1, MyPlayers + num_my_players,
                [this](PlayerObject *p) { p->update_after_sense(*this); });
  std::for_each(TheirPlayers, TheirPlayers + num_their_players,
                [this](PlayerObject *p) { p->update_after_sense(*this); });
  std::for_each(TeamlessPlayers, TeamlessPlayers + num_teamless_players,
                [this](PlayerObject *p) { p->update_after_sense(*this); });
  // Estimates whose confidence has dropped below the threshold are removed at once, so later
  // lookups do not find them.
  CleanAllPlayers();
  // Unidentified sightings still waiting are discarded, so they have to be reconciled before the
  // next sense is processed.
  num_unknown_players = 0;
}
