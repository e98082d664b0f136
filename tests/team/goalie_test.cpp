// The goalie: its geometry (base point, shots, where to run), its one-step run that keeps
// the ball in sight, the catch and what follows it, the goal kick with its memory of the
// players, and the order of a decision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "config/client_params.h"
#include "config/server_params.h"
#include "team/team_fixture.h"

namespace {

constexpr float kAngleTol = 1e-3f;

// The goalie role comes from the option (the fixture's player wears number 2). The goal
// is 14 m wide, so the posts stand at y = +-7 and the numbers come out round.
class GoalieTest : public TeamTest {
 protected:
  void SetUp() override {
    TeamTest::SetUp();
    CP_goalie = 1;
    SP_goal_width = 14;
    model().stamina = SP_stamina_max;
    model().effort = 1;
    model().recovery = 1;
    me().started = TRUE;
  }

  // One decision as the player makes it, on a fresh command record.
  void Decide() {
    pending().clear_types();
    me().Behave();
  }
  void Moving(Vector vel) { model().SetMyVel(vel, player().CurrentTime); }
  // A player remembered as seen now where it stands, its distance from the goalie's place.
  void Remember(zawodnik *memory, Unum n, Vector pos) {
    memory[n].time = player().CurrentTime.t;
    memory[n].pos = pos;
    memory[n].dist = pos.dist(me().MyPos());
  }
};

struct Placed {
  Unum num;
  Vector pos;
};

// --- Geometry ---

TEST_F(GoalieTest, CorrectTruncatesToWholeDegreesAndFolds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float angle;
    float expected;
  } const cases[] = {
      {190.7f, -170},  // 190 lies above 180
      {-359.9f, 1},    // -359 lies below -180
      {45.99f, 45},
      {-45.99f, -45},
      {180.9f, 180},
      {-180.9f, -180},
      {181, -179},
      {720.5f, 0},
      // 2^31 does not fit an int: 2^31 - 360 * 5965232 = 128
      {2147483648.0f, 128},
      {-2147483648.0f, -128},
      {nan, 0},
      {inf, 0},
      {-inf, 0},
  };
  for (const Case &c : cases) {
    EXPECT_FLOAT_EQ(MyBehaviour::Correct(c.angle), c.expected) << c.angle;
  }
}

TEST_F(GoalieTest, BadAngleAsksWhetherTheHeadingMissesByHalfAMetre) {
  struct Case {
    float angle;
    float distans;
    Bool expected;
  } const cases[] = {
      {4, 20, FALSE},  // within max_go_to_point_angle_err (5)
      {5, 20, TRUE},   // 20 sin 5 = 1.74
      {10, 2, FALSE},  // 2 sin 10 = 0.35
      {10, 3, TRUE},   // 3 sin 10 = 0.52
      {90, 0.4f, FALSE},
      {179, 20, TRUE},     // straight away from the point, though 20 sin 179 = 0.35
      {120, 0.4f, FALSE},  // moving away, but already within 0.4
  };
  for (const Case &c : cases) {
    EXPECT_EQ(me().BadAngle(c.angle, c.distans), c.expected) << c.angle << " at " << c.distans;
  }
}

TEST_F(GoalieTest, MyEndPositionHalvesTheAngleTheBallSeesTheGoalUnder) {
  Localise(Vector(-50, 0), 0);
  struct Case {
    const char *what;
    Vector ball;
    Vector expected;
  } const cases[] = {
      {"on the axis", {-40, 0}, {-52.5f, 0}},
      // posts 30 and 40 m away: the bisector cuts the 14 m in 6 : 8, y = 7 - 14 * 30 / 70
      {"left, off the axis", {-28.5f, 25}, {-52.5f, 1}},
      {"right, off the axis", {-28.5f, -25}, {-52.5f, -1}},
      {"on the left post", {-52.5f, 7}, {-52.5f, 7}},
      {"on the right post", {-52.5f, -7}, {-52.5f, -7}},
  };
  for (const Case &c : cases) {
    PlaceBall(c.ball);
    expect_near(me().MyEndPosition(), c.expected, c.what);
  }
}

TEST_F(GoalieTest, BallShotEndPointIsWhereTheRollingBallCrossesTheGoalLine) {
  Localise(Vector(-50, 0), 0);
  const Vector none;
  struct Case {
    const char *what;
    Vector ball;
    Vector vel;
    float vel_conf;
    float decay;
    Vector expected;
  } const cases[] = {
      // ball_decay 0.94 stops a ball of speed 1 after 1 / 0.06 = 16.7 m
      {"1.4 m beside the post", {-42.5f, 8.4f}, {-1, 0}, 1, 0.94f, {-52.5f, 8.4f}},
      {"1.6 m beside the post", {-42.5f, 8.6f}, {-1, 0}, 1, 0.94f, none},
      // 2 m sideways for every 10 m towards the line: from y = 0 to y = 2
      {"slanted", {-42.5f, 0}, {-1, 0.2f}, 1, 0.94f, {-52.5f, 2}},
      {"stopping short of the line", {-42.5f, 0}, {-0.5f, 0}, 1, 0.94f, none},
      {"rolling away", {-42.5f, 0}, {1, 0}, 1, 0.94f, none},
      {"at rest", {-42.5f, 0}, {0, 0}, 1, 0.94f, none},
      {"velocity unknown", {-42.5f, 0}, {-1, 0}, 0, 0.94f, none},
      {"rolling along the goal line", {-52.5f, 3}, {0, 1}, 1, 0.94f, none},
      {"never slowing down", {-42.5f, 0}, {-1, 0}, 1, 1, none},
  };
  for (const Case &c : cases) {
    SP_ball_decay = c.decay;
    PlaceBall(c.ball, 1, c.vel, c.vel_conf);
    expect_near(me().BallShotEndPoint(), c.expected, c.what);
  }
}

TEST_F(GoalieTest, WhereToDashMeetsShotsCoversFromAfarAndAttacksInTheArea) {
  struct Case {
    const char *what;
    Vector me;
    Vector ball;
    Vector vel;  // valid when non-zero
    int waitban;
    Vector expected;
  } const cases[] = {
      // A shot along y = 0 into the goal's middle: the foot of the goalie on the path.
      {"shot: into its path", {-50, 3}, {-40, 0}, {-1, 0}, 0, {-50, 0}},
      {"shot: path point behind the line", {-53.5f, 3}, {-40, 0}, {-1, 0}, 0, {-52.5f, 0}},
      // 14.5 m out on the path while the ball is 12.5 m out: back to the goal line.
      {"shot: path point beyond the ball", {-38, 1}, {-40, 0}, {-1, 0}, 0, {-52.5f, 0}},
      {"shot: from the goal line itself", {-50, 2}, {-52.5f, 0}, {-1, 0}, 0, {-52.5f, 0}},
      // No shot, ball out of the area: 7 m from the base point towards it.
      {"far ball on the axis", {-50, 0}, {-30, 0}, {}, 0, {-45.5f, 0}},
      // base (-52.5, 1), ball 24 m ahead and 24 m aside: 7 / sqrt(2) = 4.94975 each way
      {"far ball off the axis", {-50, 0}, {-28.5f, 25}, {}, 0, {-47.55025f, 5.94975f}},
      {"ball in the area while waiting", {-50, 0}, {-40, 0}, {}, 3, {-45.5f, 0}},
      // Foot of (-48, 2) on the line y = 0 is (-48, 0), then 1 m towards the ball.
      {"in the area: cover", {-48, 2}, {-40, 0}, {}, 0, {-47, 0}},
      {"in the area: on the ball's line", {-48, 0.3f}, {-40, 0}, {}, 0, {-40, 0}},
      // (-40.5, 0) + 1 m lies 13 m from the base, beyond the ball's 12.5 m.
      {"in the area: cover beyond the ball", {-40.5f, 2}, {-40, 0}, {}, 0, {-40, 0}},
      {"in the area: beside the ball", {-40, 3}, {-40, 0}, {}, 0, {-40, 0}},
      {"ball on a post", {-50, 2}, {-52.5f, 7}, {}, 0, {-52.5f, 7}},
      {"ball on a post while waiting", {-50, 2}, {-52.5f, 7}, {}, 2, {-52.5f, 7}},
  };
  for (const Case &c : cases) {
    Localise(c.me, 0);
    PlaceBall(c.ball, 1, c.vel, 1);
    me().waitban = c.waitban;
    expect_near(me().WhereToDash(), c.expected, c.what);
  }
}

// --- Commands ---

TEST_F(GoalieTest, TurnAndTurnNeckAreSentOncePerDecision) {
  Localise(Vector(-50, 0), 0);
  me().ClearTurn();
  me().Turn(30);
  me().TurnNeck(10);
  me().Turn(60);
  me().TurnNeck(20);
  EXPECT_EQ(pending().action_type, CMD_turn);
  EXPECT_FLOAT_EQ(pending().action_angle, 30);
  EXPECT_FLOAT_EQ(pending().turn_neck_angle, 10);
  EXPECT_EQ(me().cmd & (CMD_turn | CMD_turn_neck), CMD_turn | CMD_turn_neck);

  me().ClearTurn();
  me().Turn(-40);
  EXPECT_FLOAT_EQ(pending().action_angle, -40);
}

TEST_F(GoalieTest, Dash2PointStepsTowardsThePointKeepingTheBallInSight) {
  const CMDType none = CMD_none;
  struct Case {
    const char *what;
    AngleDeg body;
    Vector vel;
    Vector point;
    Vector ball;
    CMDType action;
    float value;  // the turn's moment or the dash's power
    CMDType neck_type;
    float neck;
  } const cases[] = {
      // Facing the point would show the ball the goalie's back.
      {"backwards", 0, {}, {-51, 0}, {-40, 0}, CMD_dash, -100, none, 0},
      // 90 wanted; at speed 0.5 at most 180 / 3.5 = 51.43 turns, the whole moment of 180.
      // The ball, 45 off the body, ends -6 off the neck (45 - 51.43, truncated).
      {"turn limited by speed",
       0,
       {0.5f, 0},
       {-50, 10},
       {-40, 10},
       CMD_turn,
       180,
       CMD_turn_neck,
       -6},
      // -25 at speed 0.5 takes the moment -25 * 3.5; the ball 20 off the body is then 45 off.
      {"turn at speed",
       25,
       Polar2Vector(0.5f, 25),
       {-40, 0},
       {-45, 5},
       CMD_turn,
       -87.5f,
       CMD_turn_neck,
       45},
      // -3 is below the heading error worth a turn: the neck takes the ball's 87 alone.
      {"turn not worth it", 3, {}, {-40, 0}, {-50, 10}, CMD_dash, 100, CMD_turn_neck, 87},
      // The point at -177 with the ball at 135 on the left: turn left round, 180 at most;
      // the ball is then -45 off the neck.
      {"turn round through the ball's side",
       0,
       {},
       {-60, -0.5f},
       {-55, 5},
       CMD_turn,
       180,
       CMD_turn_neck,
       -45},
  };
  for (const Case &c : cases) {
    Localise(Vector(-50, 0), c.body);
    Moving(c.vel);
    PlaceBall(c.ball);
    pending().clear_types();
    me().ClearTurn();
    me().dash[1] = 0;
    me().Dash2Point(c.point, 100);

    EXPECT_EQ(pending().action_type, c.action) << c.what;
    if (c.action == CMD_turn) {
      EXPECT_NEAR(pending().action_angle, c.value, kAngleTol) << c.what;
      EXPECT_FLOAT_EQ(me().dash[1], 0) << c.what;
    } else {
      EXPECT_FLOAT_EQ(pending().action_power, c.value) << c.what;
      EXPECT_FLOAT_EQ(me().dash[1], c.value) << c.what;
    }
    EXPECT_EQ(pending().turn_neck_type, c.neck_type) << c.what;
    if (c.neck_type != CMD_none) {
      EXPECT_NEAR(pending().turn_neck_angle, c.neck, kAngleTol) << c.what;
    }
  }
}

TEST_F(GoalieTest, PP_PassReportsTheKickAndKicksAtFullPower) {
  Localise(Vector(-50, 0), 0);
  PlaceBall(Vector(-49.6f, 0));
  struct Case {
    Vector target;
    const char *line;
    float angle;
  } const cases[] = {
      {{-30, 10.5f}, "Do_Kick: [-30:10.5] at time: 10\n", 27.6995f},  // atan(10.5 / 20)
      {{54, 7}, "Do_Kick: [54:7] at time: 10\n", 3.8508f},            // atan(7 / 104)
  };
  for (const Case &c : cases) {
    pending().clear_types();
    testing::internal::CaptureStdout();
    me().PP_Pass(c.target);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(pending().action_type, CMD_kick);
    EXPECT_FLOAT_EQ(pending().action_power, 100);
    EXPECT_NEAR(pending().action_angle, c.angle, kAngleTol) << c.line;
  }
}

// --- The player memory and the goal kick's target ---

TEST_F(GoalieTest, RefreshMemoryStoresSeenPlayersAndCarriesLostOnesForTenCycles) {
  Localise(Vector(-50, 0), 0);
  PlayerObject &mate = Take('l', 5, Vector(-30, 0));
  mate.gvel = Vector(0.5f, 0);
  mate.gvconf = 1;
  PlayerObject &still = Take('l', 7, Vector(-40, 5));
  still.gvel = Vector(9, 9);  // an old guess, not a velocity
  still.gvconf = 0;
  PlayerObject &opp = Take('r', 9, Vector(-20, 10));
  opp.gvel = Vector(0, -1);
  opp.gvconf = 1;

  me().RefreshMemory();
  EXPECT_EQ(me().MemTeam[5].time, 10);
  expect_near(me().MemTeam[5].pos, Vector(-30, 0), "teammate seen");
  expect_near(me().MemTeam[5].veloc, Vector(0.5f, 0), "teammate's velocity");
  EXPECT_FLOAT_EQ(me().MemTeam[5].dist, 20);
  EXPECT_EQ(me().MemOpp[9].time, 10);
  expect_near(me().MemOpp[9].pos, Vector(-20, 10), "opponent seen");
  EXPECT_NEAR(me().MemOpp[9].dist, std::sqrt(1000.0f), kTol);
  EXPECT_EQ(me().MemTeam[2].time, 0) << "the goalie itself";

  mate.gconf = still.gconf = opp.gconf = 0;
  for (int t = 11; t <= 25; ++t) {
    AtCycle(t);
    me().RefreshMemory();
  }
  // Carried in cycles 11 to 19, nine steps; frozen from cycle 20 on.
  expect_near(me().MemTeam[5].pos, Vector(-25.5f, 0), "teammate carried");
  EXPECT_FLOAT_EQ(me().MemTeam[5].dist, 24.5f);
  EXPECT_EQ(me().MemTeam[5].time, 10);
  expect_near(me().MemTeam[7].pos, Vector(-40, 5), "teammate without velocity");
  expect_near(me().MemOpp[9].pos, Vector(-20, 1), "opponent carried");
  EXPECT_NEAR(me().MemOpp[9].dist, std::sqrt(901.0f), kTol);
  EXPECT_EQ(me().MemTeam[2].time, 0) << "the goalie itself";
  expect_near(me().MemTeam[2].pos, Vector(), "the goalie itself");
}

TEST_F(GoalieTest, PP_TeammateToPassWithMemLeadsWhereItCanAndClearsWhenNobodyIsFree) {
  const Vector clear(54, 7);
  struct Case {
    const char *what;
    AngleDeg body;
    std::vector<Placed> mates;
    std::vector<Placed> opps;
    Vector expected;
    bool leading;
  } const cases[] = {
      {"nobody remembered", 0, {}, {}, clear, false},
      {"nobody usable",
       0,
       {{1, {-30, 0}},    // below the first number asked for
        {2, {-30, 0}},    // the goalie itself
        {3, {-45, 0}},    // 5 m: too near
        {4, {-15, 0}},    // 35 m: too far
        {6, {-37, 12}}},  // deep in the own penalty area
       {{3, {-20, 10}}},
       clear,
       false},
      // Lead point (-26, 0); the nearest opponent ahead of the receiver is 11.66 m from it.
      {"a lead pass", 0, {{5, {-30, 0}}}, {{3, {-20, 10}}}, {-26, 0}, true},
      // 5 leads with 11.66 m of room, counted as 11; 7's lead point has 11.2: above 11.
      {"the later lead within the same metre",
       0,
       {{5, {-30, 0}}, {7, {-35.2f, 10}}},
       {{3, {-20, 10}}},
       {-31.2f, 10},
       true},
      // An opponent 0.5 m past the lead point, 24.5 m from the goalie: the receiver, 20 m
      // away, gets there first with 4 to spare only by 24 < 24.5, so it is a normal pass.
      {"a normal pass when the lead point is threatened",
       0,
       {{5, {-30, 0}}},
       {{4, {-25.5f, 0}}},
       {-30, 0},
       false},
      // 0.5 m short of the lead point, 23.5 m away: there before the ball.
      {"both passes blocked", 0, {{5, {-30, 0}}}, {{4, {-26.5f, 0}}}, clear, false},
      // Facing the own goal the lead point lies at -179.2 and the opponent at 179.5: 1.3
      // apart across the back, not 358.7.
      {"threat across the goalie's back",
       180,
       {{5, {-30, 0.35f}}},
       {{4, {-25.5f, -0.2f}}},
       {-30, 0.35f},
       false},
  };
  for (const Case &c : cases) {
    Localise(Vector(-50, 0), c.body);
    std::fill(std::begin(me().MemTeam), std::end(me().MemTeam), zawodnik());
    std::fill(std::begin(me().MemOpp), std::end(me().MemOpp), zawodnik());
    for (const Placed &p : c.mates) Remember(me().MemTeam, p.num, p.pos);
    for (const Placed &p : c.opps) Remember(me().MemOpp, p.num, p.pos);
    me().leading_pass = !c.leading;

    expect_near(me().PP_TeammateToPassWithMem(2), c.expected, c.what);
    EXPECT_EQ(me().leading_pass, c.leading) << c.what;
  }
}

// --- Decisions ---

TEST_F(GoalieTest, FirstDecisionMovesHomeAndNarrowsTheView) {
  me().started = FALSE;
  InMode(PM_Before_Kick_Off);
  Decide();  // its own position is not even known yet
  EXPECT_EQ(pending().action_type, CMD_move);
  EXPECT_FLOAT_EQ(pending().action_x, -49.5f);
  EXPECT_FLOAT_EQ(pending().action_y, 0);
  EXPECT_EQ(pending().change_view_type, CMD_change_view);
  EXPECT_EQ(pending().change_view_width, VW_Narrow);
  EXPECT_EQ(pending().change_view_qual, VQ_High);
  EXPECT_TRUE(me().started);
}

TEST_F(GoalieTest, WithoutItsOwnOrTheBallsPositionItLooksAround) {
  struct Case {
    const char *what;
    bool located;
    float ball_conf;
    Vwidth width;
    float turn;  // twice the view angle
  } const cases[] = {
      {"own position unknown", false, 1, VW_Normal, 90},
      {"ball unknown", true, 0, VW_Normal, 90},
      {"ball unknown, wide view", true, 0, VW_Wide, 180},
  };
  for (const Case &c : cases) {
    Localise(Vector(-45, 0), 0);
    if (!c.located) model().conf = 0;
    PlaceBall(Vector(-40, 0), c.ball_conf);
    player().ViewWidth = c.width;
    Decide();
    EXPECT_EQ(pending().action_type, CMD_turn) << c.what;
    EXPECT_FLOAT_EQ(pending().action_angle, c.turn) << c.what;
  }
}

TEST_F(GoalieTest, BeforeKickOffItGoesHomeThenLooksAround) {
  InMode(PM_Before_Kick_Off);
  PlaceBall(Vector(0, 0));
  me().ballowner = TRUE;

  Localise(Vector(-40, 10), 0);
  Decide();
  EXPECT_EQ(pending().action_type, CMD_move);
  EXPECT_FLOAT_EQ(pending().action_x, -49.5f);
  EXPECT_FALSE(me().ballowner);

  Localise(Vector(-49.2f, 0.3f), 0);
  Decide();
  EXPECT_EQ(pending().action_type, CMD_turn);
  EXPECT_FLOAT_EQ(pending().action_angle, 45);  // the view angle
}

TEST_F(GoalieTest, CatchesAFastBallUnlessBannedOrJustDashedBack) {
  InMode(PM_Play_On);
  struct Case {
    const char *what;
    Vector vel;
    int catchban;     // before the decision, which counts it down first
    float last_dash;  // the previous decision's
    AngleDeg body;
    bool catches;
  } const cases[] = {
      {"a good catch", {-0.5f, 0}, 0, 0, 0, true},
      {"a slow ball", {-0.05f, 0}, 0, 0, 0, false},
      {"the catch ban runs", {-0.5f, 0}, 3, 0, 0, false},
      {"the catch ban runs out", {-0.5f, 0}, 1, 0, 0, true},
      {"after a backward dash", {-0.5f, 0}, 0, -60, 0, false},
      {"after a forward dash", {-0.5f, 0}, 0, 60, 0, true},
      // The server catches no farther round than 90 degrees from the body; a ball beyond is
      // caught only while it lies within half the catch area's width of that line. A catch
      // that misses would leave the goalie taking the miss for the ball in its hands.
      {"the ball at the side", {-0.5f, 0}, 0, 0, -60, true},
      {"the ball just behind the side", {-0.5f, 0}, 0, 0, -80, true},
      {"the ball behind the side", {-0.5f, 0}, 0, 0, -100, false},
      {"the ball behind", {-0.5f, 0}, 0, 0, 180, false},
  };
  for (const Case &c : cases) {
    Localise(Vector(-50, 0), c.body);
    PlaceBall(Vector(-49, 0.5f), 1, c.vel, 1);  // 1.12 m away: catchable, not kickable
    me().catchban = c.catchban;
    me().dash[1] = c.last_dash;
    me().ballowner = FALSE;
    me().moved = TRUE;
    me().waitban = 0;
    Decide();

    if (c.catches) {
      EXPECT_EQ(pending().action_type, CMD_catch) << c.what;
      // atan(0.5 / 1) from the body, no farther round than the server catches
      EXPECT_NEAR(pending().action_angle, std::min(26.5651f - c.body, 90.0f), kAngleTol) << c.what;
      EXPECT_EQ(me().catchban, SP_catch_ban_cycle) << c.what;
      EXPECT_TRUE(me().ballowner) << c.what;
      EXPECT_FALSE(me().moved) << c.what;
    } else {
      EXPECT_NE(pending().action_type, CMD_catch) << c.what;
      EXPECT_EQ(me().catchban, c.catchban > 0 ? c.catchban - 1 : 0) << c.what;
      EXPECT_FALSE(me().ballowner) << c.what;
    }
  }
}

// A catch that held turns play on into the goalie's free kick at the next cycle; when play
// goes on instead, the catch missed, and the goalie plays on rather than waiting with a ball
// it does not hold.
TEST_F(GoalieTest, AMissedCatchLeavesItPlayingOn) {
  InMode(PM_Play_On);
  Localise(Vector(-50, 0), 0);
  PlaceBall(Vector(-49, 0.5f), 1, Vector(-0.5f, 0), 1);
  Decide();
  ASSERT_EQ(pending().action_type, CMD_catch);

  AtCycle(player().CurrentTime.t + 1);
  Localise(Vector(-50, 0), 0);
  PlaceBall(Vector(-46, 3), 1, Vector(1, 1), 1);  // punched away
  Decide();
  EXPECT_FALSE(me().ballowner);
  EXPECT_NE(pending().action_type, CMD_move) << "no move after a catch that missed";
  EXPECT_EQ(me().waitban, 0);
}

TEST_F(GoalieTest, AfterTheCatchItSkipsTheModeChangeThenMovesRandomlyInTheArea) {
  InMode(PM_My_Goalie_Free_Kick);
  me().ballowner = TRUE;
  me().moved = FALSE;

  AtCycle(10);
  player().PlayModeTime = player().CurrentTime;
  Localise(Vector(-50, 0), 0);
  PlaceBall(Vector(-49.5f, 0));
  Decide();
  EXPECT_EQ(pending().action_type, CMD_none);
  EXPECT_EQ(pending().change_view_type, CMD_none);
  EXPECT_FALSE(me().moved);

  std::set<float> depths;
  for (int t = 11; t <= 70; ++t) {
    AtCycle(t);
    Localise(Vector(-50, 0), 0);
    PlaceBall(Vector(-49.5f, 0));
    me().moved = FALSE;
    me().catchban = 4;
    Decide();

    const std::string at = "cycle " + std::to_string(t);
    ASSERT_EQ(pending().action_type, CMD_move) << at;
    const float x = pending().action_x;
    const float y = pending().action_y;
    EXPECT_GE(x, -47.5f) << at;
    EXPECT_LE(x, -39.5f) << at;
    EXPECT_FLOAT_EQ(x + 47.5f, std::round(x + 47.5f)) << at;
    EXPECT_GE(std::fabs(y), 2) << at;
    EXPECT_LE(std::fabs(y), 6) << at;
    EXPECT_FLOAT_EQ(y, std::round(y)) << at;
    EXPECT_EQ(y < 0, t % 2 != 0) << at;
    depths.insert(x);

    EXPECT_TRUE(me().moved) << at;
    EXPECT_EQ(me().waitban, 25) << at;
    EXPECT_EQ(me().catchban, 0) << at;
    EXPECT_EQ(pending().change_view_width, VW_Wide) << at;
  }
  EXPECT_GT(depths.size(), 1u) << "the spot is drawn, not fixed";
}

TEST_F(GoalieTest, WhileWaitingWithTheBallItFacesForwardAndGivesUpALostBall) {
  InMode(PM_My_Goalie_Free_Kick);
  player().PlayModeTime = Time(5, 0);
  struct Case {
    const char *what;
    AngleDeg body;
    Vector ball;
    bool keeps;
  } const cases[] = {
      {"turned, ball at its feet", 30, {-49.5f, 0.3f}, true},
      {"facing forward", 0, {-49.5f, 0.3f}, true},
      {"the ball got away", 30, {-48.5f, 0}, false},
  };
  for (const Case &c : cases) {
    Localise(Vector(-50, 0), c.body, 10);
    PlaceBall(c.ball);
    me().ballowner = TRUE;
    me().moved = TRUE;
    me().waitban = 25;
    Decide();

    if (c.body != 0) {
      EXPECT_EQ(pending().action_type, CMD_turn) << c.what;
      EXPECT_FLOAT_EQ(pending().action_angle, -c.body) << c.what;
      EXPECT_FLOAT_EQ(pending().turn_neck_angle, -10) << c.what;
    } else {
      EXPECT_EQ(pending().action_type, CMD_none) << c.what;
    }
    EXPECT_EQ(me().ballowner, c.keeps ? TRUE : FALSE) << c.what;
    if (c.keeps) {
      EXPECT_EQ(me().waitban, 24) << c.what;
      EXPECT_EQ(pending().change_view_type, CMD_none) << c.what;
    } else {
      EXPECT_EQ(me().waitban, 0) << c.what;
      EXPECT_EQ(pending().change_view_width, VW_Narrow) << c.what;
    }
  }
}

TEST_F(GoalieTest, AfterTheWaitItPlaysTheBallAndWaitsAgain) {
  player().PlayModeTime = Time(5, 0);
  // In the goalie's free kick, or in play on once the referee has let it go.
  for (const Pmode mode : {PM_My_Goalie_Free_Kick, PM_Play_On}) {
    InMode(mode);
    Localise(Vector(-45, 5), 0);
    PlaceBall(Vector(-44.6f, 5));
    me().ballowner = TRUE;
    me().moved = TRUE;
    me().waitban = 0;
    me().HKprogres = 0;  // each mode afresh, not the clearance the last one started
    Decide();

    EXPECT_NE(pending().action_type, CMD_move) << mode;
    EXPECT_NE(pending().action_type, CMD_catch) << mode;
    EXPECT_FALSE(me().ballowner) << mode;
    EXPECT_EQ(me().waitban, 5) << mode;
    EXPECT_EQ(pending().change_view_width, VW_Narrow) << mode;
  }
}

// A clearance winds the ball round the goalie first; the next decisions finish the kick
// instead of starting another wind-up.
TEST_F(GoalieTest, SeesAClearanceThroughToTheFullPowerKick) {
  InMode(PM_Play_On);
  Localise(Vector(-45, 5), 0);
  PlaceBall(Vector(-44.6f, 5));
  me().HKprogres = 2;
  me().HKpos = Vector(0, 30);
  Decide();
  EXPECT_EQ(pending().action_type, CMD_kick);
  EXPECT_EQ(me().HKprogres, 1);  // the positioning kick, not a new wind-up

  // Before kick-off a kick in progress is dropped.
  InMode(PM_Before_Kick_Off);
  me().HKprogres = 2;
  Decide();
  EXPECT_EQ(me().HKprogres, 0);
  EXPECT_NE(pending().action_type, CMD_kick);
}

TEST_F(GoalieTest, AtItsPointItWatchesTheBall) {
  InMode(PM_Play_On);
  // A ball at rest 22.5 m out: the point is 7 m from the goal's middle, (-45.5, 0).
  struct Case {
    const char *what;
    AngleDeg neck;
    CMDType action;
    float neck_turn;
  } const cases[] = {
      // The ball is -20 off the body: the body takes it, the neck comes straight.
      {"neck turned far", 30, CMD_turn, -30},
      {"neck nearly straight", 3, CMD_none, -23},
  };
  for (const Case &c : cases) {
    Localise(Vector(-45.5f, 0), 20, c.neck);
    PlaceBall(Vector(-30, 0));
    me().waitban = 0;
    Decide();
    EXPECT_EQ(pending().action_type, c.action) << c.what;
    if (c.action == CMD_turn) {
      EXPECT_NEAR(pending().action_angle, -20, kAngleTol) << c.what;
    }
    EXPECT_EQ(pending().turn_neck_type, CMD_turn_neck) << c.what;
    EXPECT_NEAR(pending().turn_neck_angle, c.neck_turn, kAngleTol) << c.what;
  }
}

TEST_F(GoalieTest, GoalKickRunsToTheBallThenKicksToItsTarget) {
  InMode(PM_My_Goal_Kick);
  player().PlayModeTime = player().CurrentTime;
  Localise(Vector(-50, 0), 0);
  PlaceBall(Vector(-47, 5));
  Decide();
  EXPECT_NE(pending().action_type, CMD_kick);
  EXPECT_EQ(me().waitban, 15);
  EXPECT_EQ(pending().change_view_width, VW_Wide);

  AtCycle(11);
  Localise(Vector(-50, 0), 20, 10);
  PlaceBall(Vector(-49.5f, 0));
  testing::internal::CaptureStdout();
  Decide();
  // Nobody remembered: over the opponents' goal line, at 3.85 - 20 from the body.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Do_Kick: [54:7] at time: 11\n");
  EXPECT_EQ(pending().action_type, CMD_kick);
  EXPECT_FLOAT_EQ(pending().action_power, 100);
  EXPECT_NEAR(pending().action_angle, -16.1492f, kAngleTol);
  EXPECT_FLOAT_EQ(pending().turn_neck_angle, -10);
  EXPECT_EQ(me().waitban, 5);
  EXPECT_EQ(pending().change_view_width, VW_Narrow);
}

}  // namespace
