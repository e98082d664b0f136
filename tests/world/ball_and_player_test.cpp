// The ball (kicking and catching, the agent's kick ring, the checks and estimates a sighting
// triggers) and the player objects (identity, body and neck directions, heard reports).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "config/client_params.h"
#include "config/hetro_player.h"
#include "config/server_params.h"
#include "support/error_capture.h"
#include "support/model_fixture.h"
#include "world/ball_object.h"
#include "world/player_object.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A kick of the agent's at cycle, adding effect along +x to the ball (the body faces +x).
void record_kick(BallObject &ball, const BaseModel &model, int cycle, float effect) {
  // Sets ektime to the kick's own cycle so that set_past_kick takes the rate stored on the next
  // line instead of computing one. With 0.01 per unit of power, a power of effect * 100 gives
  // exactly effect: 0.5 becomes power 50, and 50 * 0.01 is 0.5.
  ball.ektime = Time(cycle, 0);
  ball.effective_kick_rate = 0.01f;
  ball.set_past_kick(model, effect * 100, 0, Time(cycle, 0));
}

// Shared setup for the ball tests. The helpers write straight into the model's ball and the
// player's last action, so each leaves the fields it doesn't name as they were. Tests that loop
// over rows must therefore reset whatever an earlier row changed.
class BallObjectTest : public ModelTest {
 protected:
  BallObject &ball() { return *model().Ball; }

  // A ball never seen, and no sight yet.
  void FreshBall() {
    // The arguments are maximum confidence, lowest valid confidence, confidence decay, motion
    // decay and top speed. Initialize also empties the kick ring, but the sighting history is
    // cleared by hand below, so that the next sighting counts as the first.
    ball().Initialize(1, 0.5f, 0.9f, 0.94f, 2.7f);
    ball().last_seen_time = Time();
    ball().last_seen_pos = Vector();
    player().LastSightTime = Time();
  }

  // The ball known exactly where it is, its velocity unknown.
  void PlaceBall(Vector where) {
    // Position, confidence and time go together: the confidence makes the position usable and the
    // time keeps an update from carrying it forward again. The velocity fields are left alone, so
    // a test that needs a velocity sets gvel, gvconf and possibly gvtime after this call.
    ball().gpos = where;
    ball().gconf = 1;
    ball().gtime = player().CurrentTime;
  }

  // The agent's last command: a kick sent at cycle.
  void LastKick(int cycle, float power, AngleDeg dir) {
    // Fills in the action without touching NewAction. A test that expects the estimate step to
    // pick the kick up has to set that flag as well.
    player().LastAction->action_type = CMD_kick;
    player().LastAction->action_time = Time(cycle, 0);
    player().LastAction->action_power = power;
    player().LastAction->action_angle = dir;
  }

  // This step's sight shows the ball 1 m straight ahead of an agent facing +x at
  // where - (1, 0); the sighting is applied.
  void SeeBallAt(Vector where) {
    // The agent has to be placed first, because the sighting is relative to it: for a ball wanted
    // at (2, 0) the agent stands at (1, 0), and 1 m straight ahead gives (2, 0). SeeBall only
    // stores the sighting; update_seen turns it into a position and, where it can, a velocity.
    Localise(where - Vector(1, 0), 0);
    MarkSight();
    model().SeeBall(1, 0, player().CurrentTime);
    ball().update_seen(model(), player().CurrentTime);
  }
};

// Both limits are inclusive, so each is probed exactly on the edge and one float step beyond it.
// The buffer shrinks the kickable area: with 0.1 the limit is 0.985 m, which lets 0.9 m pass and
// rejects 1.0 m. It plays no part in catching, whose limit stays at 2 m.
TEST_F(BallObjectTest, KickableAndCatchableUpToTheirAreasInclusive) {
  const float area = static_cast<float>(HP[0].kickable_area);  // 0.085 + 0.7 + 0.3
  ASSERT_NEAR(area, 1.085f, 1e-6f);
  const struct {
    Vector at;
    float buffer;
    Bool kickable, catchable;
  } cases[] = {
      {{area, 0}, 0, TRUE, TRUE},
      {{0, -area}, 0, TRUE, TRUE},
      {{std::nextafter(area, 2.0f), 0}, 0, FALSE, TRUE},
      {{0.9f, 0}, 0.1f, TRUE, TRUE},
      {{-1.0f, 0}, 0.1f, FALSE, TRUE},
      {{2.0f, 0}, 0, FALSE, TRUE},
      {{std::nextafter(2.0f, 3.0f), 0}, 0, FALSE, FALSE},
  };
  Localise(Vector(0, 0), 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.x << " " << c.at.y << " " << c.buffer);
    PlaceBall(c.at);
    EXPECT_EQ(ball().kickable(model(), c.buffer), c.kickable);
    EXPECT_EQ(ball().catchable(model()), c.catchable);
  }

  // Without a valid ball or a localised agent, neither, and quietly.
  ErrorCapture errors;
  PlaceBall(Vector(0.5f, 0));
  // 0.4 lies below the ball's lowest valid confidence of 0.5. The ball is then restored before the
  // agent's confidence is lowered, so that each refusal has a single cause.
  ball().gconf = 0.4f;
  EXPECT_EQ(ball().kickable(model(), 0), FALSE);
  EXPECT_EQ(ball().catchable(model()), FALSE);
  ball().gconf = 1;
  model().conf = 0.5f;
  EXPECT_EQ(ball().kickable(model(), 0), FALSE);
  EXPECT_EQ(ball().catchable(model()), FALSE);
  EXPECT_THAT(errors.reports(), IsEmpty());
}

// The full rate of 0.027 loses up to a quarter for direction, in proportion to the angle off the
// body, and up to a quarter for distance, in proportion to the 0.7 m between touching at 0.385 m
// and the edge at 1.085 m. At 0.735 m and -90 degrees each costs an eighth: 0.027 * 0.75 =
// 0.02025.
TEST_F(BallObjectTest, KickRateFallsWithDistanceAndDirection) {
  const struct {
    float dist;
    AngleDeg ang;
    float rate;
  } cases[] = {
      {0.385f, 0, 0.027f},                                // touching the body, straight ahead
      {0.385f, 180, 0.02025f},                            // touching, behind
      {0.385f, -180, 0.02025f}, {1.085f, 0, 0.02025f},    // at the edge of the area
      {1.085f, 180, 0.0135f},   {0.735f, -90, 0.02025f},  // half way out, to the side
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dist << " " << c.ang);
    EXPECT_NEAR(ball().calc_kick_rate(model(), c.dist, c.ang), c.rate, 1e-6f);
  }

  // From the estimate: 0.5 m away, straight ahead of a body facing +y.
  Localise(Vector(0, 0), 90);
  PlaceBall(Vector(0, 0.5f));
  // The gap beyond touching is 0.5 - 0.385 = 0.115 m, or 0.164 of the 0.7 m, and a quarter of that
  // is 0.041. The rate is thus 0.027 * 0.9589 = 0.0258911. The same placement and number come back
  // in several later tests.
  EXPECT_NEAR(ball().calc_kick_rate(model()), 0.0258911f, 1e-6f);
}

TEST_F(BallObjectTest, KickRateIsComputedOncePerTimeAndReportsOddRequests) {
  Localise(Vector(0, 0), 90);
  PlaceBall(Vector(0, 0.5f));
  // No real placement gives a rate of 0.5, since the highest is 0.027. Getting it back proves that
  // a matching ektime makes the call return the stored value without computing.
  ball().effective_kick_rate = 0.5f;
  ball().ektime = Time(10, 0);
  {
    ErrorCapture errors;
    EXPECT_EQ(ball().get_kick_rate(model(), Time(10, 0)), 0.5f);  // the stored one
    EXPECT_THAT(errors.reports(), IsEmpty());
  }

  // One cycle later ektime no longer matches, so the same call computes the rate from the estimate
  // and stamps it with the new time.
  AtCycle(11);
  Localise(Vector(0, 0), 90);
  {
    ErrorCapture errors;
    EXPECT_NEAR(ball().get_kick_rate(model(), Time(11, 0)), 0.0258911f, 1e-6f);
    EXPECT_EQ(ball().ektime, Time(11, 0));
    EXPECT_THAT(errors.reports(), IsEmpty());
  }

  // Two things are odd at once here: the ball is out of reach, and the rate is asked for cycle 12
  // while the agent's state is from cycle 11. Both are reported, yet a rate is still stored under
  // the requested time, so a second request for cycle 12 would not compute again.
  ball().gpos = Vector(5, 0);
  {
    ErrorCapture errors;
    ball().get_kick_rate(model(), Time(12, 0));
    EXPECT_THAT(errors.reports(),
                ElementsAre("not kickable 11 0  12 0", "not kickable (ball at 5.0 0.0)",
                            "Calculating a kick_rate for a time not equal to update time "
                            "(12.0) (11.0)"));
    EXPECT_EQ(ball().ektime, Time(12, 0));
  }
}

// The ring has seven slots and past_kick_idx names the next one to write, which once the ring is
// full is also the oldest. Nine kicks leave it at 9 mod 7 = 2: cycles 17 and 18 have replaced 10
// and 11 in slots 0 and 1, and slot 2 holds cycle 12, the oldest left.
TEST_F(BallObjectTest, KickRingKeepsTheLastSevenKicksAndForgetsMissedOnes) {
  BallObject fresh;
  fresh.Initialize(1, 0.5f, 0.9f, 0.94f, 2.7f);
  EXPECT_EQ(fresh.past_kick_idx, 0);
  for (const PastKick &kick : fresh.past_kicks) EXPECT_EQ(kick.time, Time(-1, 0));

  Localise(Vector(0, 0), 0);
  for (int k = 0; k < 9; ++k) record_kick(ball(), model(), 10 + k, 0.1f * (k + 1));
  EXPECT_EQ(ball().past_kick_idx, 2);
  const struct {
    int cycle;
    float effect;
  } slots[7] = {{17, 0.8f}, {18, 0.9f}, {12, 0.3f}, {13, 0.4f}, {14, 0.5f}, {15, 0.6f}, {16, 0.7f}};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ball().past_kicks[i].time, Time(slots[i].cycle, 0));
    expect_near(ball().past_kicks[i].kick_effect, Vector(slots[i].effect, 0));
  }

  // Forgetting a kick zeroes its effect but keeps its slot and time, so the order of the ring and
  // the next index stay valid. The neighbouring kick of cycle 18 must not change.
  ball().forget_past_kick(model(), Time(17, 0));
  EXPECT_EQ(ball().past_kicks[0].time, Time(17, 0));
  EXPECT_EQ(ball().past_kicks[0].kick_effect, Vector(0, 0));
  expect_near(ball().past_kicks[1].kick_effect, Vector(0.9f, 0));

  // The effect follows the kick rate and the body: power 100 at 30 degrees off a body
  // facing +y, with the ball 0.5 m ahead.
  AtCycle(19);
  Localise(Vector(0, 0), 90);
  PlaceBall(Vector(0, 0.5f));
  // ektime still holds cycle 18 from the loop above, so this kick at cycle 19 has to compute its
  // own rate rather than reuse 0.01. That gives 100 * 0.0258911 = 2.58911 in direction 90 + 30 =
  // 120.
  ball().set_past_kick(model(), 100, 30, Time(19, 0));
  EXPECT_EQ(ball().past_kicks[2].time, Time(19, 0));
  expect_near(ball().past_kicks[2].kick_effect, Polar2Vector(2.58911f, 120));
  EXPECT_EQ(ball().past_kick_idx, 3);
}

// Two limits apply in order. A kick of 100 * 0.027 = 2.7 is first cut to the acceleration limit of
// 2. The sum with the old velocity is then cut to the top speed: (2, 2) is 2.83 long, and scaled
// to 2.7 it becomes 1.909 on each axis. The direction is kept in both cuts.
TEST_F(BallObjectTest, KickIsClampedToTheAccelerationThenTheSpeedLimit) {
  SP_ball_accel_max = 2.0f;
  Localise(Vector(0, 0), 90);
  const struct {
    const char *name;
    Vector vel;
    float power, rate;
    Vector expected;
  } cases[] = {
      {"ordinary", {0.5f, 0}, 40, 0.025f, {0.5f, 1}},
      {"kick shortened", {0.5f, 0}, 100, 0.027f, {0.5f, 2}},
      {"sum shortened", {2, 0}, 100, 0.027f, {1.909188f, 1.909188f}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PlaceBall(Vector(0, 0.5f));
    ball().gvel = c.vel;
    ball().gvconf = 1;
    // Storing the rate under the kick's cycle makes update_kick use the row's value. Otherwise it
    // would work out the rate for a ball at 0.5 m, and the expected velocities would not hold.
    ball().ektime = Time(10, 0);
    ball().effective_kick_rate = c.rate;
    LastKick(10, c.power, 0);
    ErrorCapture errors;
    ball().update_kick(model(), Time(10, 0));
    EXPECT_THAT(errors.reports(), IsEmpty());
    expect_near(ball().gvel, c.expected);
  }
}

// Each row breaks one precondition of update_kick. The report is a warning and not a refusal: the
// 40 * 0.025 = 1 m/cycle along +y is added in every row, so callers that want no kick must check
// before they call.
TEST_F(BallObjectTest, KickOnUnsureGroundIsReportedAndStillApplied) {
  Localise(Vector(0, 0), 90);
  const struct {
    const char *name;
    CMDType type;
    int action_cycle;
    float vel_conf, my_conf;
    Reports reports;
  } cases[] = {
      {"no action then", CMD_kick, 9, 1, 1, {"No action at that time (kick)"}},
      {"a dash", CMD_dash, 10, 1, 1, {"Last action wasn't a kick"}},
      {"velocity unknown", CMD_kick, 10, 0.4f, 1, {"Can't update ball if not known before"}},
      {"agent lost", CMD_kick, 10, 1, 0.5f, {"Can't update ball if not localized"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PlaceBall(Vector(0, 0.5f));
    ball().gvel = Vector(0.5f, 0);
    ball().gvconf = c.vel_conf;
    ball().ektime = Time(10, 0);
    ball().effective_kick_rate = 0.025f;
    LastKick(c.action_cycle, 40, 0);
    player().LastAction->action_type = c.type;
    model().conf = c.my_conf;
    ErrorCapture errors;
    ball().update_kick(model(), Time(10, 0));
    EXPECT_EQ(errors.reports(), c.reports);
    expect_near(ball().gvel, Vector(0.5f, 1));
  }
}

// The kick joins the velocity before the step is taken, so it moves the ball in that same step:
// (0, 0.5) + (0.5, 1) = (0.5, 1.5), and only then does the decay of 0.94 apply, giving (0.47,
// 0.94). A missing condition makes the step skip the kick quietly, and with an unknown velocity
// nothing moves at all.
TEST_F(BallObjectTest, OwnKickEntersTheEstimateAtItsStep) {
  Localise(Vector(0, 0), 90);
  const struct {
    const char *name;
    bool already_at_time;  // position at 11 already, velocity at 10
    Bool new_action;
    int kick_cycle;
    float vel_conf;
    Vector gpos, gvel;
  } cases[] = {
      {"carried forward", false, TRUE, 10, 1, {0.5f, 1.5f}, {0.47f, 0.94f}},
      {"velocity only", true, TRUE, 10, 1, {0, 0.5f}, {0.47f, 0.94f}},
      {"no new action", false, FALSE, 10, 1, {0.5f, 0.5f}, {0.47f, 0}},
      {"kick of another step", false, TRUE, 9, 1, {0.5f, 0.5f}, {0.47f, 0}},
      {"velocity unknown", false, TRUE, 10, 0.4f, {0, 0.5f}, {0.5f, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PlaceBall(Vector(0, 0.5f));
    // Position and velocity carry separate times. With the position already at 11, the step must
    // leave it alone and still bring the velocity from 10 to 11, kick included.
    ball().gtime = Time(c.already_at_time ? 11 : 10, 0);
    ball().gvel = Vector(0.5f, 0);
    ball().gvconf = c.vel_conf;
    ball().gvtime = Time(10, 0);
    ball().ektime = Time(10, 0);
    ball().effective_kick_rate = 0.025f;
    LastKick(c.kick_cycle, 40, 0);  // 1 m/cycle along the body, +y
    player().NewAction = c.new_action;
    // The step is called through the base type, as it is for the player below, so both run the
    // shared estimate code and differ just in how a kick is handled.
    MobileObject &moving = ball();
    ErrorCapture errors;
    moving.update_estimate(model(), Time(11, 0), FALSE);
    EXPECT_THAT(errors.reports(), IsEmpty());
    expect_near(ball().gpos, c.gpos);
    expect_near(ball().gvel, c.gvel);
  }

  // Players cannot be kicked: the same action leaves them alone.
  PlayerObject p;
  p.Initialize(1, 0.5f, 0.9f, 0.4f, 1.2f);
  p.gconf = p.gvconf = 1;
  p.gtime = p.gvtime = Time(10, 0);
  p.gvel = Vector(0.5f, 0);
  // This repeats the action that moved the ball above, with its new-action flag set below, so the
  // object's type is what keeps the player from being kicked.
  LastKick(10, 40, 0);
  player().NewAction = TRUE;
  MobileObject &moving = p;
  ErrorCapture errors;
  moving.update_estimate(model(), Time(11, 0), FALSE);
  EXPECT_THAT(errors.reports(), IsEmpty());
  // The decay is the player's own 0.4, so 0.5 becomes 0.2, and no part of the kick shows on the y
  // axis. The estimate step also made no report, whereas the direct call below does.
  expect_near(p.gvel, Vector(0.2f, 0));
  p.update_kick(model(), Time(12, 0));
  EXPECT_THAT(errors.reports(), ElementsAre("Can't kick players 12"));
}

// The order of the steps shows in the numbers. The position moves by the full 3 m/cycle, the
// velocity then decays and is limited, and the kick rate is computed last from the new position.
// From the old one, 3 m to the side, the ball would not be kickable.
TEST_F(BallObjectTest, AfterEachUpdateTheKickRateIsFreshAndTheSpeedLimited) {
  AtCycle(11);
  Localise(Vector(0, 0), 90);
  PlaceBall(Vector(-3, 0.5f));
  ball().gtime = ball().gvtime = Time(10, 0);
  ball().gvel = Vector(3, 0);  // beyond the ball's top speed
  ball().gvconf = 1;
  ball().update_after_sense(model());
  EXPECT_EQ(ball().gtime, Time(11, 0));
  expect_near(ball().gpos, Vector(0, 0.5f));
  expect_near(ball().gvel, Vector(2.7f, 0));  // 2.82 after the decay, then limited
  EXPECT_NEAR(ball().effective_kick_rate, 0.0258911f, 1e-6f);
  EXPECT_EQ(ball().ektime, Time(11, 0));
  EXPECT_NEAR(ball().gconf, 0.9f, 1e-6f);
}

// What else a sighting of the ball came with.
enum Circumstance { kPlain, kNotCorrected, kOwnKick, kChangeInfo };

// A ball estimated at cycle 11 at (x, 0) moving (vx, 0), seen again at cycle 11 at
// (seen_at, 0) by an agent at the origin facing +x; the previous sight was `interval`
// cycles earlier and showed the ball at (1.5, 0). All along the x axis.
struct CheckCase {
  const char *name;
  float x, vx, seen_at;
  int interval;
  float correction;  // how far this sight moved the agent
  Circumstance circumstance;
  // afterwards
  float gvel, gvconf;
  // FALSE marks a velocity that should not be replaced from positions; in the table this goes with
  // a bounce, or with a contradiction across two cycles.
  Bool use_pos_based;
  bool decided_now;  // pos_based_vel_time is this step
};

// The prediction is x + vx. If the sighting lies within the allowed error, the velocity stays. If
// not, and the sights are one cycle apart, it comes from the two positions: (2.65 - 1.5) * 0.94 =
// 1.081. Across two cycles it is left unknown, with confidence 0. Without a correction from this
// sight the check is not made.
TEST_F(BallObjectTest, SightingIsCheckedAgainstThePrediction) {
  // A predicted position inside the body means a bounce: the velocity turns round, keeps a tenth
  // and decays, so -0.5 becomes 0.5 * 0.1 * 0.94 = 0.047. With the own kick it is 0.2 - 20 * 0.027
  // = -0.34, which puts the ball at 0.16 and gives 0.034 * 0.94 = 0.03196.
  const float bounce = 0.5f / 0.9f;  // valid for one more estimated step
  // Predicted at 2.0; allowed 0.578 at 2.5 m, 0.609 at 2.65 m, 0.335 at 1.3 m, and 0.071
  // more when the sights are two cycles apart.
  const CheckCase cases[] = {
      {"consistent", 1.5f, 0.5f, 2.5f, 1, 0, kPlain, 0.5f, 1, TRUE, false},
      {"contradicted one cycle on: from positions", 1.5f, 0.5f, 2.65f, 1, 0, kPlain, 1.081f, 1,
       TRUE, true},
      {"two cycles allow more random motion", 1.5f, 0.5f, 2.65f, 2, 0, kPlain, 0.5f, 1, TRUE,
       false},
      {"contradicted two cycles on: left unknown", 1.5f, 0.5f, 2.8f, 2, 0, kPlain, 0.5f, 0, FALSE,
       true},
      {"short of the prediction", 1.5f, 0.5f, 1.3f, 1, 0, kPlain, -0.188f, 1, TRUE, true},
      {"agent not corrected by this sight", 1.5f, 0.5f, 2.8f, 1, 0, kNotCorrected, 0.5f, 1, TRUE,
       false},
      {"change information instead", 1.5f, 0.5f, 2.8f, 1, 0, kChangeInfo, 0, 1, TRUE, false},
      // Predicted at 0.3, inside the agent (0.385): it bounced back.
      {"bounced off the agent", 0.8f, -0.5f, 0.5f, 1, 0, kPlain, 0.047f, bounce, FALSE, true},
      {"correction moves it clear of the body", 0.8f, -0.5f, 0.5f, 1, 0.2f, kPlain, -0.5f, 1, TRUE,
       false},
      // The kick's 0.54 m/cycle back towards the agent makes the prediction 0.16.
      {"own kick sends it into the body", 0.5f, 0.2f, 0.7f, 1, 0, kOwnKick, 0.03196f, bounce, FALSE,
       true},
      {"without the kick it passes by", 0.5f, 0.2f, 0.7f, 1, 0, kPlain, 0.2f, 1, TRUE, false},
  };
  for (const CheckCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Set before MarkSight, so that this becomes the time of the previous sight and the row's
    // interval holds. last_seen_time below gets the same cycle, which makes the ball part of that
    // previous sight.
    player().LastSightTime = Time(11 - c.interval, 0);
    AtCycle(11);
    Localise(Vector(0, 0), 0);
    MarkSight();
    const Time now = player().CurrentTime;
    // The correction shifts the prediction as well. In the row with 0.2, 0.8 - 0.5 = 0.3 becomes
    // 0.5, which is outside the 0.385 m of the body and matches the sighting, so no bounce is
    // assumed.
    model().sight_position_correction = Vector(c.correction, 0);
    model().sight_position_correction_time = c.circumstance == kNotCorrected ? Time(9, 0) : now;
    // Initialize comes before PlaceBall because it drops the confidence to 0. It also resets
    // use_pos_based_vel_estimate and pos_based_vel_time, so a decision made in one row can't leak
    // into the next.
    ball().Initialize(1, 0.5f, 0.9f, 0.94f, 2.7f);
    PlaceBall(Vector(c.x, 0));
    ball().gvel = Vector(c.vx, 0);
    ball().gvconf = 1;
    ball().gvtime = now;
    ball().last_seen_time = Time(11 - c.interval, 0);
    ball().last_seen_pos = Vector(1.5f, 0);
    // Clears the kick that an earlier row may have left behind; it would otherwise enter this
    // row's prediction.
    player().LastAction->action_type = CMD_none;
    if (c.circumstance == kOwnKick) {
      LastKick(10, 20, 180);
      ball().ektime = Time(10, 0);
      ball().effective_kick_rate = 0.027f;
    }
    if (c.circumstance == kChangeInfo)
      model().SeeBall(c.seen_at, 0, 0, 0, now);
    else
      model().SeeBall(c.seen_at, 0, now);
    ErrorCapture errors;
    ball().update_seen(model(), now);
    EXPECT_THAT(errors.reports(), IsEmpty());
    expect_near(ball().gpos, Vector(c.seen_at, 0));
    expect_near(ball().gvel, Vector(c.gvel, 0));
    EXPECT_NEAR(ball().gvconf, c.gvconf, 1e-6f);
    EXPECT_EQ(ball().use_pos_based_vel_estimate, c.use_pos_based);
    // Time() is the value Initialize left, so it shows that this sighting made no decision.
    EXPECT_EQ(ball().pos_based_vel_time, c.decided_now ? now : Time());
    EXPECT_EQ(ball().last_seen_time, now);
    expect_near(ball().last_seen_pos, Vector(c.seen_at, 0));
  }
}

// One ball seen twice, with kicks recorded between the two sightings. The agent stands 1 m behind
// the ball each time, so distance never rules the positions out.
struct PositionCase {
  const char *name;
  int prev_cycle, cycle;
  float prev_x, x;                           // where the ball was seen, on the x axis
  std::vector<std::pair<int, float>> kicks;  // cycle, effect along +x
  int missed_kick;                           // a kick the server did not perform, or 0
  float vel_x;
  const char *report;
};

// Example for a kick of 0.5 in between: the ball covers 1 m, then 0.94 + 0.5 = 1.44 m, together
// 2.44 m. Working back from 2.44 gives the 1 m/cycle at the start, and the velocity now is 1.44 *
// 0.94 = 1.3536. Leaving the kick out would give a wrong start speed and a wrong result.
TEST_F(BallObjectTest, VelocityFromTwoPositionsAccountsForTheAgentsKicks) {
  const std::vector<std::pair<int, float>> seven = {{10, 0.1f}, {11, 0.1f}, {12, 0.1f}, {13, 0.1f},
                                                    {14, 0.1f}, {15, 0.1f}, {16, 0.1f}};
  const char *const kFuture = "Postion Based Vel Estimate: Already have a future kick???";
  // Apart from the one-cycle rows, the ball left the previous sighting at 1 m/cycle: it keeps
  // 0.94 of its speed a step and gains each kick's effect from the kick's step on. A kick
  // recorded after the sighting counts as -0.5 / 0.94 m travelled.
  const PositionCase cases[] = {
      {"one cycle", 10, 11, 1, 2, {}, 0, 0.94f, nullptr},
      {"two cycles", 9, 11, 0, 1.94f, {}, 0, 0.8836f, nullptr},
      {"kick at the previous sighting", 9, 11, 0, 2.91f, {{9, 0.5f}}, 0, 1.3254f, nullptr},
      {"kick in between", 9, 11, 0, 2.44f, {{10, 0.5f}}, 0, 1.3536f, nullptr},
      {"two kicks", 9, 11, 0, 3.41f, {{9, 0.5f}, {10, 0.5f}}, 0, 1.7954f, nullptr},
      {"kick the server missed", 9, 11, 0, 1.94f, {{10, 0.5f}}, 10, 0.8836f, nullptr},
      {"kick before the previous sighting", 9, 11, 0, 1.94f, {{8, 0.5f}}, 0, 0.8836f, nullptr},
      {"kick sent this step", 10, 11, 1, 2, {{11, 0.5f}}, 0, 0.94f, nullptr},
      {"kick from the future", 10, 11, 1, 2, {{12, 0.5f}}, 0, 1.44f, kFuture},
      {"seven kicks fill the ring", 10, 17, 0, 8.346733f, seven, 0, 1.199196f, nullptr},
  };
  for (const PositionCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Needed in every row: it empties the kick ring and forgets the last sighting, without which
    // the first sighting here could be paired with one from the row before.
    FreshBall();
    AtCycle(c.prev_cycle);
    SeeBallAt(Vector(c.prev_x, 0));
    EXPECT_EQ(ball().gvconf, 0);  // a first sighting gives no velocity
    // The kicks go in after the first sighting and before the second, since the second is where
    // the velocity is worked out. Forgetting comes after recording, because it looks for a kick
    // already in the ring.
    for (const auto &kick : c.kicks) record_kick(ball(), model(), kick.first, kick.second);
    if (c.missed_kick) ball().forget_past_kick(model(), Time(c.missed_kick, 0));
    AtCycle(c.cycle);
    ErrorCapture errors;
    SeeBallAt(Vector(c.x, 0));
    EXPECT_EQ(errors.reports(), c.report ? Reports{c.report} : Reports{});
    expect_near(ball().gvel, Vector(c.vel_x, 0));
    EXPECT_EQ(ball().gvconf, 1);
    EXPECT_EQ(ball().gvtime, Time(c.cycle, 0));
  }
}

// The old sighting was placed with an agent position that was 0.3 m off, so it is moved along
// before the two are compared: (2 - 1 - 0.3) * 0.94 = 0.658. With the setting off, or with a
// correction from an earlier step, the old position stands and the result is 1 * 0.94.
TEST_F(BallObjectTest, VelocityFromPositionsFollowsTheAgentsOwnCorrection) {
  const struct {
    int use_new;
    bool corrected_now;
    float vel_x;
  } cases[] = {{1, true, 0.658f}, {0, true, 0.94f}, {1, false, 0.94f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.use_new << c.corrected_now);
    CP_use_new_position_based_vel = c.use_new;
    FreshBall();
    AtCycle(10);
    SeeBallAt(Vector(1, 0));
    AtCycle(11);
    // This sight moved the agent 0.3 m along +x: the old sighting was that much off too.
    model().sight_position_correction = Vector(0.3f, 0);
    model().sight_position_correction_time = Time(c.corrected_now ? 11 : 10, 0);
    SeeBallAt(Vector(2, 0));
    expect_near(ball().gvel, Vector(c.vel_x, 0));
  }
}

// Each block removes one condition for a velocity from positions, and the confidence must then
// stay 0. The last block is the exception: it has a velocity, but from another source.
TEST_F(BallObjectTest, NoVelocityFromPositionsWithoutTwoUsableSightings) {
  FreshBall();  // never seen before
  AtCycle(11);
  SeeBallAt(Vector(2, 0));
  EXPECT_EQ(ball().gvconf, 0);
  EXPECT_EQ(ball().last_seen_time, Time(11, 0));

  // Seen twice in the same step: no step between them to move in.
  model().SeeBall(1.5f, 0, Time(11, 0));
  ball().update_seen(model(), Time(11, 0));
  expect_near(ball().gpos, Vector(2.5f, 0));
  EXPECT_EQ(ball().gvconf, 0);
  EXPECT_EQ(ball().gvel, Vector(0, 0));
  expect_near(ball().last_seen_pos, Vector(2, 0));

  FreshBall();  // the previous sighting is older than the previous sight
  AtCycle(9);
  SeeBallAt(Vector(0, 0));
  // This sight at cycle 10 doesn't show the ball, and that is what separates this block from the
  // two-cycle rows above, where no sight lay between the sightings at 9 and 11.
  AtCycle(10);
  MarkSight();
  AtCycle(11);
  SeeBallAt(Vector(2, 0));
  EXPECT_EQ(ball().gvconf, 0);

  FreshBall();  // too far away to trust the positions
  AtCycle(10);
  SeeBallAt(Vector(1, 0));
  AtCycle(11);
  // The ball is again at (2, 0), as in the one-cycle row that gives 0.94. Just the agent has moved
  // back, so it now sees the ball from 3.5 m.
  Localise(Vector(-1.5f, 0), 0);
  MarkSight();
  model().SeeBall(3.5f, 0, Time(11, 0));
  ball().update_seen(model(), Time(11, 0));
  EXPECT_EQ(ball().gvconf, 0);

  FreshBall();  // the sight's change information is surer
  AtCycle(10);
  SeeBallAt(Vector(1, 0));
  AtCycle(11);
  Localise(Vector(1, 0), 0);
  MarkSight();
  // The third argument is the change in distance, here 0.25 m/cycle straight away from a standing
  // agent. The positions alone would have given 0.94, so the result shows which source wins.
  model().SeeBall(1, 0, 0.25f, 0, Time(11, 0));
  ball().update_seen(model(), Time(11, 0));
  expect_near(ball().gvel, Vector(0.25f, 0));
  EXPECT_EQ(ball().gvconf, 1);
}

// An object that should have been in view but was not seen loses its confidence, and one outside
// the view keeps it. The buffer narrows the cone: 45 - 3 = 42 degrees for the ball, so 43 is
// outside, and 45 - 5 = 40 for a player, so 39 is inside. Close to the agent the ball counts as in
// range in any direction, a player does not.
TEST_F(BallObjectTest, UnseenObjectIsForgottenByViewConeAndDistance) {
  Localise(Vector(0, 0), 60, 30);  // head at 90, half view angle 45
  MarkSight();
  const struct {
    const char *name;
    bool is_ball;
    AngleDeg from_neck;
    float dist;
    Bool in_range;
  } cases[] = {
      {"ball 1.5 m behind", true, 180, 1.5f, TRUE},
      {"ball 1.99 m to the side", true, 90, 1.99f, TRUE},
      {"ball 2.5 m behind", true, 180, 2.5f, FALSE},
      {"ball far ahead", true, 0, 40, TRUE},
      {"ball just outside the cone", true, 43, 2.5f, FALSE},
      {"player 18.5 m ahead", false, 0, 18.5f, TRUE},
      {"player 19.5 m ahead", false, 0, 19.5f, FALSE},
      {"player 1.5 m behind", false, 180, 1.5f, FALSE},
      {"player at the cone's edge", false, 39, 10, TRUE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh objects for each row have no sighting waiting, which is what makes update_after_see
    // treat them as unseen. The local name hides the fixture's ball().
    BallObject ball;
    ball.Initialize(1, 0.5f, 0.9f, 0.94f, 2.7f);
    PlayerObject p;
    p.Initialize(1, 0.5f, 0.9f, 0.4f, 1.2f);
    // The cast gives the conditional a common type. BallObject and PlayerObject don't convert to
    // each other, so without it the expression would not compile.
    MobileObject &o = c.is_ball ? static_cast<MobileObject &>(ball) : p;
    o.gpos = Polar2Vector(c.dist, 90 + c.from_neck);
    o.gconf = 1;
    const float angle_buffer = c.is_ball ? 3 : 5;
    EXPECT_EQ(o.in_view_range(model(), 45, angle_buffer, 1), c.in_range);
    o.update_after_see(model());
    EXPECT_EQ(o.gconf, c.in_range ? 0 : 1);

    // Even a target inside the cone is out of range when its own position or the agent's is not
    // known well enough, so such objects can't be forgotten by mistake.
    o.gconf = 1;
    model().conf = 0.5f;
    EXPECT_EQ(o.in_view_range(model(), 45, angle_buffer, 1), FALSE);
    model().conf = 1;
    o.gconf = 0.4f;
    EXPECT_EQ(o.in_view_range(model(), 45, angle_buffer, 1), FALSE);
  }
}

class PlayerObjectTest : public ModelTest {
 protected:
  // A teammate, number 3, known where it stands.
  PlayerObject Teammate() {
    PlayerObject p;
    // Initialize has to run first, as it sets the side to 'f' and the number to 0.
    p.Initialize(1, 0.5f, 0.9f, 0.4f, 1.2f);
    p.side = 'l';
    p.unum = 3;
    return p;
  }
};

// Seen directions are relative to the agent's neck, so the head's 90 is added: 90 + 30 = 120 for
// the body and 90 + 60 = 150 for the neck. The getters subtract again: relative to the agent's
// body at 60 that is 60 and 90, relative to its head 30 and 60.
TEST_F(PlayerObjectTest, SightGivesBodyAndNeckDirections) {
  Localise(Vector(0, 0), 60, 30);  // head at 90
  MarkSight();
  const Time now = player().CurrentTime;
  PlayerObject p = Teammate();
  p.set_polar_from_neck(10, 0, now);
  p.set_body_and_neck_ang_from_neck(30, 60, now);
  {
    ErrorCapture errors;
    p.update_after_see(model());
    EXPECT_THAT(errors.reports(), IsEmpty());
  }
  EXPECT_NEAR(p.gbang, 120, kTol);
  EXPECT_NEAR(p.gnang, 150, kTol);
  EXPECT_EQ(p.gbaconf, 1);
  EXPECT_EQ(p.gnaconf, 1);
  EXPECT_EQ(p.gbatime, now);
  EXPECT_EQ(p.gnatime, now);
  // The update uses the sighting up. Were the flags left set, a later update would apply the same
  // angles again with a different head direction.
  EXPECT_EQ(p.seen_body_ang, FALSE);
  EXPECT_EQ(p.seen_neck_ang, FALSE);
  expect_near(p.gpos, Vector(0, 10));
  EXPECT_NEAR(p.get_neck_rel_ang(model()), 30, kTol);
  EXPECT_NEAR(p.get_rel_to_body_body_ang(model()), 60, kTol);
  EXPECT_NEAR(p.get_rel_to_body_neck_ang(model()), 90, kTol);
  EXPECT_NEAR(p.get_rel_to_neck_body_ang(model()), 30, kTol);
  EXPECT_NEAR(p.get_rel_to_neck_neck_ang(model()), 60, kTol);

  // Turned past the back: 90 + 170 is -100.
  p.set_polar_from_neck(10, 0, now);
  p.set_body_and_neck_ang_from_neck(170, -170, now);
  p.update_after_see(model());
  EXPECT_NEAR(p.gbang, -100, kTol);
  EXPECT_NEAR(p.gnang, -80, kTol);
  EXPECT_NEAR(p.get_neck_rel_ang(model()), 20, kTol);
}

// A sighting from an older step is dropped, because the agent's head direction now is not the one
// it was seen with. An agent that is not localised drops it without a report. In the other rows
// the report is a warning and the directions are still taken. The seen flags are cleared in every
// row.
TEST_F(PlayerObjectTest, DirectionSightingsOutOfStepAreReported) {
  const struct {
    const char *name;
    bool with_neck;
    Time seen_at, my_update;
    float my_conf;
    bool updated;
    Reports reports;
  } cases[] = {
      {"body without neck",
       false,
       {10, 0},
       {10, 0},
       1,
       true,
       {"Should see body and neck angle together"}},
      {"from an older sight",
       true,
       {9, 0},
       {10, 0},
       1,
       false,
       {"Why the sight delay(2)? 9 (1 1) 9 9 l 3"}},
      {"own state lags",
       true,
       {10, 0},
       {9, 0},
       1,
       true,
       {"Must have missed a cycle (player)", "Must have missed a cycle (mobile)"}},
      {"agent not localised", true, {10, 0}, {10, 0}, 0.5f, false, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Localise(Vector(0, 0), 60, 30);
    MarkSight();
    model().my_pos_time = model().my_vel_time = c.my_update;
    model().conf = c.my_conf;
    PlayerObject p = Teammate();
    // Without a neck sighting the update still reads rnnang, so the stored 60 turns up as 90 + 60
    // = 150 in the first row.
    p.rnnang = 60;  // an earlier sighting's neck
    p.set_polar_from_neck(10, 0, c.seen_at);
    p.set_body_ang_from_neck(30, c.seen_at);
    if (c.with_neck) p.set_neck_ang_from_neck(60, c.seen_at);
    ErrorCapture errors;
    p.update_after_see(model());
    EXPECT_EQ(errors.reports(), c.reports);
    EXPECT_EQ(p.gbaconf, c.updated ? 1 : 0);
    EXPECT_NEAR(p.gbang, c.updated ? 120 : 0, kTol);
    EXPECT_NEAR(p.gnang, c.updated ? 150 : 0, kTol);
    EXPECT_EQ(p.seen_body_ang, FALSE);
    EXPECT_EQ(p.seen_neck_ang, FALSE);
  }

  PlayerObject p = Teammate();
  p.gbang = 45;
  p.gnang = 50;
  // 0.4 is below the lowest valid confidence of 0.5. The getters report this but still return the
  // stored angle, so a caller has to check the confidence itself.
  p.gbaconf = p.gnaconf = 0.4f;
  ErrorCapture errors;
  EXPECT_EQ(p.get_abs_body_ang(), 45);
  EXPECT_EQ(p.get_abs_neck_ang(), 50);
  EXPECT_THAT(errors.reports(),
              ElementsAre("can't get_abs_body_ang 3", "can't get_abs_neck_ang 3"));
}

// Confidence decays once per cycle up to cycle 12. A player with a known number keeps 0.95 a
// cycle, so 0.95 * 0.95 = 0.9025, one without a number 0.9, so 0.81. Body and neck use 0.9 for
// both kinds and count from their own times: a neck seen at 11 has lost one step and stands at
// 0.9.
TEST_F(PlayerObjectTest, BodySenseDecaysDirectionsAndWeighsDistanceToTheBall) {
  AtCycle(12);
  model().Ball->gpos = Vector(16, 0);
  model().Ball->gconf = 1;
  const struct {
    const char *name;
    Unum unum;
    Time body_time, neck_time;
    float body_conf, neck_conf;
    // afterwards
    float gconf, gbaconf, gnaconf;
  } cases[] = {
      {"known player", 3, {10, 0}, {10, 0}, 1, 1, 0.9025f, 0.81f, 0.81f},
      {"unknown number", 0, {10, 0}, {10, 0}, 1, 1, 0.81f, 0.81f, 0.81f},
      {"neck seen later", 3, {10, 0}, {11, 0}, 1, 1, 0.9025f, 0.81f, 0.9f},
      {"through a stopped stretch", 3, {11, 1}, {11, 1}, 1, 1, 0.9025f, 0.9f, 0.9f},
      {"neck unknown: body kept too", 3, {10, 0}, {10, 0}, 1, 0.4f, 0.9025f, 1, 0.4f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PlayerObject p = Teammate();
    p.unum = c.unum;
    p.gconf = 1;
    p.gtime = Time(10, 0);
    p.gbatime = c.body_time;
    p.gnatime = c.neck_time;
    p.gbaconf = c.body_conf;
    p.gnaconf = c.neck_conf;
    p.gbang = 10;
    p.gnang = 20;
    p.update_after_sense(model());
    EXPECT_EQ(p.gtime, Time(12, 0));
    EXPECT_NEAR(p.gconf, c.gconf, 1e-5f);
    EXPECT_NEAR(p.gbaconf, c.gbaconf, 1e-5f);
    EXPECT_NEAR(p.gnaconf, c.gnaconf, 1e-5f);
    // With the neck below the valid limit neither direction is decayed, so this row's times are
    // not expected to move to 12.
    if (c.neck_conf >= 0.5f) {
      EXPECT_EQ(p.gbatime, Time(12, 0));
      EXPECT_EQ(p.gnatime, Time(12, 0));
    }
    EXPECT_EQ(p.gbang, 10);  // the directions themselves are not predicted
    EXPECT_EQ(p.gnang, 20);
  }
}

// The three calls touch different sets of fields. forget drops the confidences of the estimate but
// keeps the angles and what was heard; clear_seen drops the seen flags and leaves the heard ones,
// which are dealt with separately.
TEST_F(PlayerObjectTest, ForgetClearSeenAndSanitizeCoverTheDirections) {
  PlayerObject p = Teammate();
  p.gconf = p.gvconf = p.gbaconf = p.gnaconf = 0.8f;
  p.hbaconf = 0.7f;
  p.gbang = 33;
  p.forget();
  EXPECT_EQ(p.gconf, 0);
  EXPECT_EQ(p.gvconf, 0);
  EXPECT_EQ(p.gbaconf, 0);
  EXPECT_EQ(p.gnaconf, 0);
  EXPECT_EQ(p.hbaconf, 0.7f);
  EXPECT_EQ(p.gbang, 33);

  p.seen = p.seen_moving = p.seen_body_ang = p.seen_neck_ang = TRUE;
  p.heard_body_ang = p.heard_neck_ang = TRUE;
  p.clear_seen();
  EXPECT_EQ(p.seen, FALSE);
  EXPECT_EQ(p.seen_moving, FALSE);
  EXPECT_EQ(p.seen_body_ang, FALSE);
  EXPECT_EQ(p.seen_neck_ang, FALSE);
  EXPECT_EQ(p.heard_body_ang, TRUE);
  EXPECT_EQ(p.heard_neck_ang, TRUE);

  // The clock started again after 2 stopped cycles at 20, so a stamp of (20, 5) was really made 5
  // - 2 = 3 cycles after the restart and becomes (23, 0). The times of seen and heard data are
  // moved, those of the estimates are not.
  player().LastStartClockTime = Time(20, 2);
  Time *const sanitized[] = {&p.seen_time, &p.pdtime,   &p.patime,  &p.chtime,   &p.hptime,
                             &p.hvtime,    &p.rnbatime, &p.hbatime, &p.rnnatime, &p.hnatime};
  Time *const kept[] = {&p.gtime, &p.gvtime, &p.gbatime, &p.gnatime};
  for (Time *t : sanitized) *t = Time(20, 5);
  for (Time *t : kept) *t = Time(20, 5);
  p.sanitize_times(player());
  for (const Time *t : sanitized) EXPECT_EQ(*t, Time(23, 0));
  for (const Time *t : kept) EXPECT_EQ(*t, Time(20, 5));
}

// The body's confidence decides first, then the reporter's distance, and on a full tie the newer
// report wins. A report that loses on the body also leaves the velocity alone, even when its
// velocity is surer, as 0.9 against 0.8 in the second row. A winning report can still have its
// velocity turned down, as in the last row.
TEST_F(PlayerObjectTest, HeardDirectionsPreferSurerThenNearerReporters) {
  PlayerObject p = Teammate();
  p.gpos = Vector(1, 1);
  p.gconf = 1;
  const struct {
    const char *name;
    float bconf, vconf, dist;
    int t;
    bool angles_taken;
    int hvtime;  // the velocity's time afterwards
  } steps[] = {
      {"first", 0.8f, 0.8f, 10, 10, true, 10},
      {"less sure", 0.7f, 0.9f, 5, 11, false, 10},
      {"as sure, farther", 0.8f, 0.9f, 12, 12, false, 10},
      {"as sure, as near: the newer", 0.8f, 0.8f, 10, 13, true, 13},
      {"as sure, nearer", 0.8f, 0.8f, 8, 14, true, 14},
      {"surer, though far; its velocity less sure", 0.9f, 0.5f, 30, 15, true, 14},
  };
  AngleDeg last_bang = 0;
  for (const auto &s : steps) {
    SCOPED_TRACE(s.name);
    // Using the cycle as the angle gives each report its own value, and the neck gets the
    // negative, so the stored angles tell which report they came from and whether the two were
    // swapped.
    const AngleDeg bang = static_cast<AngleDeg>(s.t);
    p.set_heard_info_w_angs(5, 6, 0.8f, 0.1f, 0.2f, s.vconf, bang, s.bconf, -bang, 0.2f, s.dist,
                            Time(s.t, 0));
    if (s.angles_taken) {
      last_bang = bang;
      EXPECT_EQ(p.hbaconf, s.bconf);
      EXPECT_EQ(p.hbadist, s.dist);
      EXPECT_EQ(p.hnadist, s.dist);
      EXPECT_EQ(p.hbatime, Time(s.t, 0));
      EXPECT_EQ(p.hnatime, Time(s.t, 0));
      EXPECT_EQ(p.hnaconf, 0.2f);  // the neck's own confidence plays no part
    }
    EXPECT_EQ(p.hbang, last_bang);
    EXPECT_EQ(p.hnang, -last_bang);
    EXPECT_EQ(p.hvtime, Time(s.hvtime, 0));
  }
  EXPECT_EQ(p.heard_body_ang, TRUE);
  EXPECT_EQ(p.heard_neck_ang, TRUE);
  EXPECT_EQ(p.heard_moving, TRUE);
  EXPECT_EQ(p.hpos, Vector(5, 6));
  expect_near(p.hvel, Vector(0.1f, 0.2f));
  // Heard, not believed.
  EXPECT_EQ(p.gpos, Vector(1, 1));
  EXPECT_EQ(p.gbaconf, 0);
}

// Position, both directions and their times come from conf and my_pos_time, whereas the velocity
// has its own confidence and time. The values all differ, so a mix-up between the two groups would
// show.
TEST_F(PlayerObjectTest, SelfObjectMirrorsTheSelfState) {
  BaseModel &m = model();
  m.pos = Vector(3, 4);
  m.conf = 0.9f;
  m.my_pos_time = Time(10, 0);
  m.vel = Vector(0.2f, 0.1f);
  m.vel_conf = 0.7f;
  m.my_vel_time = Time(9, 0);
  m.body_ang = 40;
  m.neck_rel_ang = 150;  // the head at 190, that is -170
  PlayerObject &me = m.Players[0];
  me.update_self(m);
  EXPECT_EQ(me.gpos, Vector(3, 4));
  EXPECT_EQ(me.gtime, Time(10, 0));
  EXPECT_EQ(me.gconf, 0.9f);
  EXPECT_EQ(me.gvel, Vector(0.2f, 0.1f));
  EXPECT_EQ(me.gvtime, Time(9, 0));
  EXPECT_EQ(me.gvconf, 0.7f);
  EXPECT_EQ(me.gbang, 40);
  EXPECT_EQ(me.gbaconf, 0.9f);
  EXPECT_EQ(me.gbatime, Time(10, 0));
  EXPECT_NEAR(me.gnang, -170, kTol);
  EXPECT_EQ(me.gnaconf, 0.9f);
  EXPECT_EQ(me.gnatime, Time(10, 0));
}

// The confidence settings come from the client parameters, while the decay of motion and the top
// speed come from HP[0], the agent's own player type. The values differ from the ones used
// elsewhere in these tests, so a default left in place would fail.
TEST_F(PlayerObjectTest, SelfAndOtherPlayersAreInitialisedWithTheirOwnValues) {
  HP[0].player_decay = 0.5;
  HP[0].player_speed_max = 1.05;
  CP_max_conf = 0.95f;
  CP_min_valid_conf = 0.45f;
  CP_conf_decay = 0.97f;
  CP_player_conf_decay = 0.8f;  // the self object does not take the players' decay
  // The second reply changes side and number on the same object, which shows that InitializeSelf
  // reads them afresh each time instead of keeping the first ones.
  for (const char *reply : {"(init l 2 play_on)", "(init r 7 play_on)"}) {
    SCOPED_TRACE(reply);
    ASSERT_EQ(player().ReadInitReply(reply), TRUE);
    PlayerObject &me = model().Players[0];
    me.gconf = 1;
    me.seen_body_ang = me.heard_neck_ang = TRUE;
    me.InitializeSelf(model());
    EXPECT_EQ(me.type, OBJ_Player);
    EXPECT_EQ(me.side, player().MySide);
    EXPECT_EQ(me.unum, player().MyNumber);
    EXPECT_EQ(me.max_conf, 0.95f);
    EXPECT_EQ(me.min_valid_conf, 0.45f);
    EXPECT_EQ(me.conf_decay, 0.97f);
    EXPECT_EQ(me.motion_decay, 0.5f);
    EXPECT_EQ(me.max_speed, 1.05f);
    EXPECT_EQ(me.gconf, 0);
    EXPECT_EQ(me.seen_body_ang, FALSE);
    EXPECT_EQ(me.heard_neck_ang, FALSE);
  }
  EXPECT_EQ(model().Players[0].side, 'r');
  EXPECT_EQ(model().Players[0].unum, 7);

  // A recycled object is free again.
  PlayerObject p = Teammate();
  p.gconf = p.gvconf = 1;
  p.seen_body_ang = p.seen_neck_ang = p.heard_body_ang = p.heard_neck_ang = TRUE;
  p.Initialize(0.9f, 0.4f, 0.85f, 0.3f, 1.1f);
  EXPECT_EQ(p.side, 'f');
  EXPECT_EQ(p.unum, 0);
  EXPECT_EQ(p.type, OBJ_Player);
  EXPECT_EQ(p.max_conf, 0.9f);
  EXPECT_EQ(p.min_valid_conf, 0.4f);
  EXPECT_EQ(p.conf_decay, 0.85f);
  EXPECT_EQ(p.motion_decay, 0.3f);
  EXPECT_EQ(p.max_speed, 1.1f);
  EXPECT_EQ(p.gconf, 0);
  EXPECT_EQ(p.gvconf, 0);
  EXPECT_EQ(p.seen_body_ang, FALSE);
  EXPECT_EQ(p.seen_neck_ang, FALSE);
  EXPECT_EQ(p.heard_body_ang, FALSE);
  EXPECT_EQ(p.heard_neck_ang, FALSE);
}

// Every field is first given a value that a fresh ball doesn't have. A kick left in the ring would
// be counted into the next velocity from positions, and a kept ektime could hand out an old kick
// rate as current.
TEST_F(BallObjectTest, InitializeStartsAFreshKickHistory) {
  BallObject &b = ball();
  b.past_kick_idx = 4;
  b.past_kicks[3].time = Time(12, 0);
  b.use_pos_based_vel_estimate = FALSE;
  b.pos_based_vel_time = b.ektime = Time(12, 0);
  b.gconf = 1;
  b.Initialize(0.9f, 0.4f, 0.85f, 0.93f, 2.5f);
  EXPECT_EQ(b.type, OBJ_Ball);
  EXPECT_EQ(b.max_conf, 0.9f);
  EXPECT_EQ(b.min_valid_conf, 0.4f);
  EXPECT_EQ(b.conf_decay, 0.85f);
  EXPECT_EQ(b.motion_decay, 0.93f);
  EXPECT_EQ(b.max_speed, 2.5f);
  EXPECT_EQ(b.gconf, 0);
  EXPECT_EQ(b.past_kick_idx, 0);
  for (const PastKick &kick : b.past_kicks) EXPECT_EQ(kick.time, Time(-1, 0));
  EXPECT_EQ(b.use_pos_based_vel_estimate, TRUE);
  EXPECT_EQ(b.pos_based_vel_time, Time());
  EXPECT_EQ(b.ektime, Time());
}

}  // namespace
