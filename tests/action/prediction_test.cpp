// Prediction: the stamina guard and forecast, the player's own motion with idle, turn and
// dash cycles, cycles to a point, turns to a direction, the ball with and without a kick,
// and the interception estimates with their once-per-cycle answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "action/behaviour_fixture.h"
#include "config/client_params.h"
#include "config/hetro_player.h"
#include "config/server_params.h"
#include "support/error_capture.h"
#include "support/fresh_cycle.h"
#include "support/round_numbers.h"

namespace {

using ::testing::Contains;

// The cycles after which a simulation that never reaches its target gives up.
constexpr int kGiveUp = 100;

// Round numbers throughout (support/round_numbers.h). The agent is number 2 on the left,
// localised at the origin facing +x, standing, rested; it has a type of its own.
class PredictionTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    UseRoundNumbers();
    MakeRoundPlayerTypes(2);
    player().HPType = 1;

    AtCycle(FreshCycle());
    Localise(Vector(0, 0), 0);
    Rested(SP_stamina_max);
    errors_.clear();
  }

  HetroPlayer &own_type() { return HP[1]; }
  HetroPlayer &default_type() { return HP[0]; }

  void Rested(float stamina, float effort = 1, float recovery = 1) {
    model().stamina = stamina;
    model().effort = effort;
    model().recovery = recovery;
  }
  void Moving(Vector vel) { model().SetMyVel(vel, player().CurrentTime); }

  void PlaceBall(Vector pos, Vector vel = Vector(), bool vel_known = true) {
    BallObject &ball = *model().Ball;
    ball.gpos = pos;
    ball.gconf = 1;
    ball.gtime = player().CurrentTime;
    ball.gvel = vel;
    ball.gvconf = vel_known ? 1 : 0;
    ball.gvtime = player().CurrentTime;
    ball.ektime = Time();
  }

  void Pending(CMDType type, float power, AngleDeg angle) {
    pending().action_type = type;
    pending().action_power = power;
    pending().action_angle = angle;
    pending().action_time = player().CurrentTime;
  }

  ErrorCapture errors_;
};

// --- Turning ---

TEST_F(PredictionTest, EffectiveTurnShrinksWithSpeedAndUsesTheOwnInertia) {
  default_type().inertia_moment = 100;  // must not be used for the player itself
  EXPECT_FLOAT_EQ(behaviour().EffectiveTurn(60, 0.5f), 60 / 3.5f);
  EXPECT_FLOAT_EQ(behaviour().EffectiveTurn(-90, 0), -90);
  Moving(Vector(0, 0.5f));
  EXPECT_FLOAT_EQ(behaviour().EffectiveTurn(60), 60 / 3.5f);
  EXPECT_FLOAT_EQ(behaviour().MaxEffectiveTurn(), 180 / 3.5f);
  EXPECT_FLOAT_EQ(behaviour().MaxEffectiveTurn(1), 30);
  SP_max_moment = 90;
  EXPECT_FLOAT_EQ(behaviour().MaxEffectiveTurn(0), 90);
}

TEST_F(PredictionTest, NewVelFromDashIsTheModelsDash) {
  model().body_ang = 90;
  model().effort = 0.5f;
  expect_near(behaviour().NewVelFromDash(Vector(0.1f, 0), 100), Vector(0.1f, 0.3f));
}

TEST_F(PredictionTest, NumTurnsToAngle) {
  struct Case {
    const char *what;
    float target, body, speed;
    int turns;
  };
  const Case cases[] = {
      // 51.43 at speed 0.5, then 90 at 0.2, then the remaining 8.57.
      {"three turns as the speed decays", 150, 0, 0.5f, 3},
      {"the other way round", -150, 0, 0.5f, 3},
      {"across the back, two degrees apart", 179, -179, 0.5f, 0},
      {"inputs normalised first", 510, 0, 0.5f, 3},
      {"within the allowed error", 5, 0, 0, 0},
      {"just beyond it", 5.5f, 0, 0, 1},
      {"half round at rest", 180, 0, 0, 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(behaviour().NumTurnsToAngle(c.target, c.body, c.speed), c.turns) << c.what;

  // The defaults: the own speed, then the own body direction too.
  Moving(Vector(0.5f, 0));
  EXPECT_EQ(behaviour().NumTurnsToAngle(150, 0), 3);
  model().body_ang = 30;
  EXPECT_EQ(behaviour().NumTurnsToAngle(180), 3);
  EXPECT_EQ(behaviour().NumTurnsToAngle(33), 0);

  // A player that cannot turn never faces the target: the count stops at the bound.
  SP_max_moment = 0;
  EXPECT_EQ(behaviour().NumTurnsToAngle(90, 0, 0), 100);
}

// --- Stamina ---

TEST_F(PredictionTest, CorrectDashPowerKeepsTheReserve) {
  struct Case {
    float power, stamina, expected;
  };
  const Case cases[] = {
      {100, 1300, 90},    // only what lies above the reserve of 1210
      {50, 1300, 50},     // below it: unchanged
      {100, 1310, 100},   // exactly at it
      {100, 1000, 0},     // already in the reserve: nothing, never negative
      {-100, 1300, -90},  // backward: it costs what forward does, so the same reserve
      {-30, 1300, -30},  {-100, 1000, 0},
  };
  for (const Case &c : cases) {
    EXPECT_FLOAT_EQ(behaviour().CorrectDashPowerForStamina(c.power, c.stamina), c.expected)
        << c.power << " at " << c.stamina;
    // Effort and recovery play no part.
    EXPECT_FLOAT_EQ(behaviour().CorrectDashPowerForStamina(c.power, c.stamina, 0.1f, 0.2f),
                    c.expected);
  }
  model().stamina = 1300;
  EXPECT_FLOAT_EQ(behaviour().CorrectDashPowerForStamina(100), 90);
  CP_tired_buffer = 90;
  EXPECT_FLOAT_EQ(behaviour().CorrectDashPowerForStamina(100), 10);
}

TEST_F(PredictionTest, StaminaForecastStepByStep) {
  struct Case {
    const char *what;
    float stamina, effort, recovery, power;
    float stamina_after, effort_after, recovery_after;
  };
  // Thresholds: recovery and effort fall at or below 1200, effort rises at or above 2400.
  const Case cases[] = {
      {"forward dash, then the recovery's 45", 3000, 1, 1, 100, 2945, 1, 1},
      {"backward dash costs its power", 3000, 1, 1, -100, 2945, 1, 1},
      {"no dash", 3000, 1, 1, 0, 3045, 1, 1},
      {"empty: both fall, then recovery refills", 50, 0.8f, 0.9f, 100, 0.898f * 45, 0.795f, 0.898f},
      {"recovery at its minimum stays", 1000, 0.8f, 0.5f, 0, 1022.5f, 0.795f, 0.5f},
      {"effort not below its minimum", 1000, 0.603f, 1, 0, 1000 + 0.998f * 45, 0.6f, 0.998f},
      {"effort rises, at most to its maximum", 3000, 0.995f, 1, 0, 3045, 1, 1},
      {"stamina at most its maximum", 3990, 1, 1, 0, 4000, 1, 1},
      {"between the thresholds nothing changes", 2000, 0.8f, 1, 0, 2045, 0.8f, 1},
  };
  for (const Case &c : cases) {
    float stamina = c.stamina, effort = c.effort, recovery = c.recovery;
    behaviour().UpdatePredictedStaminaWithDash(&stamina, &effort, &recovery, c.power);
    EXPECT_NEAR(stamina, c.stamina_after, 1e-3f) << c.what;
    EXPECT_NEAR(effort, c.effort_after, 1e-6f) << c.what;
    EXPECT_NEAR(recovery, c.recovery_after, 1e-6f) << c.what;
  }
  // The own type's limits count.
  own_type().effort_max = 0.9;
  own_type().stamina_inc_max = 30;
  float stamina = 3000, effort = 0.895f, recovery = 1;
  behaviour().UpdatePredictedStaminaWithDash(&stamina, &effort, &recovery, 0);
  EXPECT_FLOAT_EQ(effort, 0.9f);
  EXPECT_FLOAT_EQ(stamina, 3030);
}

// --- The player's own motion ---

TEST_F(PredictionTest, PredictedPositionsThroughIdleTurnAndDashCycles) {
  struct Case {
    const char *what;
    Vector vel;
    float turn;
    int steps;
    float power;
    bool with_turn;
    int idle;
    Vector expected;
  };
  const Case cases[] = {
      // 0.6, then 0.24 + 0.6 = 0.84.
      {"two dashes from rest", Vector(), 0, 2, 100, false, 0, Vector(1.44f, 0)},
      {"no steps", Vector(0.5f, 0), 0, 0, 100, false, 0, Vector()},
      // Drifts 0.5, then 0.2 + 0.6.
      {"an idle cycle still drifts", Vector(0.5f, 0), 0, 2, 100, false, 1, Vector(1.3f, 0)},
      {"the first cycle turns even by nothing", Vector(), 0, 2, 100, true, 0, Vector(0.6f, 0)},
      {"a turn, then a dash along the new body", Vector(), 90, 2, 100, true, 0, Vector(0, 0.6f)},
      {"the turn normalised", Vector(), 270, 2, 100, true, 0, Vector(0, -0.6f)},
      // Turns of 30 (speed 1), 60 (0.4) and 30 (0.16) while drifting 1 + 0.4 + 0.16; then
      // 0.064 + 0.6 along 120 degrees.
      {"turns limited by the speed", Vector(1, 0), 120, 4, 100, true, 0,
       Vector(1.56f + 0.064f - 0.3f, 0.519615f)},
      {"speed capped", Vector(1, 0), 0, 1, 100, false, 0, Vector(1.2f, 0)},
      // At back_dash_rate: 0.3 * 0.7.
      {"backward dash", Vector(), 0, 1, -50, false, 0, Vector(-0.21f, 0)},
  };
  for (const Case &c : cases) {
    Moving(c.vel);
    expect_near(
        behaviour().MyPredictedPositionWithTurn(c.turn, c.steps, c.power, c.with_turn, c.idle),
        c.expected, c.what);
  }
  Moving(Vector(0.5f, 0));
  expect_near(behaviour().MyPredictedPosition(2, 100, 1), Vector(1.3f, 0));
  expect_near(behaviour().MyPredictedPosition(1, 100), Vector(1.1f, 0));
  EXPECT_TRUE(errors_.reports().empty());
}

TEST_F(PredictionTest, PredictedPositionStartsFromTheModelsState) {
  // From elsewhere, facing elsewhere, with the own type's dash rate and a tired effort.
  Localise(Vector(10, -5), 90);
  own_type().dash_power_rate = 0.01;
  default_type().dash_power_rate = 0.001;
  model().effort = 0.5f;
  expect_near(behaviour().MyPredictedPosition(1, 100), Vector(10, -4.5f));

  // A velocity the model does not trust counts as none.
  model().vel = Vector(1, 0);
  model().vel_conf = 0;
  expect_near(behaviour().MyPredictedPosition(1, 0), Vector(10, -5));
  EXPECT_TRUE(errors_.reports().empty());
  EXPECT_EQ(model().pos, Vector(10, -5));  // the model itself never moves
}

TEST_F(PredictionTest, PredictedPositionFollowsTheStaminaForecast) {
  struct Case {
    const char *what;
    float stamina;
    int steps, idle;
    Vector expected;
  };
  const Case cases[] = {
      // 1250 - 1210 = 40 of power (0.24), then stamina 1210 + 45 gives 45 (0.27 + 0.096).
      {"dashes shrink to what lies above the reserve", 1250, 2, 0, Vector(0.606f, 0)},
      // The idle cycles are charged the corrected dash too: 90, then 45 of power left.
      {"idle cycles are charged the dash", 1300, 3, 2, Vector(0.27f, 0)},
  };
  for (const Case &c : cases) {
    model().stamina = c.stamina;
    expect_near(behaviour().MyPredictedPosition(c.steps, 100, c.idle), c.expected, c.what);
  }
  // Power beyond the stamina left is cut to it (possible only with a negative reserve).
  SP_effort_dec_thr = 0;
  CP_tired_buffer = -100;
  model().stamina = 30;
  expect_near(behaviour().MyPredictedPosition(1, 100), Vector(0.18f, 0));
}

TEST_F(PredictionTest, PredictedPositionWithoutAPositionIsReported) {
  model().conf = 0;
  behaviour().MyPredictedPosition(1, 100);
  EXPECT_THAT(errors_.reports(), Contains("Can't estimate future if don't know present"));
}

TEST_F(PredictionTest, QueuedActions) {
  Moving(Vector(0.5f, 0));
  expect_near(behaviour().MyPredictedPositionWithQueuedActions(), Vector(0.5f, 0));
  EXPECT_FLOAT_EQ(behaviour().MyPredictedBodyAngleWithQueuedActions(), 0);

  Pending(CMD_dash, 100, 0);
  expect_near(behaviour().MyPredictedPositionWithQueuedActions(), Vector(1.1f, 0));
  EXPECT_FLOAT_EQ(behaviour().MyPredictedBodyAngleWithQueuedActions(), 0);
  // From (1.1, 0) facing +x.
  EXPECT_NEAR(behaviour().PredictedPointRelAngFromBodyWithQueuedActions(Vector(1.1f, 5)), 90,
              1e-3f);

  Pending(CMD_turn, 0, 60);
  EXPECT_FLOAT_EQ(behaviour().MyPredictedBodyAngleWithQueuedActions(), 60 / 3.5f);
  expect_near(behaviour().MyPredictedPositionWithQueuedActions(), Vector(0.5f, 0));
  model().body_ang = 170;
  EXPECT_NEAR(behaviour().MyPredictedBodyAngleWithQueuedActions(), 170 + 60 / 3.5f - 360, 1e-4f);
  // From (0.5, 0) the point lies at 180; the body will face 187.14.
  EXPECT_NEAR(behaviour().PredictedPointRelAngFromBodyWithQueuedActions(Vector(-5, 0)),
              -60 / 3.5f + 10, 1e-3f);

  // A kick neither moves nor turns the player.
  model().body_ang = 0;
  Pending(CMD_kick, 100, 60);
  expect_near(behaviour().MyPredictedPositionWithQueuedActions(), Vector(0.5f, 0));
  EXPECT_FLOAT_EQ(behaviour().MyPredictedBodyAngleWithQueuedActions(), 0);
}

TEST_F(PredictionTest, PredictedCyclesToPoint) {
  struct Case {
    const char *what;
    Vector point;
    float power;
    int cycles;
  };
  const Case cases[] = {
      {"already there", Vector(0.9f, 0.3f), 100, 0},
      // Runs 0.6, 1.44, 2.376: within 1 m of (3, 0) after the third.
      {"straight ahead", Vector(3, 0), 100, 3},
      // Runs 0.3, 0.72, 1.188, 1.6752, 2.17008.
      {"at half power", Vector(3, 0), 50, 5},
      // One turn at rest faces it; then as straight ahead.
      {"behind", Vector(-3, 0.2f), 100, 4},
      {"never with no power", Vector(3, 0), 0, kGiveUp},
  };
  for (const Case &c : cases)
    EXPECT_EQ(behaviour().PredictedCyclesToPoint(c.point, c.power), c.cycles) << c.what;

  // Full power is maxpower.
  SP_max_power = 50;
  EXPECT_EQ(behaviour().PredictedCyclesToPoint(Vector(3, 0)), 5);
}

TEST_F(PredictionTest, PredictedCyclesToPointTurnsThroughTheShorterSide) {
  // At most 60 degrees a turn: a point 150 degrees to either side takes turns of 60, 60
  // and 30, then three dashes; the long way round would take a fourth turn.
  SP_max_moment = 60;
  for (const AngleDeg side : {150.0f, -150.0f}) {
    EXPECT_EQ(behaviour().PredictedCyclesToPoint(Polar2Vector(3, side), 100), 6) << side;
    model().body_ang = 100;
    EXPECT_EQ(behaviour().PredictedCyclesToPoint(Polar2Vector(3, side + 100), 100), 6) << side;
    model().body_ang = 0;
  }
}

// --- The ball ---

TEST_F(PredictionTest, BallFreeMotion) {
  PlaceBall(Vector(1, 2), Vector(1, 0));
  expect_near(behaviour().BallPredictedPosition(0), Vector(1, 2));
  expect_near(behaviour().BallPredictedPosition(2), Vector(2.94f, 2));
  expect_near(behaviour().BallPredictedPositionWithQueuedActions(2), Vector(2.94f, 2));
  EXPECT_TRUE(errors_.reports().empty());

  PlaceBall(Vector(1, 2), Vector(1, 0), false);
  expect_near(behaviour().BallPredictedPosition(2), Vector(1, 2));
  EXPECT_THAT(errors_.reports(), Contains("Need to know ball velocity for prediction"));

  errors_.clear();
  model().Ball->gconf = 0;
  behaviour().BallPredictedPosition(2);
  EXPECT_THAT(errors_.reports(), Contains("Can't estimate future if don't know present"));
}

TEST_F(PredictionTest, BallAfterAKick) {
  // The ball touching the player straight ahead: the kick rate is the full 0.027, so a kick
  // of 100 accelerates it by 2.7.
  const Vector at_feet(0.385f, 0);
  struct Case {
    const char *what;
    Vector vel;
    float power;
    AngleDeg dir;
    int steps;
    float accel_max;
    Vector expected;
  };
  const Case cases[] = {
      {"from rest, sideways", Vector(), 100, 90, 1, 2.7f, at_feet + Vector(0, 2.7f)},
      {"then decays", Vector(), 100, 90, 2, 2.7f, at_feet + Vector(0, 2.7f + 2.7f * 0.94f)},
      {"kick added to the motion", Vector(0.5f, 0), 50, 90, 1, 2.7f, at_feet + Vector(0.5f, 1.35f)},
      {"acceleration capped", Vector(), 100, 90, 1, 2, at_feet + Vector(0, 2)},
      {"speed capped", Vector(0, 2), 100, 90, 1, 2.7f, at_feet + Vector(0, 3)},
      {"backward power", Vector(), -50, 0, 1, 2.7f, at_feet + Vector(-1.35f, 0)},
  };
  for (const Case &c : cases) {
    PlaceBall(at_feet, c.vel);
    SP_ball_accel_max = c.accel_max;
    expect_near(behaviour().BallPredictedPosition(c.steps, c.power, c.dir), c.expected, c.what);
  }
  EXPECT_TRUE(errors_.reports().empty());

  // The kick's direction is relative to the body.
  SP_ball_accel_max = 2.7f;
  Localise(Vector(0, 0), 90);
  PlaceBall(Vector(0, 0.385f));
  expect_near(behaviour().BallPredictedPosition(1, 100, -90), Vector(2.7f, 0.385f));

  // An unknown ball velocity leaves the kick alone.
  PlaceBall(Vector(0, 0.385f), Vector(5, 5), false);
  expect_near(behaviour().BallPredictedPosition(1, 100, -90), Vector(2.7f, 0.385f));
  EXPECT_THAT(errors_.reports(), Contains("Need to know ball velocity for prediction"));
}

TEST_F(PredictionTest, BallWithTheQueuedKick) {
  PlaceBall(Vector(0.385f, 0), Vector(0.5f, 0));
  Pending(CMD_kick, 100, 90);
  expect_near(behaviour().BallPredictedPositionWithQueuedActions(1), Vector(0.885f, 2.7f));
  Pending(CMD_dash, 100, 90);
  expect_near(behaviour().BallPredictedPositionWithQueuedActions(1), Vector(0.885f, 0));
}

// --- Interception ---

TEST_F(PredictionTest, NumCyclesToPlayerIntercept) {
  struct Case {
    const char *what;
    Vector player, ball, ball_vel;
    int cycles;
  };
  const Case cases[] = {
      // Runs 0.6, 1.44, 2.376, 3.3504.
      {"still ball 3 m away", Vector(5, 3), Vector(2, 3), Vector(), 4},
      {"on the ball", Vector(2, 3), Vector(2, 3), Vector(), 0},
      // The ball comes 1, 0.94, 0.8836 closer: 1.1764 away after 3, run 2.376.
      {"ball coming", Vector(0, 0), Vector(4, 0), Vector(-1, 0), 3},
      // Standing 4 m away it takes 5 (4.34016).
      {"same distance, still ball", Vector(0, 0), Vector(4, 0), Vector(), 5},
  };
  // Everyone else runs like the default type.
  own_type().dash_power_rate = 0.001;
  own_type().player_speed_max = 0.1;
  default_type().player_speed_max = 1.2;
  for (const Case &c : cases) {
    PlaceBall(c.ball, c.ball_vel);
    EXPECT_EQ(behaviour().NumCyclesToPlayerIntercept(c.player), c.cycles) << c.what;
  }
  EXPECT_TRUE(errors_.reports().empty());

  // An unknown ball velocity counts as a still ball.
  PlaceBall(Vector(4, 0), Vector(-1, 0), false);
  EXPECT_EQ(behaviour().NumCyclesToPlayerIntercept(Vector()), 5);

  model().Ball->gconf = 0;
  behaviour().NumCyclesToPlayerIntercept(Vector());
  EXPECT_THAT(errors_.reports(), Contains("NumCyclesToPlayerIntercept - ball position is't valid"));

  // A player that cannot run gives up with the bound.
  PlaceBall(Vector(4, 0));
  default_type().dash_power_rate = 0;
  EXPECT_EQ(behaviour().NumCyclesToPlayerIntercept(Vector()), kGiveUp);
}

TEST_F(PredictionTest, NumCyclesToTeammateAndOpponentIntercept) {
  // Myself: my own simulation. To a still ball 3 m ahead: runs 0.6, 1.44, 2.376.
  PlaceBall(Vector(3, 0));
  EXPECT_EQ(behaviour().NumCyclesToTeammateIntercept(2), 3);
  // A ball coming from 6 m: where it will be after 0, 1, 2, 3 cycles takes me 6, 5, 4, 3.
  PlaceBall(Vector(6, 0), Vector(-1, 0));
  EXPECT_EQ(behaviour().NumCyclesToTeammateIntercept(2), 3);
  // Too slow to move the ball counts as still: from 6 m, 6 cycles.
  PlaceBall(Vector(6, 0), Vector(-0.2f, 0));
  EXPECT_EQ(behaviour().NumCyclesToTeammateIntercept(2), 6);
  // A ball I cannot reach: the search stops at the bound.
  own_type().dash_power_rate = 0;
  PlaceBall(Vector(6, 0), Vector(1, 0));
  EXPECT_EQ(behaviour().NumCyclesToTeammateIntercept(2), kGiveUp);
  EXPECT_TRUE(errors_.reports().empty());

  // The others: the run model from where they stand.
  PlaceBall(Vector(2, 3));
  Take('l', 7, Vector(5, 3));
  Take('r', 4, Vector(2, 1));
  EXPECT_EQ(behaviour().NumCyclesToTeammateIntercept(7), 4);
  EXPECT_EQ(behaviour().NumCyclesToOpponentIntercept(4), 3);
  EXPECT_TRUE(errors_.reports().empty());

  behaviour().NumCyclesToTeammateIntercept(8);
  EXPECT_THAT(errors_.reports(),
              Contains("NumCyclesToTeammateIntercept - teammate position is't valid"));
  behaviour().NumCyclesToOpponentIntercept(8);
  EXPECT_THAT(errors_.reports(),
              Contains("NumCyclesToOpponentIntercept - opponent position is't valid"));
}

// The others run as the server told their types: a teammate of a quicker type (full
// acceleration, 1, 2.2 then 3.4 m run) reaches a ball 3 m away in 3 cycles where the
// default type needs 4; an opponent's type is never told, so it runs as the default.
TEST_F(PredictionTest, TheOthersRunAsTheirTypes) {
  own_type().dash_power_rate = 0.01;
  PlaceBall(Vector(2, 3));
  Take('l', 8, Vector(-1, 3));
  Take('l', 7, Vector(5, 3));
  Take('r', 4, Vector(2, 6));
  Take('r', 5, Vector(2, 0));
  player().TeammateHPType[7] = 1;
  player().OpponentHPType[4] = kUnknownPlayerType;
  EXPECT_EQ(behaviour().NumCyclesToTeammateIntercept(7), 3);
  EXPECT_EQ(behaviour().NumCyclesToTeammateIntercept(8), 4);
  EXPECT_EQ(behaviour().NumCyclesToOpponentIntercept(4), 4);
  // In the race to the ball too, though 8 stands as near and comes first in the list.
  Localise(Vector(30, 30), 0);
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(FALSE), 7);
  EXPECT_TRUE(errors_.reports().empty());
}

// The ball still at (10, 0). Me: number 2 at (6.6, 0) facing it, 3.4 m away: my run model
// needs 5 cycles (3.3504 falls short), my own simulation 4 (within 1 m after 2.376 run).
// Teammate 5 at (10, 3.2), 3.2 m away: 4 cycles.
class FastestTest : public PredictionTest {
 protected:
  void SetUp() override {
    PredictionTest::SetUp();
    Localise(Vector(6.6f, 0), 0);
    PlaceBall(Vector(10, 0));
    teammate_ = &Take('l', 5, Vector(10, 3.2f));
  }
  PlayerObject *teammate_ = nullptr;
};

TEST_F(FastestTest, TheTieGoesToTheTeammate) {
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(FALSE), 5);
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(TRUE), 5);
}

TEST_F(FastestTest, IWinWhenStrictlyFaster) {
  CP_at_point_buffer = 2;  // my simulation now needs 2 cycles (1.44 of 1.4)
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(TRUE), 2);
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(FALSE), 5);
}

TEST_F(FastestTest, MyRunModelCompetesAmongTheTeammates) {
  // From 3 m away my run model needs 4, as the teammate does; I come first in the list.
  Localise(Vector(7, 0), 0);
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(FALSE), 2);
}

TEST_F(FastestTest, AMovingBallSearchedOnlyWhileNoTeammateIsFaster) {
  // The ball rolls from (10, 0) along +x toward teammate 5 at (12, 0): his run model has it
  // in 2 cycles (11.94 after 1.44 of run). Where the ball is after 0, 1 and 2 cycles takes
  // me 4, 5 and 5 cycles; the search stops there.
  teammate_->gpos = Vector(12, 0);
  PlaceBall(Vector(10, 0), Vector(1, 0));
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(TRUE), 5);

  // Teammate 5 half a metre from the ball (1 cycle), me a metre behind it: within reach
  // where the ball is now, which no run model counts.
  AtCycle(FreshCycle());
  Localise(Vector(9, 0), 0);
  teammate_->gpos = Vector(10.5f, 0);
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(TRUE), 2);
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(FALSE), 5);

  // A fast ball from (0, 0) along +x passes teammate 5 at (3.5, 0) after 1 cycle and
  // would reach me at (9, 0) after 3 (8.47 m along): the search ends before that.
  AtCycle(FreshCycle());
  Localise(Vector(9, 0), 180);
  teammate_->gpos = Vector(3.5f, 0);
  PlaceBall(Vector(0, 0), Vector(3, 0));
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(TRUE), 5);
}

TEST_F(FastestTest, NoTeammateKnown) {
  // Not localised, so my own entry in the list is unknown too; my own simulation still
  // beats the 1000 cycles of no teammate, even when it gives up.
  teammate_->gconf = 0;
  model().conf = 0;
  model().Players[0].update_self(model());
  own_type().dash_power_rate = 0;
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(FALSE), 0);
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(TRUE), 2);
}

TEST_F(FastestTest, AnswersOncePerCycle) {
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(FALSE), 5);
  // The teammate moves far away: within the cycle the first answer stands, and with
  // include_me my simulation (4) still ties with the teammate's 4 kept from that answer.
  teammate_->gpos = Vector(30, 0);
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(FALSE), 5);
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(TRUE), 5);
  // Now both answers are kept, even though I could now be faster.
  CP_at_point_buffer = 2;
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(TRUE), 5);

  // The next cycle asks again: my run model (5) now leads the list, my simulation (2) wins.
  AtCycle(FreshCycle());
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(FALSE), 2);
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(TRUE), 2);
}

TEST_F(FastestTest, EachOwnNumberHasItsOwnAnswers) {
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(FALSE), 5);
  teammate_->gpos = Vector(30, 0);
  // Another player of the process, number 3, asks in the same cycle about a world where
  // it has no teammate: it gets its own answer, and number 2 keeps the one it had.
  TestPlayer other;
  other.Join("(init l 3 play_on)");
  other.CurrentTime = player().CurrentTime;
  other.HPType = 1;
  BaseModel &world = *other.ModelPtr[0];
  world.SetMyPos(Vector(6.6f, 0), other.CurrentTime);
  world.SetMyVel(Vector(), other.CurrentTime);
  world.Players[0].update_self(world);
  world.Ball->gpos = Vector(10, 0);
  world.Ball->gconf = 1;
  other.behaviour->SetActiveModel(0);
  EXPECT_EQ(other.behaviour->FastestTemmateToIntercept(FALSE), 3);
  EXPECT_EQ(behaviour().FastestTemmateToIntercept(FALSE), 5);
}

TEST_F(FastestTest, NumbersOutsideATeamAreNotCached) {
  for (const Unum number : {0, 12}) {
    player().MyNumber = number;
    teammate_->gpos = Vector(10, 3.2f);
    EXPECT_EQ(behaviour().FastestTemmateToIntercept(FALSE), 5) << number;
    EXPECT_EQ(behaviour().FastestOpponentToIntercept(), 0) << number;
    teammate_->gpos = Vector(30, 0);
    Take('r', 9, Vector(10, 1));
    EXPECT_EQ(behaviour().FastestTemmateToIntercept(FALSE), 2) << number;
    EXPECT_EQ(behaviour().FastestOpponentToIntercept(), 9) << number;
    model().GetOpponent(9)->gconf = 0;
  }
}

TEST_F(FastestTest, FastestOpponent) {
  EXPECT_EQ(behaviour().FastestOpponentToIntercept(), 0);

  AtCycle(FreshCycle());
  Take('r', 3, Vector(10, 3.2f));     // 4 cycles
  Take('r', 6, Vector(10, -3.2f));    // 4 cycles too, later in the list
  Take('r', 8, Vector(10, 2), 0.2f);  // nearest, but its position is not known
  EXPECT_EQ(behaviour().FastestOpponentToIntercept(), 3);

  // Kept for the cycle.
  model().GetOpponent(6)->gpos = Vector(10, -1);
  EXPECT_EQ(behaviour().FastestOpponentToIntercept(), 3);
  AtCycle(FreshCycle());
  EXPECT_EQ(behaviour().FastestOpponentToIntercept(), 6);
}

}  // namespace
