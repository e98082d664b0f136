// Situation assessment: players in a cone, who has the ball, the formation place that
// follows, the choice of a receiver and of the point to pass to, and the set-piece taker.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "config/server_params.h"
#include "support/error_capture.h"
#include "support/fresh_cycle.h"
#include "team/team_fixture.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

struct Placed {
  char side;
  Unum num;
  Vector pos;
  float conf = 1;
};

// Player 2 on the left, localised at (0, 0) facing along +x, on a cycle of its own.
class SituationTest : public TeamTest {
 protected:
  void SetUp() override {
    TeamTest::SetUp();
    AtCycle(FreshCycle());
    Localise(Vector(0, 0), 0);
    // Rested, so that my own forecast runs.
    model().stamina = SP_stamina_max;
    model().effort = 1;
    model().recovery = 1;
  }

  // Everybody but the player itself forgotten, then the given players placed.
  void Scene(std::initializer_list<Placed> players) {
    for (int i = 1; i < model().num_players; ++i) model().Players[i].gconf = 0;
    model().CleanAllPlayers();
    for (const Placed &p : players) Take(p.side, p.num, p.pos, p.conf);
  }
};

TEST_F(SituationTest, ConesCountValidPlayersUpToTheirEdges) {
  // Body along +x, neck turned to +y.
  Localise(Vector(0, 0), 0, 90);
  Scene({{'l', 3, {10, 0}},
         {'l', 4, {0, 10}},
         {'l', 5, {5, 5}, 0},  // unknown: never counted
         {'r', 7, {10, 0}},
         {'r', 8, {0, 10}},
         {'r', 9, {5, 5}, 0},
         {'r', 10, {-10, 0}},
         {'?', 0, {0, 10}},
         {'?', 0, {0, -10}}});
  using Counter = int (MyBehaviour::*)(float, float, float) const;
  struct Case {
    const char *what;
    Counter count;
    float ang, wide, dist;
    int expected;
  };
  const Case cases[] = {
      {"opponents at both edges of 0..90, 10 m off", &MyBehaviour::PR_NumOpponentsInBodyCone, 45,
       45, 10, 2},
      {"a narrower cone", &MyBehaviour::PR_NumOpponentsInBodyCone, 45, 44.9f, 10, 0},
      {"a shorter cone", &MyBehaviour::PR_NumOpponentsInBodyCone, 45, 45, 9.99f, 0},
      {"behind the body", &MyBehaviour::PR_NumOpponentsInBodyCone, 180, 0, 10, 1},
      {"ahead of the neck", &MyBehaviour::PR_NumOpponentsInNeckCone, 0, 10, 20, 1},
      {"behind is left of the neck", &MyBehaviour::PR_NumOpponentsInNeckCone, 90, 0, 10, 1},
      // My own entry heads the teammate list; it stands in no cone of mine.
      {"teammate ahead of the body", &MyBehaviour::PR_NumTeammatesInBodyCone, 0, 0, 10, 1},
      {"teammate ahead of the neck", &MyBehaviour::PR_NumTeammatesInNeckCone, 0, 5, 10, 1},
      {"teammates on the left of the body", &MyBehaviour::PR_NumTeammatesInBodyCone, 90, 90, 10, 2},
      {"teamless ahead of the neck", &MyBehaviour::PR_NumTeamlessPlayersInNeckCone, 0, 0, 10, 1},
      // Neck-relative 0 and 180 are both 90 from -90.
      {"teamless on the right of the neck", &MyBehaviour::PR_NumTeamlessPlayersInNeckCone, -90, 90,
       10, 2},
      {"teamless on the left of the body", &MyBehaviour::PR_NumTeamlessPlayersInBodyCone, 90, 0, 10,
       1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ((me().*c.count)(c.ang, c.wide, c.dist), c.expected) << c.what;
  }
}

// The ball still at (10, 0), me 40 m away. A player at 2 m needs 3 cycles (run 0.6, 1.44,
// 2.376), at 3 m 4 cycles (3.3504).
TEST_F(SituationTest, TheFirstToTheBallHasItAndATieGoesToTheOpponent) {
  struct Case {
    const char *what;
    Vector mine;
    std::initializer_list<Placed> players;
    Unum expected;
  };
  const Case cases[] = {
      {"tie", {-30, 0}, {{'l', 5, {10, 3}}, {'r', 7, {10, -3}}}, -7},
      {"teammate first", {-30, 0}, {{'l', 5, {10, 2}}, {'r', 7, {10, -3}}}, 5},
      {"opponent first", {-30, 0}, {{'l', 5, {10, 3}}, {'r', 7, {10, -2}}}, -7},
      {"no opponent", {-30, 0}, {{'l', 5, {10, 30}}}, 5},
      // Me 20 m from the ball, the opponent 30 m.
      {"no teammate but me", {-10, 0}, {{'r', 7, {10, -30}}}, 2},
      {"me on the ball", {9, 0}, {{'l', 5, {10, 2}}, {'r', 7, {10, -2}}}, 2},
  };
  for (const Case &c : cases) {
    AtCycle(FreshCycle());
    Localise(c.mine, 0);
    Scene(c.players);
    PlaceBall(Vector(10, 0));
    EXPECT_EQ(me().PR_BallPossessor(), c.expected) << c.what;
  }
}

TEST_F(SituationTest, TheTeamInPossessionByPlayModeChoosesTheFormation) {
  // Player 2's places for the ball at (10, 0): between the columns x = 0 and 26.25 at
  // 10 / 26.25, on the row y = 0.
  const Vector defence(-31 + 9 * 10 / 26.25f, -19);  // -27.5714
  const Vector attack(-14 + 12 * 10 / 26.25f, -26);  // -9.4286
  struct Case {
    Pmode mode;
    bool teammate_first;  // else a tie, which goes to the opponent
    char expected;
  };
  const Case cases[] = {
      {PM_Play_On, false, 'r'},
      {PM_Play_On, true, 'l'},
      {PM_Drop_Ball, false, 'r'},
      {PM_Drop_Ball, true, 'l'},
      {PM_My_Kick_Off, false, 'l'},
      {PM_My_Goal_Kick, false, 'l'},
      {PM_My_Goalie_Free_Kick, false, 'l'},
      {PM_My_Offside_Kick, false, 'l'},
      {PM_Their_Kick_In, true, 'r'},
      {PM_Their_Goalie_Free_Kick, true, 'r'},
      {PM_Their_Offside_Kick, true, 'r'},
      {PM_Before_Kick_Off, true, 'l'},
      {PM_Half_Time, false, 'r'},
      {PM_Back_Pass, true, 'l'},
  };
  Localise(Vector(-30, 0), 0);
  PlaceBall(Vector(10, 0));
  for (const Case &c : cases) {
    AtCycle(FreshCycle());
    Scene({{'l', 5, {10, c.teammate_first ? 2.0f : 3.0f}}, {'r', 7, {10, -3}}});
    InMode(c.mode);
    const std::string what = "mode " + std::to_string(c.mode);
    EXPECT_EQ(me().PR_TeamInPossession(), c.expected) << what;
    expect_near(me().PR_FindFormationPosition(), c.expected == 'l' ? attack : defence, what);
  }
}

TEST_F(SituationTest, NobodyHasTheBallOnlyForAPlayerWithoutANumber) {
  // The ball rolls away along +x, nobody else known, and I am lost: my own forecast still
  // reaches the ball, at the latest when it gives up, so the ball is mine.
  InMode(PM_Drop_Ball);
  Scene({});
  model().conf = 0;
  model().Players[0].update_self(model());
  PlaceBall(Vector(10, 0), 1, Vector(2, 0), 1);
  EXPECT_EQ(me().PR_TeamInPossession(), 'l');
  expect_near(me().PR_FindFormationPosition(), Vector(-14 + 12 * 10 / 26.25f, -26));

  // Without a number nobody is found, and there is no place to look up.
  player().MyNumber = 0;
  AtCycle(FreshCycle());
  ErrorCapture errors;
  EXPECT_EQ(me().PR_TeamInPossession(), '?');
  expect_near(me().PR_FindFormationPosition(), me().MyPos());
  EXPECT_THAT(errors.reports(), Not(Contains(HasSubstr("GetPPos"))));
}

// Me and the ball at (0, 0), the goals at (-52.5, 0) and (52.5, 0). Keeping the ball is
// worth 0.2 * 60 + D + 0 - 0.2 * 3 = 26.4 with no opponent (D 15). With no opponent a
// receiver at (x, 0), x > 0, is worth 12 + 15 + 2x - 0.2x.
TEST_F(SituationTest, OnlyAPlayablePassIsChosen) {
  struct Case {
    const char *what;
    Vector receiver;
    std::initializer_list<Placed> opponents;
    Unum expected;
  };
  const Case cases[] = {
      {"3 m", {3, 0}, {}, 5},  // 32.4
      {"30 m", {30, 0}, {}, 5},
      {"2.9 m", {2.9f, 0}, {}, 0},
      {"30.1 m", {30.1f, 0}, {}, 0},
      // 16.7 degrees off the lane: 3.34 + 3 + 20 - 2 = 24.34 against 12 + 10.44 - 0.6.
      {"marked at 3 m", {10, 0}, {{'r', 7, {10, 3}}}, 5},
      {"marked at 2.9 m", {10, 0}, {{'r', 7, {10, 2.9f}}}, 0},
      // 15 m from the ball is 1.5 times the pass: on the lane, angle 0.
      {"lane cut at 1.5 passes", {10, 0}, {{'r', 7, {15, 0}}}, 0},
      {"opponent beyond 1.5 passes", {10, 0}, {{'r', 7, {15.1f, 0}}}, 5},  // 35.1
      // An opponent with no known number still cuts the lane.
      {"lane cut by an unnumbered opponent", {10, 0}, {{'r', 0, {15, 0}}}, 0},
  };
  PlaceBall(Vector(0, 0));
  for (const Case &c : cases) {
    Scene(c.opponents);
    Take('l', 5, c.receiver);
    EXPECT_EQ(me().PR_select_teammate_to_pass(), c.expected) << c.what;
  }
}

TEST_F(SituationTest, TheReceiverFurthestUpFieldUnlessKeepingTheBallIsWorthMore) {
  struct Case {
    const char *what;
    Vector mine;  // the ball's too
    std::initializer_list<Placed> teammates;
    Unum expected;
  };
  const Case cases[] = {
      // 3: 27 + 40 - 4 = 63; 4: 27 + (63.29 - 43.66) - 2.83 = 43.81; 5: 27 - 20 - 2 = 5.
      {"furthest up", {0, 0}, {{'l', 4, {10, 10}}, {'l', 3, {20, 0}}, {'l', 5, {-10, 0}}}, 3},
      // Keeping at (20, 0): 12 + 15 + 40 - 0.6 = 66.4 against 27 + 20 - 2 = 45.
      {"behind me", {20, 0}, {{'l', 3, {10, 0}}}, 0},
      {"ahead of me", {20, 0}, {{'l', 3, {10, 0}}, {'l', 4, {25, 0}}}, 4},  // 27 + 50 - 1
      {"equal values: the higher number", {0, 0}, {{'l', 4, {10, 5}}, {'l', 3, {10, -5}}}, 4},
      {"never the goalie", {0, 0}, {{'l', 1, {20, 0}}}, 0},
      {"an unknown teammate is not seen", {0, 0}, {{'l', 3, {20, 0}, 0}}, 0},
  };
  for (const Case &c : cases) {
    Localise(c.mine, 0);
    PlaceBall(c.mine);
    Scene(c.teammates);
    EXPECT_EQ(me().PR_select_teammate_to_pass(), c.expected) << c.what;
  }
}

TEST_F(SituationTest, UnseenTeammatesArePlacedHalfwayBetweenTheirTwoPlaces) {
  // The ball on the centre spot: places from the middle of the column x = 0. Averaged,
  // 10 and 11 stand at (4, -9.5) and (4, 9.5): 10.31 m away, 7.87 m up field,
  // 27 + 7.87 - 2.06 = 32.81 each, more than keeping the ball (26.4); everybody else is
  // further back.
  PlaceBall(Vector(0, 0));
  struct Case {
    const char *what;
    std::initializer_list<Placed> teammates;
    Unum seen, placed;
  };
  const Case cases[] = {
      {"nobody seen: 10 and 11 tie", {}, 0, 11},
      {"11 known, but unseen", {{'l', 11, {-20, 9.5f}, 0}}, 0, 11},
      // Seen, 11 counts where it stands, well behind the ball.
      {"11 seen behind", {{'l', 11, {-20, 9.5f}}}, 0, 10},
  };
  for (const Case &c : cases) {
    Scene(c.teammates);
    EXPECT_EQ(me().PR_select_teammate_to_pass(), c.seen) << c.what;
    EXPECT_EQ(me().PR_select_teammate_to_pass_base_on_formation(), c.placed) << c.what;
  }
}

// Candidates 0.3 L round the receiver at 0, 45, ..., 315 degrees: (r sin k, r cos k).
TEST_F(SituationTest, ThePassPointIsTheBestPlayableCandidateOnTheField) {
  constexpr float kH = 2.1213203f;  // 3 * sin 45
  struct Case {
    const char *what;
    Vector mine, ball, receiver;
    std::initializer_list<Placed> opponents;
    Vector expected;
  };
  const Case cases[] = {
      // r = 3. The candidate at 90 degrees, (52.5, 0), would be worth 105 up field and win;
      // it lies on the goal line. Those at 45 and 135, (51.62, +-2.12), are worth
      // 27 + 101.85 - 2.46 each: the later angle.
      {"at their goal line", {0, 0}, {39.5f, 0}, {49.5f, 0}, {}, {49.5f + kH, -kH}},
      // The opponent at (15, 0) marks (13, 0) at 2 m and narrows the lane to (12.12, +-2.12)
      // to 9.9 degrees; of the rest, (7.88, +-2.12) are worth 12 + 7.43 + 15.75 - 1.63 =
      // 33.54 each, more than (7, 0) (32.6) and (10, +-3) (27.05): the later, 315.
      {"an opponent beyond the receiver",
       {0, 0},
       {0, 0},
       {10, 0},
       {{'r', 7, {15, 0}}},
       {10 - kH, kH}},
      // The receiver's own point is valued with my marker and advance: 12 + 15 + 80 - 2 =
      // 105 from (40, 0), more than any point round (30, 0) (at best (33, 0): 91.6).
      {"the receiver's point", {40, 0}, {40, 0}, {30, 0}, {}, {30, 0}},
      // A sideways pass from (-10, 0), the opponent at (-15, 10) 26.6 degrees off its lane:
      // the receiver's point is worth 5.32 + 11.18 - 20 - 2 = -5.5 (with an open lane 1.18);
      // (-7, 10), 43.3 degrees off, 8.66 + 8 - 13.75 - 2.09 = 0.82, the best candidate.
      {"a narrow lane to the receiver",
       {-10, 0},
       {-10, 0},
       {-10, 10},
       {{'r', 7, {-15, 10}}},
       {-7, 10}},
  };
  for (const Case &c : cases) {
    Localise(c.mine, 0);
    Scene(c.opponents);
    expect_near(me().PR_select_point_to_pass(c.ball, c.receiver), c.expected, c.what);
  }
}

TEST_F(SituationTest, TheSetPieceTakerStandsNearestTheBallByTheFormations) {
  struct Case {
    const char *what;
    Vector ball;
    Unum expected;
  };
  const Case cases[] = {
      // The goalie's averaged place (-50.5, 0) is 2 m away; the next, 4's, 11.7 m.
      {"at our goal", {-52.5f, 0}, 0},
      // 10 and 11 at (4, -+9.5) are 10.31 m away: the first keeps it.
      {"on the centre spot", {0, 0}, 10},
      // 6 at (-8.5, -31.5) is 8.86 m away; 10 at (4, -18), 16.5.
      {"on the left touch line", {0, -34}, 6},
  };
  for (const Case &c : cases) {
    player().MyNumber = 2;
    Localise(Vector(0, 0), 0);
    Scene({});
    PlaceBall(c.ball);
    EXPECT_EQ(me().PR_closest_teammate_to_ball_base_on_formation(), c.expected) << c.what;
    // Another player somewhere else, seeing a teammate on the ball, names the same taker.
    player().MyNumber = 9;
    Localise(Vector(-20, 20), 90);
    Scene({{'l', 4, c.ball}});
    EXPECT_EQ(me().PR_closest_teammate_to_ball_base_on_formation(), c.expected) << c.what;
  }

  player().MyNumber = 2;
  PlaceBall(Vector(0, 0), 0);
  ErrorCapture errors;
  EXPECT_EQ(me().PR_closest_teammate_to_ball_base_on_formation(), 0);
  EXPECT_EQ(errors.reports(), Reports{" Boll position unknown"});
}

}  // namespace
