// Movement and scanning: going to a point (turn or dash, backwards near the target, with
// stamina care), running to intercept the ball around an opponent in the way, and the
// scans with neck and body, which act once per sight.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "config/client_params.h"
#include "config/server_params.h"
#include "support/error_capture.h"
#include "support/round_numbers.h"
#include "team/team_fixture.h"

namespace {

using ::testing::Contains;

constexpr float kAngleTol = 1e-3f;

// Round numbers throughout (support/round_numbers.h): the player, number 2 on the left,
// stands rested at the origin facing +x with its neck straight. The view cone is 90
// degrees wide, so a scan step is 2 * 45 - 15 = 75 and the watched point goes 45 - 15 = 30
// off the neck.
class MovementTest : public TeamTest {
 protected:
  void SetUp() override {
    TeamTest::SetUp();
    UseRoundNumbers();
    MakeRoundPlayerTypes(1);
    player().HPType = 0;

    Localise(Vector(0, 0), 0);
    Rested(4000);
  }

  void Rested(float stamina) {
    model().stamina = stamina;
    model().effort = 1;
    model().recovery = 1;
  }

  // A sight has been parsed and this is the first decision after it (or not).
  void AfterSight(bool first = true) {
    player().FirstActionOpSinceLastSight = first ? TRUE : FALSE;
  }

  // The next decision, after the last one's commands went out and a new sight came.
  void NextSight(AngleDeg neck_rel) {
    AtCycle(player().CurrentTime.t + 1);
    Localise(Vector(0, 0), 0, neck_rel);
    pending().clear_types();
    me().cmd = CMD_none;
    AfterSight();
  }

  void ExpectTurn(AngleDeg angle, const std::string &what) {
    EXPECT_EQ(pending().action_type, CMD_turn) << what;
    EXPECT_NEAR(pending().action_angle, angle, kAngleTol) << what;
    EXPECT_EQ(me().cmd & CMD_turn, CMD_turn) << what;
  }
  void ExpectDash(float power, const std::string &what) {
    EXPECT_EQ(pending().action_type, CMD_dash) << what;
    EXPECT_NEAR(pending().action_power, power, kAngleTol) << what;
    EXPECT_EQ(me().cmd & CMD_dash, CMD_dash) << what;
  }

 private:
  // The get-ball search's settings are the team's globals, not options, so the parameter
  // snapshot does not hold them: they go back as they were when the test ends.
  struct GetBallSettings {
    const Bool simple = WW_GET_BALL_SIMPLE_PREDICTION;
    const int fixed_cycles = WW_GET_BALL_PREDICTED_CYCLES;
    const int last_cycle = WW_GET_BALL_MAX_PREDICTED_CYCLES;
    ~GetBallSettings() {
      WW_GET_BALL_SIMPLE_PREDICTION = simple;
      WW_GET_BALL_PREDICTED_CYCLES = fixed_cycles;
      WW_GET_BALL_MAX_PREDICTED_CYCLES = last_cycle;
    }
  } get_ball_settings_;
};

// --- Going to a point ---

TEST_F(MovementTest, GoToPointTurnsOrDashes) {
  struct Case {
    const char *what;
    Vector target;
    float buffer;
    bool backwards, saving;
    float stamina;
    CMDType sent;
    float value;  // the turn's angle or the dash's power
    int allowed_error = 5;
  };
  const Case cases[] = {
      {"inside the buffer", Vector(0.5f, 0), 1, false, false, 4000, CMD_none, 0},
      {"exactly at the buffer still moves", Vector(1, 0), 1, false, false, 4000, CMD_dash, 80},
      {"2.86 degrees off: dash", Vector(10, 0.5f), 1, false, false, 4000, CMD_dash, 80},
      {"2.86 degrees off, 2 allowed: turn", Vector(10, 0.5f), 1, false, false, 4000, CMD_turn,
       2.8624f, 2},
      {"5.71 degrees off: turn first", Vector(10, 1), 1, false, false, 4000, CMD_turn, 5.7106f},
      {"close behind, backing on: dash backwards", Vector(-4, 0), 1, true, false, 4000, CMD_dash,
       -80},
      {"close behind, backing off: turn round", Vector(-4, 0), 1, false, false, 4000, CMD_turn,
       180},
      // Seen from the back the target lies at -165.96 + 180.
      {"close behind aside: turn the back to it", Vector(-4, -1), 1, true, false, 4000, CMD_turn,
       14.0362f},
      {"5 m behind is not close", Vector(-5, 0), 1, true, false, 4000, CMD_turn, 180},
      // Only what lies above the reserve: 1280 - 1210.
      {"tired: power kept above the reserve", Vector(10, 0), 1, false, true, 1280, CMD_dash, 70},
      {"tired but not saving", Vector(10, 0), 1, false, false, 1280, CMD_dash, 80},
      // Backwards costs what forwards does: the same 1280 - 1210.
      {"tired, backwards", Vector(-4, 0), 1, true, true, 1280, CMD_dash, -70},
  };
  for (const Case &c : cases) {
    CP_max_go_to_point_angle_err = c.allowed_error;
    Rested(c.stamina);
    pending().clear_types();
    me().cmd = CMD_none;
    me().PR_go_to_point(c.target, c.buffer, 80, Bool(c.backwards), Bool(c.saving));
    if (c.sent == CMD_none) {
      EXPECT_EQ(pending().action_type, CMD_none) << c.what;
      EXPECT_EQ(me().cmd, CMD_none) << c.what;
    } else if (c.sent == CMD_turn) {
      ExpectTurn(c.value, c.what);
    } else {
      ExpectDash(c.value, c.what);
    }
  }
}

// --- Running to the ball ---

// The ball starts at (3, 9) running down at 1 m per cycle: after i cycles it is at
// y = 9 - (1 + 0.94 + ... + 0.94^(i-1)). To get within 1 m of such a point the player turns
// once, then dashes: runs of 0.6, 1.44, 2.376, 3.3504, 4.3402, 5.3361, ...
//   i = 5: y 4.5651, 5.4627 away, needs 1 + 6 = 7 > 5 cycles;
//   i = 6: y 3.8312, 4.8660 away, needs 1 + 5 = 6 cycles: just in time.
TEST_F(MovementTest, GetBallMeetsAMovingBallWhereItCanFirstBeInTime) {
  struct Case {
    const char *what;
    Bool simple;
    int fixed_cycles, last_cycle;
    float y;  // of the point run to
  };
  const Case cases[] = {
      {"search to 10 cycles", FALSE, 10, 10, 3.831163f},
      {"search gives up at 4: the last point looked at", FALSE, 10, 4, 5.345816f},
      {"a negative limit still looks at the ball now", FALSE, 10, -1, 9},
      {"fixed prediction of 2 cycles", TRUE, 2, 10, 7.06f},
  };
  for (const Case &c : cases) {
    WW_GET_BALL_SIMPLE_PREDICTION = c.simple;
    WW_GET_BALL_PREDICTED_CYCLES = c.fixed_cycles;
    WW_GET_BALL_MAX_PREDICTED_CYCLES = c.last_cycle;
    PlaceBall(Vector(3, 9), 1, Vector(0, -1), 1);
    pending().clear_types();
    me().cmd = CMD_none;
    me().PR_get_ball();
    ExpectTurn(Rad2Deg(std::atan2(c.y, 3.0f)), c.what);
  }
}

TEST_F(MovementTest, GetBallGoesStraightForABallAtRest) {
  // Rolling slower than the threshold counts as lying still: the run is to where it is
  // now, at 53.13 degrees, not to where it will roll.
  PlaceBall(Vector(6, 8), 1, Vector(0.1f, 0), 1);
  me().PR_get_ball();
  ExpectTurn(53.1301f, "at rest");
}

// The ball lies at rest 4 m ahead; an opponent in the way is passed with a step of 1 m
// square to the line to it, away from its side.
TEST_F(MovementTest, GetBallStepsAroundAnOpponentInTheWay) {
  struct Case {
    const char *what;
    Vector ball, opponent;
    float conf;
    CMDType sent;
    float value;
  };
  const Case cases[] = {
      // Step (0.5, -2) / 2.0616: to (4.2425, -0.9701), at -12.88 degrees.
      {"left of the line: step right", Vector(4, 0), Vector(2, 0.5f), 1, CMD_turn, -12.8804f},
      {"right of the line: step left", Vector(4, 0), Vector(2, -0.5f), 1, CMD_turn, 12.8804f},
      // Step (0, 1): to (4, 1).
      {"on the line: step left", Vector(4, 0), Vector(2, 0), 1, CMD_turn, 14.0362f},
      // Step (1, -2) / 2.2361: to (4.4472, -0.8944).
      {"1 m off the line still blocks", Vector(4, 0), Vector(2, 1), 1, CMD_turn, -11.3717f},
      {"1.2 m off the line", Vector(4, 0), Vector(2, 1.2f), 1, CMD_dash, 100},
      {"behind the player", Vector(4, 0), Vector(-1, 0.2f), 1, CMD_dash, 100},
      {"beyond the ball", Vector(4, 0), Vector(4.5f, 0.2f), 1, CMD_dash, 100},
      {"more than 5 m away", Vector(8, 0), Vector(5.5f, 0), 1, CMD_dash, 100},
      {"position unknown", Vector(4, 0), Vector(2, 0.5f), 0, CMD_dash, 100},
      {"on the player's own spot", Vector(4, 0), Vector(0, 0), 1, CMD_dash, 100},
  };
  PlayerObject &opponent = Take('r', 7, Vector());
  for (const Case &c : cases) {
    opponent.gpos = c.opponent;
    opponent.gconf = c.conf;
    PlaceBall(c.ball);
    pending().clear_types();
    me().cmd = CMD_none;
    me().PR_get_ball();
    if (c.sent == CMD_turn) {
      ExpectTurn(c.value, c.what);
    } else {
      ExpectDash(c.value, c.what);
    }
  }
}

TEST_F(MovementTest, GetBallStepsAroundTheNearestOfTwoOpponents) {
  // Ball at rest 6 m ahead. The opponent listed first, at (4, 0.4), would send the player
  // right; the nearer one, at (2, -0.3), decides: step (0.3, 2) / 2.0224, to
  // (6.1483, 0.9889), at 9.14 degrees.
  PlaceBall(Vector(6, 0));
  Take('r', 9, Vector(4, 0.4f));
  Take('r', 4, Vector(2, -0.3f));
  me().PR_get_ball();
  ExpectTurn(9.1375f, "nearest of two");
}

TEST_F(MovementTest, GetBallFacesTheBallWhenAlreadyThere) {
  // 0.36 m away, within 0.3 + 0.085: no run, a turn to the ball instead.
  model().SetMyBodyAng(10);
  PlaceBall(Vector(0.3f, 0.2f));
  me().PR_get_ball();
  ExpectTurn(33.6901f - 10, "there");
}

TEST_F(MovementTest, GetBallWithoutKnowingWhereSaysSoAndStillRuns) {
  struct Case {
    const char *what;
    float my_conf, ball_conf;
  };
  const Case cases[] = {
      {"own position unknown", 0, 1},
      {"ball position unknown", 1, 0},
  };
  for (const Case &c : cases) {
    model().conf = c.my_conf;
    PlaceBall(Vector(5, 0), c.ball_conf);
    pending().clear_types();
    me().cmd = CMD_none;
    ErrorCapture errors;
    me().PR_get_ball();
    EXPECT_THAT(errors.reports(), Contains("not enough info to get ball")) << c.what;
    ExpectDash(100, c.what);
  }
}

// --- Scans ---

// What the decision already holds when a scan is called.
enum class Before { kNothing, kBodyTurn, kMovingBodyTurn, kTurnThenKick };

TEST_F(MovementTest, ScansTurnNeckOrBodyByAViewWidth) {
  using Scan = std::function<int(MyBehaviour &)>;
  const Scan body = [](MyBehaviour &b) { return b.ScanFieldWithBody(); };
  const Scan search = [](MyBehaviour &b) { return b.SearchBallWithNeckAndBody(); };
  const Scan neck = [](MyBehaviour &b) { return b.ScanFieldWithNeck(); };
  struct Case {
    const char *what;
    Scan scan;
    Vwidth width;
    AngleDeg neck;
    Before before;
    CMDType sent;
    AngleDeg angle;
  };
  const Case cases[] = {
      {"body", body, VW_Normal, 0, Before::kNothing, CMD_turn, 75},
      {"body, narrow view", body, VW_Narrow, 0, Before::kNothing, CMD_turn, 30},  // 2 * 22.5 - 15
      {"search with the neck", search, VW_Normal, 0, Before::kNothing, CMD_turn_neck, 75},
      {"search, neck just reaches its end", search, VW_Normal, 15, Before::kNothing, CMD_turn_neck,
       75},
      {"search, neck at its end: body", search, VW_Normal, 20, Before::kNothing, CMD_turn, 75},
      {"neck", neck, VW_Normal, 0, Before::kNothing, CMD_turn_neck, 75},
      {"neck just reaches its end", neck, VW_Normal, 15, Before::kNothing, CMD_turn_neck, 75},
      // -90 - 20.
      {"neck beyond its end swings back", neck, VW_Normal, 20, Before::kNothing, CMD_turn_neck,
       -110},
      // The body's 30 carries the neck along: 75 - 30, so no swing back either.
      {"neck after a body turn", neck, VW_Normal, 20, Before::kBodyTurn, CMD_turn_neck, 45},
      // Moving at 0.5 the turn of 30 takes a moment of 30 * 3.5 but still turns the body by
      // 30, so the neck makes up for 30.
      {"neck after a body turn on the run", neck, VW_Normal, 20, Before::kMovingBodyTurn,
       CMD_turn_neck, 45},
      {"a kick's direction is no body turn", neck, VW_Normal, 0, Before::kTurnThenKick,
       CMD_turn_neck, 75},
      // 2 * 90 - 15 - 90 = 75 within the range.
      {"neck, wide view", neck, VW_Wide, -90, Before::kNothing, CMD_turn_neck, 165},
  };
  for (const Case &c : cases) {
    player().ViewWidth = c.width;
    Localise(Vector(0, 0), 0, c.neck);
    pending().clear_types();
    me().cmd = CMD_none;
    if (c.before == Before::kMovingBodyTurn)
      model().SetMyVel(Vector(0.3f, 0.4f), player().CurrentTime);
    if (c.before != Before::kNothing) me().cmd |= me().Do_Turn(30);
    if (c.before == Before::kTurnThenKick) me().cmd |= me().Do_Kick(50, 40);
    AfterSight();
    const int returned = c.scan(me());
    EXPECT_EQ(returned, c.sent) << c.what;
    EXPECT_EQ(me().cmd & c.sent, c.sent) << c.what;
    if (c.sent == CMD_turn) {
      ExpectTurn(c.angle, c.what);
      EXPECT_EQ(pending().turn_neck_type, CMD_none) << c.what;
      continue;
    }
    EXPECT_EQ(pending().turn_neck_type, CMD_turn_neck) << c.what;
    EXPECT_NEAR(pending().turn_neck_angle, c.angle, kAngleTol) << c.what;
    if (c.before == Before::kNothing) {
      EXPECT_EQ(pending().action_type, CMD_none) << c.what;
    }
  }
}

TEST_F(MovementTest, ScansActOnlyOnTheFirstDecisionAfterASight) {
  using Scan = std::function<int(MyBehaviour &)>;
  const Scan scans[] = {
      [](MyBehaviour &b) { return b.ScanFieldWithBody(); },
      [](MyBehaviour &b) { return b.SearchBallWithNeckAndBody(); },
      [](MyBehaviour &b) { return b.ScanFieldWithNeck(); },
      [](MyBehaviour &b) { return b.ScanFieldNearBallWithNeck(); },
      [](MyBehaviour &b) { return b.ScanFieldWithNeckNearPos(Vector(10, 10)); },
  };
  PlaceBall(Vector(10, 10), 1, Vector(), 1);
  AfterSight(false);
  for (const Scan &scan : scans) {
    EXPECT_EQ(scan(me()), CMD_none);
    EXPECT_EQ(pending().action_type, CMD_none);
    EXPECT_EQ(pending().turn_neck_type, CMD_none);
    EXPECT_EQ(me().cmd, CMD_none);
  }
}

// Where the watched point will be seen next cycle, off the neck, once the pending commands
// are done: what the near scans aim at 30 degrees inside one edge.
AngleDeg SeenOffNeck(const MyBehaviour &me, Vector point) {
  const Command &pending = *me.BehaveAction;
  return GetNormalizeAngleDeg((point - me.MyPredictedPositionWithQueuedActions()).dir() -
                              me.MyPredictedBodyAngleWithQueuedActions() - me.MyNeckRelAng() -
                              pending.turn_neck_angle);
}

TEST_F(MovementTest, NearScansAlternateTheEdgesFromSightToSight) {
  struct Case {
    const char *what;
    std::function<int(MyBehaviour &)> scan;
  };
  const Vector point(10, 10);
  const Case cases[] = {
      {"near the ball", [](MyBehaviour &b) { return b.ScanFieldNearBallWithNeck(); }},
      {"near a point", [point](MyBehaviour &b) { return b.ScanFieldWithNeckNearPos(point); }},
  };
  for (const Case &c : cases) {
    NextSight(0);
    PlaceBall(point, 1, Vector(), 1);
    ASSERT_EQ(c.scan(me()), CMD_turn_neck) << c.what;
    EXPECT_EQ(me().cmd, CMD_turn_neck) << c.what;
    const AngleDeg first = SeenOffNeck(me(), point);
    EXPECT_NEAR(std::fabs(first), 30, kAngleTol) << c.what;

    // The neck has turned as asked: it now points at 45 - first.
    NextSight(45 - first);
    PlaceBall(point, 1, Vector(), 1);
    ASSERT_EQ(c.scan(me()), CMD_turn_neck) << c.what;
    EXPECT_NEAR(SeenOffNeck(me(), point), -first, kAngleTol) << c.what;

    NextSight(45 + first);
    PlaceBall(point, 1, Vector(), 1);
    ASSERT_EQ(c.scan(me()), CMD_turn_neck) << c.what;
    EXPECT_NEAR(SeenOffNeck(me(), point), first, kAngleTol) << c.what;
  }
}

TEST_F(MovementTest, NearScansKeepTheirOwnAlternation) {
  const Vector point(10, 10);
  NextSight(0);
  me().ScanFieldWithNeckNearPos(point);
  const AngleDeg first = SeenOffNeck(me(), point);

  // A scan near the ball in between leaves the point's alternation alone.
  NextSight(0);
  PlaceBall(point, 1, Vector(), 1);
  me().ScanFieldNearBallWithNeck();
  NextSight(0);
  me().ScanFieldWithNeckNearPos(point);
  EXPECT_NEAR(SeenOffNeck(me(), point), -first, kAngleTol);
}

TEST_F(MovementTest, NearBallScanLooksFromWhereThePendingActionTakesThePlayer) {
  struct Case {
    const char *what;
    bool dash;           // 100: next cycle at (0.6, 0)
    AngleDeg body_turn;  // at rest the whole of it
    Vector ball, ball_vel;
  };
  const Case cases[] = {
      {"after a dash, the ball rolling", true, 0, Vector(10, 9), Vector(0.6f, 1)},
      {"after a body turn", false, 40, Vector(10, 10), Vector()},
  };
  for (const Case &c : cases) {
    NextSight(0);
    PlaceBall(c.ball, 1, c.ball_vel, 1);
    if (c.dash) me().cmd |= me().Do_Dash(100);
    if (c.body_turn != 0) me().cmd |= me().Do_Turn(c.body_turn);
    ASSERT_EQ(me().ScanFieldNearBallWithNeck(), CMD_turn_neck) << c.what;
    // The ball next cycle, seen from the player next cycle, lies at 45 degrees: beyond the
    // body's own turn the neck stops 30 short of it or goes 30 past it.
    const AngleDeg turn = pending().turn_neck_angle;
    const AngleDeg off = 45 - c.body_turn;
    EXPECT_TRUE(std::fabs(turn - (off - 30)) < kAngleTol ||
                std::fabs(turn - (off + 30)) < kAngleTol)
        << c.what << ": " << turn;
  }
}

TEST_F(MovementTest, NearScansOfAPlayerWithoutANumberKeepOneSide) {
  // Numbers the server never hands out have no alternation of their own: every scan turns
  // the neck to 45 - 30 = 15, the point 30 to its left.
  const Vector point(10, 10);
  for (const Unum number : {Unum{0}, Unum{12}}) {
    player().MyNumber = number;
    for (int sight = 0; sight < 2; ++sight) {
      NextSight(0);
      PlaceBall(point, 1, Vector(), 1);
      me().ScanFieldNearBallWithNeck();
      EXPECT_NEAR(pending().turn_neck_angle, 15, kAngleTol) << number;
      NextSight(0);
      me().ScanFieldWithNeckNearPos(point);
      EXPECT_NEAR(pending().turn_neck_angle, 15, kAngleTol) << number;
    }
  }
}

}  // namespace
