// Which of the model's 22 player objects stands for which real player: the four lists,
// sightings and reports filed under objects, unidentified sightings matched by distance,
// and the objects freed, forgotten or reset as duplicates to keep the lists whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "config/client_params.h"
#include "config/hetro_player.h"
#include "support/error_capture.h"
#include "support/model_fixture.h"
#include "world/base_model.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// The agent plays on the left as number 2; the opponents are 'r'.
class BookkeepingTest : public ModelTest {
 protected:
  // A model as the player creates it, replacing the fixture's.
  void FreshModel() {
    delete player_->ModelPtr[0];
    (new BaseModel)->InitializeModel(player_.get());
  }

  void Place(PlayerObject &p, Vector pos, float conf = 1) {
    p.gpos = pos;
    p.gconf = conf;
    p.gtime = player().CurrentTime;
  }

  int Index(const PlayerObject *p) { return p ? static_cast<int>(p - model().Players) : -1; }

  // The object, listed or not yet, that now stands for (side, num).
  PlayerObject *Holding(char side, Unum num) {
    for (int i = 1; i < 22; ++i) {
      PlayerObject &p = model().Players[i];
      if (p.side == side && p.unum == num) return &p;
    }
    return nullptr;
  }

  // A new sight at the next cycle, taken with the agent at pos facing along body (neck 0).
  void NextSight(Vector pos = Vector(), AngleDeg body = 0) {
    AtCycle(player().CurrentTime.t + 1);
    Sense();
    Localise(pos, body, 0);
    MarkSight();
    model().ClearModelSeenInfo();
  }

  // Every object in exactly one list, each list holding its kind, the counts adding up.
  void ExpectWholeLists(const std::string &when) {
    const BaseModel &m = model();
    EXPECT_EQ(m.num_my_players + m.num_their_players + m.num_teamless_players + m.num_free_players,
              22)
        << when;
    EXPECT_LE(m.num_my_players, 11) << when;
    EXPECT_LE(m.num_their_players, 11) << when;
    EXPECT_EQ(m.MyPlayers[0], &m.Players[0]) << when;
    std::array<int, 22> listed{};
    const auto count = [&](PlayerObject *const *list, int n, char side) {
      for (int i = 0; i < n; ++i) {
        ++listed.at(static_cast<std::size_t>(list[i] - m.Players));
        EXPECT_EQ(list[i]->side, side) << when << " entry " << i;
      }
    };
    count(m.MyPlayers, m.num_my_players, 'l');
    count(m.TheirPlayers, m.num_their_players, 'r');
    count(m.TeamlessPlayers, m.num_teamless_players, '?');
    count(m.FreePlayers, m.num_free_players, 'f');
    for (int i = 0; i < 22; ++i)
      EXPECT_EQ(listed[static_cast<std::size_t>(i)], 1) << when << " #" << i;
  }
};

// --- Taking and freeing objects ---

TEST_F(BookkeepingTest, ObjectsAreHandedOutFromElementOneOnAndFreedOnesComeBackFirst) {
  PlayerObject *const mate = model().GetNewPlayer('l', 5);
  PlayerObject *const opponent = model().GetNewPlayer('r', 0);
  PlayerObject *const stranger = model().GetNewPlayer('?', 0);
  EXPECT_EQ(Index(mate), 1);
  EXPECT_EQ(Index(opponent), 2);
  EXPECT_EQ(Index(stranger), 3);
  EXPECT_EQ(model().MyPlayers[1], mate);
  EXPECT_EQ(model().TheirPlayers[0], opponent);
  EXPECT_EQ(model().TeamlessPlayers[0], stranger);
  EXPECT_EQ(mate->side, 'l');
  EXPECT_EQ(mate->unum, 5);
  EXPECT_EQ(opponent->side, 'r');
  EXPECT_EQ(stranger->side, '?');
  EXPECT_EQ(mate->pos_valid(), 0);
  EXPECT_EQ(model().NumTeammates(), 2);
  EXPECT_EQ(model().NumOpponents(), 1);
  EXPECT_EQ(model().NumTeamlessPlayers(), 1);
  EXPECT_EQ(model().num_free_players, 18);

  // Never seen, the three are freed at the next clean; the last freed is handed out first.
  model().CleanAllPlayers();
  ExpectWholeLists("after the clean");
  EXPECT_EQ(model().num_free_players, 21);
  EXPECT_EQ(mate->side, 'f');
  EXPECT_EQ(mate->unum, 0);
  EXPECT_EQ(model().GetNewPlayer('r', 3), opponent);
  EXPECT_EQ(model().GetNewPlayer('l', 4), mate);
  EXPECT_EQ(model().GetNewPlayer('l', 6), stranger);
  EXPECT_EQ(Index(model().GetNewPlayer('l', 7)), 4);
}

TEST_F(BookkeepingTest, CleaningFreesInvalidObjectsInListOrderAndClosesUpTheRest) {
  PlayerObject &a = Take('l', 3, Vector(1, 1));
  PlayerObject &b = Take('l', 4, Vector(2, 2), 0.49f);
  PlayerObject &c = Take('l', 0, Vector(3, 3), 0.5f);
  PlayerObject &d = Take('l', 5, Vector(4, 4), 0);
  PlayerObject &e = Take('r', 1, Vector(5, 5), 0.2f);
  PlayerObject &f = Take('r', 2, Vector(6, 6));
  PlayerObject &g = Take('?', 0, Vector(7, 7), 0.3f);
  b.heard = TRUE;
  ASSERT_EQ(model().num_free_players, 14);

  model().CleanAllPlayers();

  // The agent stays whatever its confidence (it is not localised here).
  EXPECT_THAT(std::vector<PlayerObject *>(model().MyPlayers, model().MyPlayers + 3),
              ElementsAre(&model().Players[0], &a, &c));
  EXPECT_EQ(model().NumTeammates(), 3);
  EXPECT_EQ(model().NumOpponents(), 1);
  EXPECT_EQ(model().TheirPlayers[0], &f);
  EXPECT_EQ(model().NumTeamlessPlayers(), 0);
  // Teamless first, then mine, then theirs, each onto the end of the free stack.
  EXPECT_EQ(model().num_free_players, 18);
  EXPECT_THAT(std::vector<PlayerObject *>(model().FreePlayers + 14, model().FreePlayers + 18),
              ElementsAre(&g, &b, &d, &e));
  EXPECT_EQ(b.side, 'f');
  EXPECT_EQ(b.unum, 0);
  EXPECT_FALSE(b.heard);
  ExpectWholeLists("after the clean");
}

// --- Full lists ---

TEST_F(BookkeepingTest, AFullTeamForgetsItsLeastTrustedUnnumberedPlayerForANewNumber) {
  struct Case {
    const char *what;
    char side;
    float first_unknown;
    float second_unknown;
    bool first_goes;
  };
  const Case cases[] = {
      {"teammates, second less trusted", 'l', 0.8f, 0.7f, false},
      {"teammates, first less trusted", 'l', 0.7f, 0.8f, true},
      {"teammates, a tie takes the lower element", 'l', 0.7f, 0.7f, true},
      {"opponents, second less trusted", 'r', 0.8f, 0.7f, false},
      {"opponents, a tie takes the lower element", 'r', 0.9f, 0.9f, true},
  };
  for (const Case &c : cases) {
    FreshModel();
    // Numbered players (never 2, the agent's) up to eleven with the two without a number,
    // which are trusted more than the numbered ones.
    const int numbered = c.side == 'l' ? 8 : 9;
    for (Unum num = 1, n = 0; n < numbered; ++num) {
      if (c.side == 'l' && num == 2) continue;
      Take(c.side, num, Vector(-10, num), 0.55f);
      ++n;
    }
    PlayerObject &first = Take(c.side, 0, Vector(10, 10), c.first_unknown);
    PlayerObject &second = Take(c.side, 0, Vector(20, 20), c.second_unknown);
    ASSERT_EQ(c.side == 'l' ? model().NumTeammates() : model().NumOpponents(), 11) << c.what;
    PlayerObject &goes = c.first_goes ? first : second;
    PlayerObject &stays = c.first_goes ? second : first;

    ErrorCapture errors;
    model().SeePlayer(c.side, 11, 15, player().CurrentTime);

    EXPECT_EQ(model().GetPlayer(c.side, 11), &goes) << c.what;
    EXPECT_TRUE(goes.seen) << c.what;
    EXPECT_EQ(goes.ang_from_neck, 15) << c.what;
    EXPECT_EQ(stays.side, c.side) << c.what;
    EXPECT_EQ(stays.unum, 0) << c.what;
    EXPECT_EQ(c.side == 'l' ? model().NumTeammates() : model().NumOpponents(), 11) << c.what;
    EXPECT_THAT(errors.reports(), IsEmpty()) << c.what;
    ExpectWholeLists(c.what);
  }
}

TEST_F(BookkeepingTest, AFullTeamOfNumberedPlayersDropsANewNumbersSighting) {
  // The agent and ten numbered teammates, 10 twice, so 11 is still missing.
  for (Unum num : {1, 3, 4, 5, 6, 7, 8, 9, 10, 10}) Take('l', num, Vector(-10, num));
  ASSERT_EQ(model().NumTeammates(), 11);
  Take('?', 0, Vector(5, 5));
  const Time now = player().CurrentTime;

  ErrorCapture errors;
  model().SeePlayer('l', 11, 15, now);
  model().SeePlayer('l', 11, 12, 15, 0, 0, 0, 0, now);
  EXPECT_THAT(errors.reports(),
              ElementsAre("Model : Can't get a player to see (1) l 11 (1 teamless) for model 0",
                          "Model : Can't get a player to see (3) l 11 (1 teamless)"));
  EXPECT_EQ(model().NumTeammates(), 11);
  EXPECT_EQ(model().GetTeammate(11), nullptr);
  ExpectWholeLists("after the dropped sightings");
}

TEST_F(BookkeepingTest, WithoutAFreeObjectTheLeastTrustedUnnumberedOfAnyTeamIsTaken) {
  // Teammates: the agent, nine numbered, one unnumbered. Opponents: eight numbered (one
  // barely valid, which does not count), one unnumbered. Two teamless. No object is free.
  for (Unum num : {1, 3, 4, 5, 6, 7, 8, 9, 10}) Take('l', num, Vector(-10, num));
  Take('l', 0, Vector(-20, 0), 0.7f);
  for (Unum num = 1; num <= 8; ++num) Take('r', num, Vector(10, num), num == 4 ? 0.5f : 1);
  Take('r', 0, Vector(20, 0), 0.9f);
  Take('?', 0, Vector(30, 0), 0.8f);
  PlayerObject &least = Take('?', 0, Vector(30, 10), 0.6f);
  least.unum = 5;  // a stranger counts whatever number it carries
  ASSERT_EQ(model().num_free_players, 0);

  PlayerObject *const taken = model().GetNewPlayer('r', 0);

  EXPECT_EQ(taken, &least);
  EXPECT_EQ(least.side, 'r');
  EXPECT_EQ(least.unum, 0);
  EXPECT_EQ(least.pos_valid(), 0);
  EXPECT_EQ(model().NumOpponents(), 10);
  EXPECT_EQ(model().NumTeamlessPlayers(), 1);
  EXPECT_EQ(model().num_free_players, 0);
  EXPECT_EQ(model().GetOpponent(4)->pos_valid(), 0.5f);
}

// --- Duplicate numbers ---

TEST_F(BookkeepingTest, ATwelfthTeammateResetsTheLessTrustedOfTwoWithTheSameNumber) {
  struct Case {
    const char *what;
    char side;
    Unum num;
    float listed;   // validity of the listed player with that number
    float joining;  // validity of the teamless object that turns out to be that player
    bool joining_stays;
    const char *report;
  };
  const Case cases[] = {
      {"mine, the newcomer less trusted", 'l', 7, 1.0f, 0.8f, false, "There were 2 7's on my side"},
      {"mine, the newcomer more trusted", 'l', 7, 0.8f, 1.0f, true, "There were 2 7's on my side"},
      {"mine, a tie resets the later", 'l', 7, 0.9f, 0.9f, false, "There were 2 7's on my side"},
      {"mine, the agent's own number", 'l', 2, 1.0f, 1.0f, false,
       "How did my number get in the mix?"},
      {"theirs, the newcomer more trusted", 'r', 4, 0.7f, 0.9f, true,
       "There were 2 4's on their side"},
      {"theirs, a tie resets the later", 'r', 4, 0.7f, 0.7f, false,
       "There were 2 4's on their side"},
  };
  for (const Case &c : cases) {
    FreshModel();
    for (Unum num = 1; num <= 11; ++num) {
      if (c.side == 'l' && num == 2) continue;
      Take(c.side, num, Vector(-10, num), num == c.num ? c.listed : 1);
    }
    PlayerObject &joining = Take('?', 0, Vector(0, 0), c.joining);
    PlayerObject *const listed =
        c.side == 'l' && c.num == 2 ? nullptr : model().GetPlayer(c.side, c.num);
    // A report made the teamless object this player.
    joining.side = c.side;
    joining.unum = c.num;

    ErrorCapture errors;
    model().CleanAllPlayers();

    EXPECT_THAT(errors.reports(), ElementsAre(c.report)) << c.what;
    EXPECT_EQ(c.side == 'l' ? model().NumTeammates() : model().NumOpponents(), 11) << c.what;
    EXPECT_EQ(model().NumTeamlessPlayers(), 0) << c.what;
    if (c.joining_stays) {
      EXPECT_EQ(model().GetPlayer(c.side, c.num), &joining) << c.what;
      EXPECT_EQ(listed->side, 'f') << c.what;
    } else {
      EXPECT_EQ(joining.side, 'f') << c.what;
      if (listed) {
        EXPECT_EQ(model().GetPlayer(c.side, c.num), listed) << c.what;
      }
    }
    ExpectWholeLists(c.what);
  }
}

TEST_F(BookkeepingTest, DuplicateResetsReportWhatTheyShouldNotMeet) {
  Take('l', 3, Vector(1, 1));
  Take('l', 0, Vector(2, 2));
  Take('r', 0, Vector(3, 3));
  ErrorCapture errors;
  EXPECT_FALSE(model().ResetMyDuplicatePlayers());
  EXPECT_FALSE(model().ResetTheirDuplicatePlayers());
  EXPECT_THAT(errors.reports(),
              ElementsAre("Shouldn't be duplicates", "Catch unknowns before duplicates (my)",
                          "Shouldn't be duplicates", "Catch unknowns before duplicates (their)"));
  EXPECT_EQ(model().NumTeammates(), 3);
}

// --- Look-ups ---

TEST_F(BookkeepingTest, LookUpsByNumberAndSide) {
  PlayerObject &mate = Take('l', 7, Vector(1, 1), 0.6f);
  PlayerObject &opponent = Take('r', 7, Vector(2, 2), 0.7f);
  Take('r', 8, Vector(3, 3), 0.4f);
  model().conf = 0.8f;

  ErrorCapture errors;
  EXPECT_EQ(model().GetTeammate(7), &mate);
  EXPECT_EQ(model().GetOpponent(7), &opponent);
  EXPECT_EQ(model().GetPlayer('l', 2), &model().Players[0]);
  EXPECT_EQ(model().GetPlayer('r', 9), nullptr);
  EXPECT_THAT(errors.reports(), IsEmpty());

  struct Case {
    char side;
    Unum num;
    float expected;
  };
  const Case cases[] = {
      {'l', 7, 0.6f}, {'r', 7, 0.7f}, {'r', 8, 0}, {'r', 9, 0}, {'l', 2, 0.8f},
  };
  for (const Case &c : cases)
    EXPECT_EQ(model().PlayerPositionValid(c.side, c.num), c.expected) << c.side << c.num;
  // The agent's own validity is strict, whatever its object says.
  model().conf = 0.5f;
  model().Players[0].gconf = 1;
  EXPECT_EQ(model().PlayerPositionValid('l', 2), 0);

  EXPECT_EQ(model().GetPlayer('?', 7), nullptr);
  model().GetTeammate(0);
  model().GetOpponent(0);
  EXPECT_THAT(errors.reports(), ElementsAre("Can't get a player from an unknown side",
                                            "Shouldn't get a teammate with unknown num",
                                            "Shouldn't get an opponent with unknown num"));
}

// --- Sightings ---

TEST_F(BookkeepingTest, NumberedSightingsFileUnderTheirPlayersObject) {
  const Time now = player().CurrentTime;
  model().SeePlayer('l', 7, 20, now);
  PlayerObject *const mate = model().GetTeammate(7);
  ASSERT_NE(mate, nullptr);
  EXPECT_TRUE(mate->seen);
  EXPECT_EQ(mate->ang_from_neck, 20);
  EXPECT_EQ(mate->pdtime, Time());

  model().SeePlayer('l', 7, 12.5f, -10, 0.5f, 2, 30, 60, now);
  EXPECT_EQ(model().GetTeammate(7), mate);
  EXPECT_EQ(mate->dist, 12.5f);
  EXPECT_EQ(mate->ang_from_neck, -10);
  EXPECT_EQ(mate->pdtime, now);
  EXPECT_TRUE(mate->seen_moving);
  EXPECT_EQ(mate->distch, 0.5f);
  EXPECT_EQ(mate->dirch, 2);
  EXPECT_TRUE(mate->seen_body_ang);
  EXPECT_EQ(mate->rnbang, 30);
  EXPECT_EQ(mate->rnnang, 60);

  model().SeePlayer('r', 7, 8, 5, now);
  PlayerObject *const opponent = model().GetOpponent(7);
  ASSERT_NE(opponent, nullptr);
  EXPECT_NE(opponent, mate);
  EXPECT_EQ(opponent->dist, 8);
  EXPECT_EQ(opponent->ang_from_neck, 5);
  EXPECT_EQ(model().NumTeammates(), 2);
  EXPECT_EQ(model().NumOpponents(), 1);
}

TEST_F(BookkeepingTest, UnidentifiedSightingsWaitInTheirArrayOfTwentyTwo) {
  MarkSight();  // at 10
  AtCycle(11);
  const Time now = player().CurrentTime;
  struct Case {
    char side;
    const char *report;
  };
  const Case cases[] = {{'r', "Model : Too many unknown players (1) 10 0 11 0"},
                        {'?', "Too many unknown players (3) 10 0 11 0"}};
  for (const Case &c : cases) {
    const auto see = [&](float d, AngleDeg ang) {
      if (c.side == '?')
        model().SeePlayer(d, ang, now);
      else
        model().SeePlayer(c.side, d, ang, now);
    };
    model().ClearModelSeenInfo();
    ErrorCapture errors;
    for (int i = 0; i < 22; ++i) see(10.0f + static_cast<float>(i), -5);
    EXPECT_THAT(errors.reports(), IsEmpty()) << c.side;
    EXPECT_EQ(model().num_unknown_players, 22) << c.side;
    const TempPlayerObject &fourth = model().UnknownPlayers[3];
    EXPECT_EQ(fourth.side, c.side);
    EXPECT_EQ(fourth.dist, 13);
    EXPECT_EQ(fourth.ang_from_neck, -5);
    EXPECT_EQ(fourth.time, now);

    see(1, 1);
    EXPECT_THAT(errors.reports(), ElementsAre(c.report));
    EXPECT_EQ(model().num_unknown_players, 22) << c.side;
    EXPECT_EQ(model().UnknownPlayers[21].dist, 31) << c.side;
  }
}

// The tracked object and an unidentified sighting straight ahead of the agent at (0, 0):
// within the matching radius (max_player_move_factor * player_speed_max, 4.8 m by
// default) the sighting moves the object, beyond it takes a new one. Both lie farther than
// 20 m, so the unseen one is not forgotten.
TEST_F(BookkeepingTest, AnUnidentifiedSightingMovesTheNearestObjectOfItsTeamWithinTheRadius) {
  struct Case {
    const char *what;
    char tracked_side;
    char seen_side;
    float dist;  // the tracked object stands at 30
    float factor;
    bool matched;
    char side_after;
  };
  const Case cases[] = {
      {"inside the radius", 'r', 'r', 34.7f, 4, true, 'r'},
      {"outside the radius", 'r', 'r', 34.9f, 4, false, 'r'},
      {"inside a smaller radius", 'r', 'r', 32.3f, 2, true, 'r'},
      {"outside a smaller radius", 'r', 'r', 32.5f, 2, false, 'r'},
      {"team unknown, an opponent", 'r', '?', 32, 4, true, 'r'},
      {"team unknown, a teammate", 'l', '?', 32, 4, true, 'l'},
      {"an opponent is not a teammate", 'l', 'r', 32, 4, false, 'l'},
      {"a teamless object takes the team", '?', 'l', 32, 4, true, 'l'},
      {"a teamless object takes the opponents", '?', 'r', 28, 4, true, 'r'},
  };
  for (const Case &c : cases) {
    FreshModel();
    CP_max_player_move_factor = c.factor;
    NextSight();
    PlayerObject &tracked = Take(c.tracked_side, c.tracked_side == '?' ? 0 : 5, Vector(30, 0));
    if (c.seen_side == '?')
      model().SeePlayer(c.dist, 0, player().CurrentTime);
    else
      model().SeePlayer(c.seen_side, c.dist, 0, player().CurrentTime);

    ErrorCapture errors;
    model().update_after_see();

    EXPECT_EQ(tracked.side, c.side_after) << c.what;
    if (c.matched) {
      expect_near(tracked.gpos, Vector(c.dist, 0), c.what);
      EXPECT_EQ(model().num_players - model().num_free_players, 2) << c.what;
    } else {
      expect_near(tracked.gpos, Vector(30, 0), c.what);
      PlayerObject *const added = model().ClosestPlayerObjectTo(Vector(c.dist, 0), FALSE);
      ASSERT_NE(added, nullptr) << c.what;
      EXPECT_NE(added, &tracked) << c.what;
      EXPECT_EQ(added->side, c.seen_side) << c.what;
      EXPECT_EQ(added->unum, 0) << c.what;
      expect_near(added->gpos, Vector(c.dist, 0), c.what);
    }
    // A teamless object that took a team has moved to that team's list.
    if (c.side_after == 'l') {
      EXPECT_EQ(model().MyPlayers[1], &tracked) << c.what;
    } else {
      EXPECT_EQ(model().TheirPlayers[0], &tracked) << c.what;
    }
    EXPECT_EQ(model().num_unknown_players, 0) << c.what;
    EXPECT_THAT(errors.reports(), IsEmpty()) << c.what;
    ExpectWholeLists(c.what);
  }
}

TEST_F(BookkeepingTest, AStrangerSeenAgainWithItsTeamJoinsThatTeam) {
  NextSight();
  model().SeePlayer(10.0f, 0.0f, player().CurrentTime);
  model().update_after_see();
  ASSERT_EQ(model().NumTeamlessPlayers(), 1);
  PlayerObject *const stranger = model().TeamlessPlayers[0];
  EXPECT_EQ(Index(stranger), 1);
  expect_near(stranger->gpos, Vector(10, 0));

  // 10 m at 20 degrees: (9.396926, 3.420201), 3.47 m from where it was.
  NextSight();
  model().SeePlayer('r', 10.0f, 20.0f, player().CurrentTime);
  model().update_after_see();
  EXPECT_EQ(model().NumTeamlessPlayers(), 0);
  EXPECT_EQ(model().NumOpponents(), 1);
  EXPECT_EQ(model().TheirPlayers[0], stranger);
  EXPECT_EQ(stranger->side, 'r');
  expect_near(stranger->gpos, Vector(9.396926f, 3.420201f));
  ExpectWholeLists("after the second sight");
}

TEST_F(BookkeepingTest, OnlyTheLatestSightsUnidentifiedSightingsAreMatched) {
  NextSight();
  const Time now = player().CurrentTime;
  PlayerObject &near = Take('r', 5, Vector(10, 0));
  PlayerObject &far = Take('r', 6, Vector(0, 20));
  model().SeePlayer('r', 10.5f, 0.0f, now - 1);
  model().SeePlayer('r', 19.5f, 90.0f, now);
  model().SeePlayer('r', 30.0f, -90.0f, now - 1);

  model().reconcile_unknown_players();

  EXPECT_FALSE(near.seen);
  EXPECT_TRUE(far.seen);
  EXPECT_EQ(far.dist, 19.5f);
  EXPECT_EQ(far.seen_time, now);
  EXPECT_EQ(model().NumOpponents(), 2);
}

TEST_F(BookkeepingTest, AnUnidentifiedSightingLeavesAnObjectCarryingTheAgentsIdentityAlone) {
  NextSight();
  PlayerObject &double_of_me = Take('l', 2, Vector(30, 0));
  model().SeePlayer('l', 31.0f, 0.0f, player().CurrentTime);
  model().reconcile_unknown_players();
  EXPECT_FALSE(double_of_me.seen);
  EXPECT_EQ(model().NumTeammates(), 2);
}

// --- Heard players ---

TEST_F(BookkeepingTest, AHeardPlayerFindsItsObjectByNumberOrPositionOrTakesANewOne) {
  struct Case {
    const char *what;
    char side;    // of the object already held
    Unum num;     // of the object already held
    bool listed;  // whether it is held at all
    bool same;    // the report lands on that object
  };
  const Case cases[] = {
      {"by number", 'l', 7, true, true},
      {"a stranger nearby", '?', 0, true, true},
      {"an unnumbered teammate nearby", 'l', 0, true, true},
      {"another number nearby", 'l', 5, true, true},
      {"an opponent nearby is not it", 'r', 7, true, false},
      {"nobody near", 'l', 0, false, false},
  };
  const Time heard = player().CurrentTime;
  for (const Case &c : cases) {
    FreshModel();
    // Held by number at (10, 10) but heard at (20, 20); by position heard at (11, 10).
    const bool by_number = c.num == 7 && c.side == 'l';
    PlayerObject *const held = c.listed ? &Take(c.side, c.num, Vector(10, 10)) : nullptr;
    const Vector at = by_number ? Vector(20, 20) : Vector(11, 10);

    model().HearPlayer('l', 7, at.x, at.y, 0.9f, 15, heard);

    PlayerObject *const found = Holding('l', 7);
    ASSERT_NE(found, nullptr) << c.what;
    EXPECT_EQ(found == held, c.same) << c.what;
    EXPECT_EQ(found->side, 'l') << c.what;
    EXPECT_TRUE(found->heard) << c.what;
    EXPECT_EQ(found->hpos, at) << c.what;
    EXPECT_EQ(found->hpconf, 0.9f) << c.what;
    EXPECT_EQ(found->hpdist, 15) << c.what;
    EXPECT_EQ(found->hptime, heard) << c.what;
    // Heard reports do not move the estimate.
    if (c.same) {
      EXPECT_EQ(found->gpos, Vector(10, 10)) << c.what;
    } else if (held) {
      EXPECT_EQ(held->unum, c.num) << c.what;
    }
    // Known by position, it is listed with the team at the next clean; a new object has
    // never been seen and is freed again.
    model().CleanAllPlayers();
    EXPECT_EQ(model().GetTeammate(7), c.same ? found : nullptr) << c.what;
    ExpectWholeLists(c.what);
  }
}

TEST_F(BookkeepingTest, HeardVelocitiesAndDirectionsAreRecordedOnTheObject) {
  PlayerObject &mate = Take('l', 7, Vector(10, 10));
  PlayerObject &opponent = Take('r', 3, Vector(-10, 10));
  const Time heard = player().CurrentTime;
  model().HearPlayer('l', 7, 11, 10, 0.9f, 0.5f, -0.5f, 0.8f, 12, heard);
  model().HearPlayer('r', 3, -11, 10, 0.9f, 0.1f, 0.2f, 0.8f, 45, 0.7f, 90, 0.6f, 14, heard);
  EXPECT_TRUE(mate.heard_moving);
  EXPECT_EQ(mate.hvel, Vector(0.5f, -0.5f));
  EXPECT_EQ(mate.hvconf, 0.8f);
  EXPECT_EQ(mate.hvdist, 12);
  EXPECT_TRUE(opponent.heard_body_ang);
  EXPECT_EQ(opponent.hpos, Vector(-11, 10));
  EXPECT_EQ(opponent.hvel, Vector(0.1f, 0.2f));
  EXPECT_EQ(opponent.hbang, 45);
  EXPECT_EQ(opponent.hbaconf, 0.7f);
  EXPECT_EQ(opponent.hnang, 90);
  EXPECT_EQ(opponent.hnaconf, 0.6f);
  EXPECT_EQ(opponent.hbadist, 14);
}

TEST_F(BookkeepingTest, AHeardPlayerWithoutAnObjectIsReportedWithTheNearestDistances) {
  Localise(Vector(0, 0), 0);
  // A full team of numbered teammates far away, 10 twice, so 11 has no object.
  for (Unum num : {1, 3, 4, 5, 6, 7, 8, 9, 10, 10}) Take('l', num, Vector(-30, num));
  Take('r', 3, Vector(3, 10));  // 6 m from where 11 is heard
  const Time heard = player().CurrentTime;

  ErrorCapture errors;
  model().HearPlayer('l', 11, 3, 4, 0.9f, 0, 0, 0.8f, 0, 0.7f, 0, 0.6f, 10, heard);
  EXPECT_THAT(errors.reports(), ElementsAre("Can't get a player to hear (3) l 11 (5.0 6.0)"));

  model().GetOpponent(3)->gconf = 0;
  errors.clear();
  model().HearPlayer('l', 11, 3, 4, 0.9f, 0, 0, 0.8f, 0, 0.7f, 0, 0.6f, 10, heard);
  EXPECT_THAT(errors.reports(), ElementsAre("Can't get a player to hear (3) l 11 (5.0 -1.0)"));

  // The shorter forms drop the report silently.
  errors.clear();
  model().HearPlayer('l', 11, 3, 4, 0.9f, 10, heard);
  model().HearPlayer('l', 11, 3, 4, 0.9f, 0, 0, 0.8f, 10, heard);
  EXPECT_THAT(errors.reports(), IsEmpty());
}

// --- The lists over a game ---

// Sights full of every kind of sighting and report, and senses in between, in a fixed
// pseudo-random order: after every update the 22 objects sit in exactly one list each.
TEST_F(BookkeepingTest, TheFourListsAlwaysHoldAllTwentyTwoObjects) {
  std::mt19937 rng(20240607u);
  const auto pick = [&rng](unsigned n) { return static_cast<int>(rng() % n); };
  const auto angle = [&pick] { return static_cast<float>(pick(91) - 45); };
  const auto distance = [&pick] { return 1.0f + static_cast<float>(pick(400)) / 10; };

  ErrorCapture errors;
  for (int step = 0; step < 300; ++step) {
    NextSight(Vector(static_cast<float>(pick(41) - 20), static_cast<float>(pick(31) - 15)),
              static_cast<float>(pick(360) - 180));
    const Time now = player().CurrentTime;
    const int sightings = pick(25);
    for (int i = 0; i < sightings; ++i) {
      const char side = pick(2) ? 'l' : 'r';
      Unum num = static_cast<Unum>(1 + pick(11));
      if (side == 'l' && num == 2) num = 1;  // the agent does not see itself
      switch (pick(7)) {
        case 0: model().SeePlayer(side, num, distance(), angle(), 0, 0, 0, 0, now); break;
        case 1: model().SeePlayer(side, num, distance(), angle(), now); break;
        case 2: model().SeePlayer(side, num, angle(), now); break;
        case 3: model().SeePlayer(side, distance(), angle(), now); break;
        case 4: model().SeePlayer(distance(), angle(), now); break;
        case 5:
          model().HearPlayer(side, num, static_cast<float>(pick(101) - 50),
                             static_cast<float>(pick(61) - 30), 0.9f, 10, now);
          break;
        default:
          model().HearPlayer(side, num, static_cast<float>(pick(101) - 50),
                             static_cast<float>(pick(61) - 30), 0.9f, 0, 0, 0.8f, 0, 0.7f, 0, 0.6f,
                             10, now);
          break;
      }
    }
    model().update_after_see();
    ExpectWholeLists("after sight " + std::to_string(step));
    if (HasFailure()) break;

    AtCycle(now.t + 1);
    Sense();
    model().update_after_sense();
    ExpectWholeLists("after sense " + std::to_string(step));
    if (HasFailure()) break;
  }
  EXPECT_THAT(errors.reports(), Not(Contains(::testing::StartsWith("Number of players"))));
  EXPECT_THAT(errors.reports(), Not(Contains(::testing::StartsWith("Too many of"))));
}

// Three player types of their own: the default, a second, and a fast one that decays less.
class TypedBookkeepingTest : public BookkeepingTest {
 protected:
  void SetUp() override {
    BookkeepingTest::SetUp();
    CreateHetroPlayers(3);
    types_ = HP;
    types_[0].player_decay = 0.4;
    types_[0].player_speed_max = 1.05;
    types_[1].player_decay = 0.45;
    types_[1].player_speed_max = 1.1;
    types_[2].player_decay = 0.32;
    types_[2].player_speed_max = 2;
    FreshModel();
  }

  void ExpectType(const PlayerObject &p, int id, const char *what) {
    EXPECT_FLOAT_EQ(p.motion_decay, static_cast<float>(types_[id].player_decay)) << what;
    EXPECT_FLOAT_EQ(p.max_speed, static_cast<float>(types_[id].player_speed_max)) << what;
  }

  HetroPlayer *types_ = nullptr;
};

// An object moves as the player it stands for: a teammate as the type the server told,
// whichever way the object came by its number; an opponent of unknown type, a teammate
// the server said nothing of and an object given back as the default type.
TEST_F(TypedBookkeepingTest, EveryObjectMovesAsItsPlayersType) {
  player().TeammateHPType[7] = 2;
  player().OpponentHPType[7] = kUnknownPlayerType;

  PlayerObject &seen = Take('l', 7, Vector(10, 10));
  ExpectType(seen, 2, "taken for its number");
  ExpectType(Take('r', 7, Vector(-10, 10)), 0, "an opponent of unknown type");
  ExpectType(Take('l', 8, Vector(10, -10)), 0, "a teammate of the default type");
  seen.gconf = 0;
  model().CleanAllPlayers();
  ExpectType(seen, 0, "given back");

  PlayerObject &unnumbered = Take('l', 0, Vector(20, 20));
  model().HearPlayer('l', 7, 21, 20, 0.9f, 15, player().CurrentTime);
  ASSERT_EQ(unnumbered.unum, 7);
  ExpectType(unnumbered, 2, "numbered by a report heard near it");

  PlayerObject &later = Take('l', 9, Vector(0, 20));
  player().TeammateHPType[9] = 1;
  player().HPType = 2;
  model().PlayerTypesChanged();
  ExpectType(later, 1, "told after it was taken");
  ExpectType(model().Players[0], 2, "the agent itself");
}

// A sighting without a number is matched to an object within the distance its player can
// move: four cycles of that player's own top speed, not the agent's.
TEST_F(TypedBookkeepingTest, AnUnidentifiedSightingIsMatchedWithinItsPlayersReach) {
  CP_max_player_move_factor = 4;
  player().TeammateHPType[7] = 2;  // 8 m in four cycles; the agent and the default 4.2 m
  NextSight();
  PlayerObject &fast = Take('l', 7, Vector(30, 0));
  model().SeePlayer('l', 36.5f, 0, player().CurrentTime);
  model().update_after_see();
  expect_near(fast.gpos, Vector(36.5f, 0));

  player().TeammateHPType[7] = 0;
  model().PlayerTypesChanged();
  NextSight();
  model().SeePlayer('l', 43, 0, player().CurrentTime);
  model().update_after_see();
  expect_near(fast.gpos, Vector(36.5f, 0));
}

}  // namespace
