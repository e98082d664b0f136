// The questions the action and team-play layers ask of a model: nearest players, the own
// penalty area and goal, the offside lines, where to look next and whether the ball can
// be caught.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "config/client_params.h"
#include "config/server_params.h"
#include "support/error_capture.h"
#include "support/model_fixture.h"
#include "world/base_model.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Base for the query tests, holding what ModelTest lacks for them: a way to start again from an
// empty model and a way to change the agent's side.
class QueriesTest : public ModelTest {
 protected:
  // Players taken into a model stay there, so a table whose rows each need other players calls
  // this per row. A pointer or reference got from the old model dangles afterwards, and the new
  // one has to be localised again before its positions count.
  void FreshModel() {
    delete player_->ModelPtr[0];
    (new BaseModel)->InitializeModel(player_.get());
  }

  // The handshake put the player on side `side`; its landmarks turn with it.
  void OnSide(char side) {
    // Both handshakes give number 2 and play_on, so a run on the right differs from one on the
    // left by the side alone.
    player().Join(side == 'r' ? "(init r 2 play_on)" : "(init l 2 play_on)");
  }
};

// --- Nearest players ---

// The agent at (0, 0); teammates 8 (10, 2), 4 (10, -2), 9 (-30, 0) and 6 (40, 0, not
// valid), listed in that order; opponents 3 (20, 0), 5 (22, 0), 7 (-30, 4); one teamless
// at (28, 0). The matching radius is 4 * 1.2 = 4.8 m.
class NearestTest : public QueriesTest {
 protected:
  // The base SetUp has to come first, since it provides the player whose model Localise and Take
  // fill.
  void SetUp() override {
    QueriesTest::SetUp();
    Localise(Vector(0, 0), 0);
    // 8 goes in before 4 on purpose. Seen from (10, 0) both are 2 m away, and the two kinds of
    // search settle that tie differently: the object search keeps the first listed, 8, the number
    // search the lower number, 4. Taken in the other order, both rules would give 4 and the tests
    // could not tell them apart.
    mate8 = &Take('l', 8, Vector(10, 2));
    mate4 = &Take('l', 4, Vector(10, -2));
    mate9 = &Take('l', 9, Vector(-30, 0));
    // Confidence 0.4 makes the player known but not valid. No pointer is kept, as the tests reach
    // it by its number or by its place.
    Take('l', 6, Vector(40, 0), 0.4f);
    opp3 = &Take('r', 3, Vector(20, 0));
    // Opponents 3 and 5 are 2 m apart, so a point at 21.1 is within the radius of both, 1.1 m from
    // one and 0.9 m from the other, and the choice rests on distance alone.
    opp5 = &Take('r', 5, Vector(22, 0));
    Take('r', 7, Vector(-30, 4));
    // Side '?' and number 0 stand for a player whose team and number are unknown.
    stranger = &Take('?', 0, Vector(28, 0));
  }
  // These point into the model, which owns the objects; they hold as long as that model does.
  PlayerObject *mate8 = nullptr, *mate4 = nullptr, *mate9 = nullptr;
  PlayerObject *opp3 = nullptr, *opp5 = nullptr, *stranger = nullptr;
};

// The expected values are objects, compared by address, so a row fails even when a wrong player
// stands equally near.
TEST_F(NearestTest, NearestObjectsStayWithinTheRadiusAndKeepTheEarlierOnATie) {
  const PlayerObject *const me = &model().Players[0];
  const BaseModel &m = model();
  struct Case {
    const char *what;
    const PlayerObject *found;
    const PlayerObject *expected;
  };
  // The queries run while the table is built. From (-30, 2) teammate 9 and opponent 7 are both 2 m
  // away, and from (25, 0) opponent 5 and the teamless are both 3 m away, so these rows fix the
  // order teammate, opponent, teamless. From (15, 0) the nearest is opponent 3 at 5 m, over the
  // 4.8 m radius; from (14.7, 2) teammate 8 is at 4.7 m, within it.
  const Case cases[] = {
      {"two teammates tie: the one listed first", m.ClosestTeammateObjectTo({10, 0}, FALSE, FALSE),
       mate8},
      {"a teammate before an opponent", m.ClosestPlayerObjectTo({-30, 2}, FALSE), mate9},
      {"an opponent before a teamless", m.ClosestPlayerObjectTo({25, 0}, FALSE), opp5},
      {"the nearer of two opponents", m.ClosestPlayerObjectTo({21.1f, 0}, FALSE), opp5},
      {"teamless with the teammates", m.ClosestTeammateObjectTo({25, 0}, FALSE, TRUE), stranger},
      {"teammates alone", m.ClosestTeammateObjectTo({25, 0}, FALSE, FALSE), nullptr},
      {"opponents alone", m.ClosestOpponentObjectTo({28, 1}, FALSE), nullptr},
      {"teamless with the opponents", m.ClosestOpponentObjectTo({28, 1}, TRUE), stranger},
      {"teamless alone", m.ClosestTeamlessObjectTo({28, 1}), stranger},
      {"only teamless", m.ClosestTeamlessObjectTo({22, 0}), nullptr},
      {"with the agent", m.ClosestTeammateObjectTo({0, 1}, TRUE, FALSE), me},
      {"without the agent", m.ClosestTeammateObjectTo({0, 1}, FALSE, FALSE), nullptr},
      {"anybody with the agent", m.ClosestPlayerObjectTo({0, 1}, TRUE), me},
      {"anybody without the agent", m.ClosestPlayerObjectTo({0, 1}, FALSE), nullptr},
      {"an invalid teammate", m.ClosestTeammateObjectTo({40, 0}, FALSE, FALSE), nullptr},
      {"5 m away is too far", m.ClosestPlayerObjectTo({15, 0}, FALSE), nullptr},
      {"4.7 m away is near enough", m.ClosestPlayerObjectTo({14.7f, 2}, FALSE), mate8},
      {"by side: teammates", m.ClosestPlayerObjectTo('l', {25, 0}, FALSE, TRUE), stranger},
      {"by side: teammates only", m.ClosestPlayerObjectTo('l', {25, 0}, FALSE, FALSE), nullptr},
      {"by side: opponents", m.ClosestPlayerObjectTo('r', {28, 1}, FALSE, TRUE), stranger},
      {"by side: opponents only", m.ClosestPlayerObjectTo('r', {28, 1}, FALSE, FALSE), nullptr},
      {"by side: anybody", m.ClosestPlayerObjectTo('?', {28.5f, 0}, FALSE, FALSE), stranger},
      {"by side: anybody with the agent", m.ClosestPlayerObjectTo('?', {0, 1}, TRUE, FALSE), me},
  };
  for (const Case &c : cases) EXPECT_EQ(c.found, c.expected) << c.what;
}

// These searches return a number instead of an object, with 0 for nobody, and have a far limit in
// place of the matching radius.
TEST_F(NearestTest, NearestNumbersHaveNoRadiusAndKeepTheLowerNumberOnATie) {
  const BaseModel &m = model();
  struct Case {
    const char *what;
    Unum found;
    Unum expected;
  };
  // From (15, 30) teammate 8 is 28.4 m away and 4 is 32.4 m. From (40, 0) the invalid 6 stands on
  // the very point, yet the answer comes from 8 and 4, tied at 30.1 m. Opponent 5 at x = 22 is 209
  // m from 231, still found, but 278 m from 300, which leaves nobody.
  const Case cases[] = {
      {"a tie: the lower number", m.ClosestTeammateTo({10, 0}, FALSE), 4},
      {"no radius", m.ClosestTeammateTo({15, 30}, FALSE), 8},
      {"never the agent without include_me", m.ClosestTeammateTo({0, 1}, FALSE), 8},
      {"the agent with include_me", m.ClosestTeammateTo({0, 1}, TRUE), 2},
      {"an invalid teammate is skipped", m.ClosestTeammateTo({40, 0}, FALSE), 4},
      {"an opponent", m.ClosestOpponentTo({21.1f, 0}), 5},
      {"an opponent far from the others", m.ClosestOpponentTo({-30, 2}), 7},
      {"nobody within 210 m", m.ClosestOpponentTo({300, 0}), 0},
      {"209 m away", m.ClosestOpponentTo({231, 0}), 5},
  };
  for (const Case &c : cases) EXPECT_EQ(c.found, c.expected) << c.what;
}

// Validity queries answer quietly with 0 or 1, while asking for the position of an unknown player
// or the distance of an invalid one also leaves a report. The capture therefore starts before the
// first query and is emptied between the steps.
TEST_F(NearestTest, PlayersByNumber) {
  ErrorCapture errors;
  EXPECT_EQ(model().TeammatePositionValid(4), 1);
  EXPECT_EQ(model().TeammatePositionValid(6), 0);
  EXPECT_EQ(model().OpponentPositionValid(3), 1);
  EXPECT_EQ(model().OpponentPositionValid(4), 0);
  EXPECT_EQ(model().TeammateAbsolutePosition(4), Vector(10, -2));
  EXPECT_EQ(model().OpponentAbsolutePosition(5), Vector(22, 0));
  // From (10, 2) to (13, 6) is 3 by 4, hence 5.
  EXPECT_FLOAT_EQ(model().TeammateDistanceTo(8, Vector(13, 6)), 5);
  EXPECT_FLOAT_EQ(model().OpponentDistanceTo(3, Vector(20, -7)), 7);
  // The agent's own number answers from the self object, with the agent's validity.
  EXPECT_EQ(model().TeammatePositionValid(2), 1);
  EXPECT_EQ(model().TeammateAbsolutePosition(2), Vector(0, 0));
  EXPECT_FLOAT_EQ(model().TeammateDistanceTo(2, Vector(3, 4)), 5);
  EXPECT_THAT(errors.reports(), IsEmpty());

  // The agent's own number follows model.conf, so lowering that alone makes teammate 2 invalid.
  model().conf = 0.5f;
  EXPECT_EQ(model().TeammatePositionValid(2), 0);

  errors.clear();
  // A number the model does not hold gives (0, 0), which is also a real place on the field; the
  // report is what tells the two apart.
  EXPECT_EQ(model().OpponentAbsolutePosition(10), Vector(0, 0));
  EXPECT_THAT(errors.reports(), ElementsAre("No player r 10 in the model"));
  errors.clear();
  // Teammate 6 is known but not valid: the distance is still worked out from its stored place (40,
  // 0), giving 3, and the report comes on top. Contains lets other reports stand beside it.
  EXPECT_FLOAT_EQ(model().TeammateDistanceTo(6, Vector(40, 3)), 3);
  EXPECT_THAT(errors.reports(), Contains("can't get distance from invalid player"));
}

// The ball variants must agree with the searches by point, so the ball is put where the answers
// are known: at 21.1 opponent 5 is nearest at 0.9 m, at (25, 0.5) the teamless is 3.04 m away, and
// at (0.5, 0) the agent itself is nearest.
TEST_F(NearestTest, NearestToTheBall) {
  PlaceBall(Vector(21.1f, 0));
  EXPECT_EQ(model().ClosestPlayerObjectToBall(FALSE), opp5);
  EXPECT_EQ(model().ClosestOpponentObjectToBall(FALSE), opp5);
  EXPECT_EQ(model().ClosestTeammateObjectToBall(FALSE, FALSE), nullptr);
  PlaceBall(Vector(25, 0.5f));
  EXPECT_EQ(model().ClosestTeammateObjectToBall(FALSE, TRUE), stranger);
  PlaceBall(Vector(0.5f, 0));
  EXPECT_EQ(model().ClosestTeammateObjectToBall(TRUE, FALSE), &model().Players[0]);
}

// --- Areas and goals ---

TEST_F(QueriesTest, ThePenaltyAreaExcludesItsBordersOnEitherSide) {
  struct Case {
    Vector p;
    bool inside;
  };
  // A point is inside for x strictly between -52.5 and -36 and y strictly between -20.16 and
  // 20.16. The pairs a hundredth or a tenth apart pin each border as outside.
  const Case cases[] = {
      {{-45, 0}, true},      {{-52.5f, 0}, false},    {{-52.4f, 0}, true},
      {{-36, 0}, false},     {{-36.01f, 0}, true},    {{-40, 20.16f}, false},
      {{-40, 20.15f}, true}, {{-40, -20.16f}, false}, {{-40, -20.15f}, true},
      {{45, 0}, false},      {{-53, 0}, false},
  };
  // The same points and answers serve both sides, because the model's frame puts the agent's own
  // goal at negative x whichever side it plays.
  for (char side : {'l', 'r'}) {
    OnSide(side);
    for (const Case &c : cases)
      EXPECT_EQ(model().InOwnPenaltyArea(c.p), c.inside ? TRUE : FALSE)
          << side << " (" << c.p.x << ", " << c.p.y << ")";
  }
}

TEST_F(QueriesTest, TheAgentAndTheBallAreInTheAreaOnlyWhenKnown) {
  model().pos = Vector(-45, 0);
  // The position lies well inside the area, so the refusal can come from the confidence alone.
  model().conf = 0.5f;
  EXPECT_FALSE(model().InOwnPenaltyArea());
  Localise(Vector(-45, 0), 0);
  EXPECT_TRUE(model().InOwnPenaltyArea());
  Localise(Vector(-30, 0), 0);
  EXPECT_FALSE(model().InOwnPenaltyArea());

  PlaceBall(Vector(-45, 5), 0.4f);
  EXPECT_FALSE(model().BallInOwnPenaltyArea());
  // For the ball 0.5 is just enough and 0.4 is not, whereas the agent itself is not valid at 0.5:
  // the two have different thresholds.
  PlaceBall(Vector(-45, 5), 0.5f);
  EXPECT_TRUE(model().BallInOwnPenaltyArea());
  PlaceBall(Vector(-45, 25));
  EXPECT_FALSE(model().BallInOwnPenaltyArea());
}

// The opponents' goal is the answer whenever the own half is not certain, which takes in x = 0
// exactly and an agent that is not localised. On the right side the own goal is Goal_R, so the
// markers swap.
TEST_F(QueriesTest, TheClosestGoalIsTheOwnOnlyForALocalisedAgentInTheOwnHalf) {
  struct Case {
    char side;
    float x;
    float conf;
    MarkerType expected;
  };
  const Case cases[] = {
      {'l', -10, 1, Goal_L}, {'l', 0, 1, Goal_R},  {'l', 10, 1, Goal_R},  {'l', -10, 0.5f, Goal_R},
      {'r', -10, 1, Goal_R}, {'r', 10, 1, Goal_L}, {'r', -10, 0, Goal_L},
  };
  for (const Case &c : cases) {
    OnSide(c.side);
    Localise(Vector(c.x, 3), 0);
    // Set after Localise, which makes the agent valid and would undo a lower confidence set before
    // it.
    model().conf = c.conf;
    EXPECT_EQ(model().ClosestGoal(), c.expected) << c.side << " " << c.x << " " << c.conf;
  }
}

TEST_F(QueriesTest, MarkerShorthandsAndTheMarkersThatAreNot) {
  Localise(Vector(-40, 3), 90);
  ErrorCapture errors;
  EXPECT_EQ(model().MarkerPosition(Flag_PLC), Vector(-36, 0));
  EXPECT_EQ(model().MarkerX(Goal_L), -52.5f);
  EXPECT_EQ(model().MarkerY(Flag_CB), 34);
  EXPECT_FLOAT_EQ(model().MarkerDistance(Flag_PLC), 5);
  EXPECT_FLOAT_EQ(model().MarkerDistance2(Flag_PLC), 25);
  // The flag lies 4 ahead in x and 3 down in y, a direction of -36.87 degrees; less the body's 90
  // that makes -126.87.
  EXPECT_NEAR(model().MarkerAngleFromBody(Flag_PLC), -126.8699f, kTol);
  EXPECT_EQ(model().MarkerPositionValid(Goal_R), 1);
  EXPECT_THAT(errors.reports(), IsEmpty());

  // ElementsAre below accepts exactly one report for this call and the next together.
  EXPECT_EQ(model().ClosestFlagTo(), No_Marker);
  EXPECT_EQ(model().MarkerPositionValid(No_Marker), 0);
  EXPECT_THAT(errors.reports(), ElementsAre("No marker 55"));
}

// --- Offside lines ---

TEST_F(QueriesTest, OffsideLinesFollowTheSecondLastPlayerOrTheBall) {
  // The agent's line is never below 0 and the opponents' never above it in these rows: each is the
  // second last defender in its own half or the ball, whichever is deeper, with the halfway line
  // as the limit.
  struct Case {
    const char *what;
    std::vector<float> mates;      // valid teammates' x, besides the agent at -50
    std::vector<float> opponents;  // valid opponents' x
    float ball_x;
    float ball_conf;
    float their_line;  // expected, for the opponents
    float my_line;     // expected, for the agent's team
  };
  // Of opponents 40, 45 and 10 the second last is 40; a ball at 20 leaves the line there and one
  // at 42 moves it to 42. With a single opponent in their half there is no second last, so the
  // line is 0 or the ball. Teammates -40 and -10 give -10; counting the agent at -50 would give
  // -40.
  const Case cases[] = {
      {"opponents 40 45 10, ball 20", {}, {40, 45, 10}, 20, 1, 0, 40},
      {"opponents 40 45 10, ball 42", {}, {40, 45, 10}, 42, 1, 0, 42},
      {"opponents 40 45 10, ball not valid", {}, {40, 45, 10}, 42, 0.4f, 0, 40},
      {"one opponent in their half", {}, {30, -5}, 0, 0, 0, 0},
      {"one opponent, the ball beyond 0", {}, {30}, 5, 1, 0, 5},
      {"one opponent, the ball in our half", {}, {30}, -5, 1, -5, 0},
      {"teammates -40 -45 -10, ball -20", {-40, -45, -10}, {}, -20, 1, -40, 0},
      {"teammates -40 -45 -10, ball -42", {-40, -45, -10}, {}, -42, 1, -42, 0},
      {"the agent does not count", {-40, -10}, {}, 0, 0, -10, 0},
      {"teammates in their half do not count", {-40, 10, 20}, {}, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    // Without a new model the players of earlier rows would still count towards the lines.
    FreshModel();
    Localise(Vector(-50, 0), 0);
    // Numbering starts at 3, clear of the agent's 2, and runs on through both teams.
    Unum num = 3;
    for (float x : c.mates) Take('l', num++, Vector(x, 1));
    for (float x : c.opponents) Take('r', num++, Vector(x, 1));
    // At x = 50 it would become the last defender if it counted, shifting the line from 40 to 45
    // in the first rows and from 0 to 30 where there is a single opponent.
    Take('r', num, Vector(50, 0), 0.4f);  // not valid, so not counted
    PlaceBall(Vector(c.ball_x, 0), c.ball_conf);

    model().UpdateOffsideLines();

    EXPECT_EQ(model().TheirOffsideLine(), c.their_line) << c.what;
    EXPECT_EQ(model().MyOffsideLine(), c.my_line) << c.what;
  }
}

TEST_F(QueriesTest, OffsideLinesAreKeptAfterEverySightAndSenseUnlessOffsideIsOff) {
  Localise(Vector(-50, 0), 0);
  Take('r', 3, Vector(40, 1));
  Take('r', 4, Vector(30, 1));
  // 7 is a value these players cannot produce, so a line still at 7 shows that no update took
  // place.
  model().my_offside_line = model().their_offside_line = 7;

  SP_use_offside = 0;
  AtCycle(11);
  Sense();
  model().update_after_sense();
  EXPECT_EQ(model().MyOffsideLine(), 7);
  EXPECT_EQ(model().TheirOffsideLine(), 7);

  SP_use_offside = 1;
  AtCycle(12);
  Sense();
  model().update_after_sense();
  // Opponents at 40 and 30 make 30 the second last. The other line is 0, as there is no teammate
  // but the agent, who does not count.
  EXPECT_EQ(model().MyOffsideLine(), 30);
  EXPECT_EQ(model().TheirOffsideLine(), 0);

  // Put back to 7 so that the 30 expected below can come only from the update after the sight.
  model().my_offside_line = 7;
  MarkSight();
  model().update_after_see();
  EXPECT_EQ(model().MyOffsideLine(), 30);
}

// --- Where to look ---

TEST_F(QueriesTest, ASightRefreshesTheSectorsInViewAndASenseFadesThemAll) {
  struct Case {
    const char *what;
    AngleDeg body;
    AngleDeg neck;
    Vwidth width;
    std::set<int> fresh;
  };
  // The 18 sectors are 20 degrees apart, and the expected sets hold each sector i whose direction
  // 20 * i lies in the cone, edges included. Body 100 and neck -30 look along 70, from 25 to 115,
  // which takes in 40, 60, 80 and 100: sectors 2 to 5. Body 45 sees from 0 to 90, and 0 on the
  // edge counts.
  const Case cases[] = {
      {"straight ahead", 0, 0, VW_Normal, {0, 1, 2, 16, 17}},
      {"neck turned", 100, -30, VW_Normal, {2, 3, 4, 5}},
      {"the cone's edge on a sector", 45, 0, VW_Normal, {0, 1, 2, 3, 4}},
      {"across 180", 170, 20, VW_Normal, {8, 9, 10, 11}},
      {"narrow", 0, 0, VW_Narrow, {0, 1, 17}},
      {"wide", 0, 0, VW_Wide, {0, 1, 2, 3, 4, 14, 15, 16, 17}},
  };
  for (const Case &c : cases) {
    Localise(Vector(0, 0), c.body, c.neck);
    player().ViewWidth = c.width;
    // 0.25 differs from the 1 a sight writes and from its faded 0.9, so a sector left alone can be
    // told from a refreshed one.
    for (float &conf : model().GlobalHeadConfidence) conf = 0.25f;
    AtCycle(player().CurrentTime.t + 1);
    Sense(0, c.neck);
    MarkSight();

    model().update_after_see();
    for (int i = 0; i < 18; ++i)
      EXPECT_EQ(model().GlobalHeadConfidence[i], c.fresh.count(i) ? 1 : 0.25f)
          << c.what << " sector " << i;

    // The sense multiplies every sector by the decay, seen or not: 1 becomes 0.9 and 0.25 becomes
    // 0.225.
    model().update_after_sense();
    for (int i = 0; i < 18; ++i)
      EXPECT_FLOAT_EQ(model().GlobalHeadConfidence[i], c.fresh.count(i) ? 0.9f : 0.225f)
          << c.what << " sector " << i;
  }
  // This goes on from the last row, the wide view, which left sector 0 at 0.9; half of that is
  // 0.45. A new last row has to keep sector 0 in view.
  CP_view_conf_decay = 0.5f;
  AtCycle(player().CurrentTime.t + 1);
  Sense();
  model().update_after_sense();
  EXPECT_FLOAT_EQ(model().GlobalHeadConfidence[0], 0.45f);
}

TEST_F(QueriesTest, TheBestNeckAngleLooksWhereTheModelLookedLeast) {
  // With the body at 0 and a view of 90 (4 sectors), the candidates -90 ... 90 score the
  // sectors 10-13, 11-14, 13-16, 14-17, 16-1, 17-2 and 1-4; with the body at 90: 14-17,
  // 16-1, 17-2, 1-4, 2-5, 4-7, 5-8; with a view of 45 (2 sectors) and the body at 0:
  // 12-13, 13-14, 15-16, 16-17, 0-1, 1-2, 3-4.
  struct Case {
    const char *what;
    AngleDeg body;
    AngleDeg view;
    std::set<int> stale;  // sectors at 0, the rest at 1
    float min_neck;
    float max_neck;
    AngleDeg expected;
  };
  // Each stale sector scores 1, and a candidate replaces the best so far only with a higher score.
  // With 16 and 17 stale, neck 0 (14-17) and neck 30 (16-1) both score 2, so the earlier 0 stays.
  // With 1 to 4 stale and the neck held to 60, the candidate 60 (17-2) scores 2 against 1 for 30.
  const Case cases[] = {
      {"all alike: the first candidate", 0, 90, {}, -90, 90, -90},
      {"all alike, a narrower neck", 0, 90, {}, -60, 60, -60},
      {"the most stale sectors", 0, 90, {2, 3, 4}, -90, 90, 90},
      {"a later candidate must score higher", 0, 90, {16, 17}, -90, 90, 0},
      {"the last candidate is the maximum", 0, 90, {1, 2, 3, 4}, -60, 60, 60},
      {"the body turned", 90, 90, {7, 8}, -90, 90, 90},
      {"a narrower view", 0, 45, {0, 1}, -90, 90, 30},
      {"a narrower view, a tie across 0", 0, 45, {17, 0}, -90, 90, 0},
  };
  for (const Case &c : cases) {
    model().body_ang = c.body;
    SP_min_neck_angle = c.min_neck;
    SP_max_neck_angle = c.max_neck;
    for (int i = 0; i < 18; ++i) model().GlobalHeadConfidence[i] = c.stale.count(i) ? 0 : 1;
    EXPECT_EQ(model().GetBestRelHeadAngle(c.view), c.expected) << c.what;
  }
  // Partly faded sectors count what is missing.
  SP_min_neck_angle = -90;
  SP_max_neck_angle = 90;
  model().body_ang = 0;
  for (float &conf : model().GlobalHeadConfidence) conf = 1;
  model().GlobalHeadConfidence[1] = 0.6f;    // scored by 30, 60 and 90
  model().GlobalHeadConfidence[4] = 0.5f;    // by 90 only
  model().GlobalHeadConfidence[17] = 0.05f;  // by 0, 30 and 60
  // Neck 0 scores 0.95, 30 scores 0.4 + 0.95 = 1.35, 60 the same, and 90 scores 0.4 + 0.5 = 0.9;
  // the tie goes to 30.
  EXPECT_EQ(model().GetBestRelHeadAngle(90), 30);
  // The arguments are the first sector and how many to add up, so 16 and 4 run across the end of
  // the ring: 16, 17, 0, 1.
  EXPECT_NEAR(model().EvaluateRelHeadAngle(16, 4), 1.35f, 1e-6f);
  EXPECT_NEAR(model().EvaluateRelHeadAngle(1, 4), 0.9f, 1e-6f);
}

// A neck range or a view the server announced beyond a turn (a damaged parameter) adds only
// what looks where a turn of them already looked: the answer is the turn's, and at once.
TEST_F(QueriesTest, TheBestNeckAngleOfARangeBeyondATurnIsTheTurns) {
  model().body_ang = 0;
  for (int i = 0; i < 18; ++i) model().GlobalHeadConfidence[i] = i == 7 || i == 8 ? 0 : 1;
  // A loop over the whole angle never ends at these sizes; the bound allows for a loaded
  // machine and the sanitizers.
  constexpr double kBoundedWork = 0.5;
  // From -90 to 240 in steps of 30 there are twelve headings, and the next, 270, looks the same
  // way as -90. The view of 1e9 leaves 280 after whole turns.
  const struct {
    const char *what;
    float max_neck;
    AngleDeg view;
    float turn_max_neck;  // the same within a turn
    AngleDeg turn_view;
  } cases[] = {
      {"a neck turning four hundred million degrees", 4e8f, 90, 240, 90},
      {"a view of a thousand million degrees", 90, 1e9f, 90, std::fmod(1e9f, 360.0f)},
  };
  for (const auto &c : cases) {
    SP_min_neck_angle = -90;
    SP_max_neck_angle = c.turn_max_neck;
    // Taken first, with the parameters within a turn, as the answer the huge ones must match, down
    // to the angle itself and not just its direction.
    const AngleDeg within_a_turn = model().GetBestRelHeadAngle(c.turn_view);
    SP_max_neck_angle = c.max_neck;
    // A steady clock, so that a change of the system time cannot disturb the measurement.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(model().GetBestRelHeadAngle(c.view), within_a_turn) << c.what;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), kBoundedWork) << c.what;
  }
}

// --- Catching ---

TEST_F(QueriesTest, OnlyTheGoalieInPlayCatchesANearBallInItsOwnArea) {
  struct Case {
    const char *what;
    Vector me;
    float my_conf;
    Vector ball;
    float ball_conf;
    int goalie;
    Pmode mode;
    bool expected;
  };
  // The catchable distance is 2 m, and exactly 2 still counts, while 2.1 does not. Each refusal
  // differs from a catchable case in one condition. In the last row the agent at -37 is inside the
  // area and the ball at -35.5 is not, so it is the agent's place that decides.
  const Case cases[] = {
      {"at the catchable distance", {-45, 0}, 1, {-43, 0}, 1, 1, PM_Play_On, true},
      {"nearer", {-45, 0}, 1, {-44, 1}, 1, 1, PM_Play_On, true},
      {"beyond it", {-45, 0}, 1, {-42.9f, 0}, 1, 1, PM_Play_On, false},
      {"ball not valid", {-45, 0}, 1, {-44, 0}, 0.4f, 1, PM_Play_On, false},
      {"agent not localised", {-45, 0}, 0.5f, {-44, 0}, 1, 1, PM_Play_On, false},
      {"not the goalie", {-45, 0}, 1, {-44, 0}, 1, 0, PM_Play_On, false},
      {"before kick-off", {-45, 0}, 1, {-44, 0}, 1, 1, PM_Before_Kick_Off, false},
      {"their free kick", {-45, 0}, 1, {-44, 0}, 1, 1, PM_Their_Free_Kick, false},
      {"outside the own area", {-30, 0}, 1, {-31, 0}, 1, 1, PM_Play_On, false},
      {"the ball may lie outside", {-37, 0}, 1, {-35.5f, 0}, 1, 1, PM_Play_On, true},
  };
  for (const Case &c : cases) {
    Localise(c.me, 0);
    // After Localise for the same reason as above: it would otherwise restore a valid agent.
    model().conf = c.my_conf;
    PlaceBall(c.ball, c.ball_conf);
    CP_goalie = c.goalie;
    player().PlayMode = c.mode;
    EXPECT_EQ(model().BallCatchable(), c.expected ? TRUE : FALSE) << c.what;
  }
}

TEST_F(QueriesTest, TheBallShorthandsReadTheBall) {
  Localise(Vector(-10, 0), 90);
  // Touching the body straight ahead: the full kick rate.
  const float touching = SP_ball_size + SP_player_size;
  // The ball lies along the body's heading of 90 and moves straight back at the agent.
  PlaceBall(Vector(-10, touching), 1, Vector(0, -0.5f), 1);
  ErrorCapture errors;
  EXPECT_EQ(model().BallPositionValid(), 1);
  EXPECT_EQ(model().BallVelocityValid(), 1);
  EXPECT_FLOAT_EQ(model().BallY(), touching);
  EXPECT_FLOAT_EQ(model().BallDistance(), touching);
  EXPECT_NEAR(model().BallAngleFromBody(), 0, kTol);
  EXPECT_FLOAT_EQ(model().BallSpeed(), 0.5f);
  // Opposite to the body may come out as 180 or -180, so the sign is dropped.
  EXPECT_NEAR(std::fabs(model().BallRelativeToBodyHeading()), 180, kTol);
  EXPECT_TRUE(model().BallKickable());
  // The argument narrows the kickable reach. Touching, the ball has the whole margin to spare, so
  // taking off the margin and 0.01 more puts it just out of reach.
  EXPECT_FALSE(model().BallKickable(SP_kickable_margin + 0.01f));
  EXPECT_NEAR(model().BallKickRate(), SP_kick_power_rate, 1e-6f);
  EXPECT_THAT(errors.reports(), IsEmpty());
}

}  // namespace
