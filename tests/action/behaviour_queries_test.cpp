// The behaviour's facade where it does more than forward: the per-player queries that name
// the agent itself, null and missing players, the teammate and opponent forms, and the
// few queries with a rule of their own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "action/behaviour_fixture.h"
#include "config/client_params.h"
#include "support/error_capture.h"
#include "world/base_model.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The pointer types spell out the whole signature because the forms share a name: &B::PlayerX
// could mean (char, Unum) or (const PlayerObject *), and the type of the field it initialises
// picks the overload.
template <typename R>
using ByNumber = R (BaseBehaviour::*)(char, Unum) const;
template <typename R>
using ByObject = R (BaseBehaviour::*)(const PlayerObject *) const;
template <typename R>
using ByUnum = R (BaseBehaviour::*)(Unum) const;

// One per-player query in its four forms, with what it answers for the agent itself in
// QueryTest's state.
template <typename R>
struct Query {
  const char *name;
  ByNumber<R> by_number;
  ByObject<R> by_object;
  ByUnum<R> teammate;
  ByUnum<R> opponent;
  R self;
  bool validity;  // a confidence: no report on a missing player
  // When true, the self and missing-player checks leave these two forms out; the test with two
  // players still runs them.
  bool to_model;  // the teammate and opponent forms ask the model
};

using B = BaseBehaviour;

// The self column follows from QueryTest's state: speed is the length of (0.3, 0.4), 0.5, and the
// global heading is atan2(0.4, 0.3), 53.13 degrees. With body 30 and neck 50, the body seen from
// the neck is 30 - 50 = -20 and the neck seen from the body is 20. Teammate and opponent pointers
// have the same type, so a swapped pair in a row would still compile.
const Query<float> kFloatQueries[] = {
    {"PositionValid", &B::PlayerPositionValid, &B::PlayerPositionValid, &B::TeammatePositionValid,
     &B::OpponentPositionValid, 0.8f, true, true},
    {"Distance", &B::PlayerDistance, &B::PlayerDistance, &B::TeammateDistance, &B::OpponentDistance,
     0, false, false},
    {"AngleFromBody", &B::PlayerAngleFromBody, &B::PlayerAngleFromBody, &B::TeammateAngleFromBody,
     &B::OpponentAngleFromBody, 0, false, false},
    {"AngleFromNeck", &B::PlayerAngleFromNeck, &B::PlayerAngleFromNeck, &B::TeammateAngleFromNeck,
     &B::OpponentAngleFromNeck, 0, false, false},
    {"X", &B::PlayerX, &B::PlayerX, &B::TeammateX, &B::OpponentX, -10, false, false},
    {"Y", &B::PlayerY, &B::PlayerY, &B::TeammateY, &B::OpponentY, 5, false, false},
    {"Speed", &B::PlayerSpeed, &B::PlayerSpeed, &B::TeammateSpeed, &B::OpponentSpeed, 0.5f, false,
     false},
    {"RelativeToBodyHeading", &B::PlayerRelativeToBodyHeading, &B::PlayerRelativeToBodyHeading,
     &B::TeammateRelativeToBodyHeading, &B::OpponentRelativeToBodyHeading, 0, false, false},
    {"RelativeToNeckHeading", &B::PlayerRelativeToNeckHeading, &B::PlayerRelativeToNeckHeading,
     &B::TeammateRelativeToNeckHeading, &B::OpponentRelativeToNeckHeading, 0, false, false},
    {"AbsoluteHeading", &B::PlayerAbsoluteHeading, &B::PlayerAbsoluteHeading,
     &B::TeammateAbsoluteHeading, &B::OpponentAbsoluteHeading, 53.130102f, false, false},
    {"VelocityValid", &B::PlayerVelocityValid, &B::PlayerVelocityValid, &B::TeammateVelocityValid,
     &B::OpponentVelocityValid, 0.7f, true, false},
    {"RelativeToBodyBodyAngle", &B::PlayerRelativeToBodyBodyAngle,
     &B::PlayerRelativeToBodyBodyAngle, &B::TeammateRelativeToBodyBodyAngle,
     &B::OpponentRelativeToBodyBodyAngle, 0, false, false},
    {"RelativeToNeckBodyAngle", &B::PlayerRelativeToNeckBodyAngle,
     &B::PlayerRelativeToNeckBodyAngle, &B::TeammateRelativeToNeckBodyAngle,
     &B::OpponentRelativeToNeckBodyAngle, -20, false, false},
    {"RelativeToBodyNeckAngle", &B::PlayerRelativeToBodyNeckAngle,
     &B::PlayerRelativeToBodyNeckAngle, &B::TeammateRelativeToBodyNeckAngle,
     &B::OpponentRelativeToBodyNeckAngle, 20, false, false},
    {"RelativeToNeckNeckAngle", &B::PlayerRelativeToNeckNeckAngle,
     &B::PlayerRelativeToNeckNeckAngle, &B::TeammateRelativeToNeckNeckAngle,
     &B::OpponentRelativeToNeckNeckAngle, 0, false, false},
    {"RelativeNeckAngle", &B::PlayerRelativeNeckAngle, &B::PlayerRelativeNeckAngle,
     &B::TeammateRelativeNeckAngle, &B::OpponentRelativeNeckAngle, 20, false, false},
    {"AbsoluteBodyAngle", &B::PlayerAbsoluteBodyAngle, &B::PlayerAbsoluteBodyAngle,
     &B::TeammateAbsoluteBodyAngle, &B::OpponentAbsoluteBodyAngle, 30, false, false},
    {"BodyAngleValid", &B::PlayerBodyAngleValid, &B::PlayerBodyAngleValid,
     &B::TeammateBodyAngleValid, &B::OpponentBodyAngleValid, 0.8f, true, false},
    {"AbsoluteNeckAngle", &B::PlayerAbsoluteNeckAngle, &B::PlayerAbsoluteNeckAngle,
     &B::TeammateAbsoluteNeckAngle, &B::OpponentAbsoluteNeckAngle, 50, false, false},
    {"NeckAngleValid", &B::PlayerNeckAngleValid, &B::PlayerNeckAngleValid,
     &B::TeammateNeckAngleValid, &B::OpponentNeckAngleValid, 0.8f, true, false},
};

// The agent's position relative to itself is the zero vector in both frames. Its own relative
// velocity is expected as (0.5, 0), the full speed along x, in step with the zero relative
// headings in the float table.
const Query<Vector> kVectorQueries[] = {
    {"AbsolutePosition", &B::PlayerAbsolutePosition, &B::PlayerAbsolutePosition,
     &B::TeammateAbsolutePosition, &B::OpponentAbsolutePosition, Vector(-10, 5), false, true},
    {"RelativeToBodyPosition", &B::PlayerRelativeToBodyPosition, &B::PlayerRelativeToBodyPosition,
     &B::TeammateRelativeToBodyPosition, &B::OpponentRelativeToBodyPosition, Vector(), false,
     false},
    {"RelativeToNeckPosition", &B::PlayerRelativeToNeckPosition, &B::PlayerRelativeToNeckPosition,
     &B::TeammateRelativeToNeckPosition, &B::OpponentRelativeToNeckPosition, Vector(), false,
     false},
    {"AbsoluteVelocity", &B::PlayerAbsoluteVelocity, &B::PlayerAbsoluteVelocity,
     &B::TeammateAbsoluteVelocity, &B::OpponentAbsoluteVelocity, Vector(0.3f, 0.4f), false, false},
    {"RelativeToBodyVelocity", &B::PlayerRelativeToBodyVelocity, &B::PlayerRelativeToBodyVelocity,
     &B::TeammateRelativeToBodyVelocity, &B::OpponentRelativeToBodyVelocity, Vector(0.5f, 0), false,
     false},
    {"RelativeToNeckVelocity", &B::PlayerRelativeToNeckVelocity, &B::PlayerRelativeToNeckVelocity,
     &B::TeammateRelativeToNeckVelocity, &B::OpponentRelativeToNeckVelocity, Vector(0.5f, 0), false,
     false},
};

// These overloads let one generic check serve both tables: a float becomes (value, 0), so
// comparing the vectors compares just the number.
Vector as_vector(float value) { return Vector(value, 0); }
Vector as_vector(Vector value) { return value; }

// Player 2 on the left at (-10, 5), body 30, neck 20 to the right of it (50 globally),
// moving at (0.3, 0.4), position known at 0.8 and velocity at 0.7. Its own player object
// in the model still shows where it stood before, at the origin facing 0.
class QueryTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    // Localising comes first because the writes below go straight to the model's fields and must
    // have the last word on the agent's state. The gap between (-10, 5) and the origin shows which
    // of the two sources a query read.
    Localise(Vector(), 0);
    model().pos = Vector(-10, 5);
    model().body_ang = 30;
    model().neck_rel_ang = 20;
    model().vel = Vector(0.3f, 0.4f);
    model().conf = 0.8f;
    model().vel_conf = 0.7f;
  }

  // Claims a player from the model and gives its position, velocity, body and neck the same
  // confidence and the current cycle. Both angles are global: body 120 with neck 150 means a neck
  // turned 30 from the body. The model must still have such a player to hand out, as the pointer
  // is used right after the check.
  PlayerObject &Take(char side, Unum num, Vector pos, Vector vel, AngleDeg body, AngleDeg neck,
                     float conf = 1) {
    PlayerObject *const p = model().GetNewPlayer(side, num);
    // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and this
    // function returns a reference.
    EXPECT_NE(p, nullptr) << side << num;
    const Time now = player().CurrentTime;
    p->gpos = pos;
    p->gconf = conf;
    p->gtime = now;
    p->gvel = vel;
    p->gvconf = conf;
    p->gvtime = now;
    p->gbang = body;
    p->gbaconf = conf;
    p->gbatime = now;
    p->gnang = neck;
    p->gnaconf = conf;
    p->gnatime = now;
    return *p;
  }

  // Runs f over every per-player query, each answer as a vector.
  template <typename F>
  void ForEachQuery(F f) {
    for (const auto &q : kFloatQueries) f(q);
    for (const auto &q : kVectorQueries) f(q);
  }

  ErrorCapture errors_;
};

TEST_F(QueryTest, TheAgentItselfAnswersFromItsSelfState) {
  BaseBehaviour &b = behaviour();
  ForEachQuery([&](const auto &q) {
    errors_.clear();
    expect_near(as_vector((b.*q.by_number)('l', 2)), as_vector(q.self), 1e-4f,
                std::string(q.name) + " by side and number");
    // The forms that ask the model would answer from the player object at the origin, so they
    // cannot be held to the self column.
    if (!q.to_model) {
      expect_near(as_vector((b.*q.teammate)(2)), as_vector(q.self), 1e-4f,
                  std::string(q.name) + " as a teammate");
    }
    EXPECT_THAT(errors_.reports(), IsEmpty()) << q.name;
  });
  EXPECT_NEAR(b.PlayerDistanceTo('l', 2, Vector(-7, 9)), 5, 1e-4f) << "from its own position";

  // The same number on the other side is somebody else, whom the model does not hold.
  EXPECT_EQ(b.PlayerPositionValid('r', 2), 0);
}

// Tries three ways of naming nobody: a null object, a side and number the model does not hold, and
// the same number through the opponent form. Reports are cleared before each, so an exact match
// means one report per call, neither doubled nor left over from the call before.
TEST_F(QueryTest, NullOrUnknownPlayersAnswerZeroAndReportButForConfidences) {
  BaseBehaviour &b = behaviour();
  const Reports missing = {"Call to method of non existing player"};
  ForEachQuery([&](const auto &q) {
    const Reports expected = q.validity ? Reports() : missing;
    const std::string name = q.name;

    errors_.clear();
    expect_near(as_vector((b.*q.by_object)(nullptr)), Vector(), 0, name + " of null");
    EXPECT_EQ(errors_.reports(), expected) << name << " of null";

    errors_.clear();
    expect_near(as_vector((b.*q.by_number)('r', 9)), Vector(), 0, name + " of r 9");
    EXPECT_EQ(errors_.reports(), expected) << name << " of r 9";

    if (!q.to_model) {
      errors_.clear();
      expect_near(as_vector((b.*q.opponent)(9)), Vector(), 0, name + " of opponent 9");
      EXPECT_EQ(errors_.reports(), expected) << name << " of opponent 9";
    }
  });

  errors_.clear();
  EXPECT_EQ(b.PlayerDistanceTo(nullptr, Vector(1, 1)), 0);
  EXPECT_EQ(errors_.reports(), missing);
}

// The object form is the reference: the number, teammate and opponent forms must give exactly its
// answer, with no tolerance, for the player of their side.
TEST_F(QueryTest, TeammateAndOpponentFormsAskTheirSidesPlayer) {
  // Teammate 5 at (0, 5) moving (0, 0.6), body 120, neck 150; opponent 5 elsewhere.
  Take('l', 5, Vector(0, 5), Vector(0, 0.6f), 120, 150);
  // Same number on the other side, with a confidence of 0.9 against 1 so that the validity queries
  // tell the two players apart as well.
  Take('r', 5, Vector(-10, -7), Vector(0.8f, 0), -90, -45, 0.9f);
  BaseBehaviour &b = behaviour();
  const PlayerObject *const mate = b.GetTeammate(5);
  const PlayerObject *const opponent = b.GetOpponent(5);
  ASSERT_NE(mate, nullptr);
  ASSERT_NE(opponent, nullptr);

  ForEachQuery([&](const auto &q) {
    const std::string name = q.name;
    const Vector mine = as_vector((b.*q.by_object)(mate));
    const Vector theirs = as_vector((b.*q.by_object)(opponent));
    expect_near(as_vector((b.*q.by_number)('l', 5)), mine, 0, name + " l 5");
    expect_near(as_vector((b.*q.teammate)(5)), mine, 0, name + " teammate 5");
    expect_near(as_vector((b.*q.by_number)('r', 5)), theirs, 0, name + " r 5");
    expect_near(as_vector((b.*q.opponent)(5)), theirs, 0, name + " opponent 5");
    // If both players gave the same answer, a form that asked the wrong side would pass unnoticed.
    EXPECT_NE(mine, theirs) << name << ": the two players differ in every answer";
  });

  // A few of teammate 5's answers by hand, from the agent at (-10, 5), body 30, neck 50.
  struct Case {
    const char *what;
    float actual;
    float expected;
  };
  // The teammate lies 10 away at global angle 0, so it is at 0 - 30 = -30 from the body and 0 - 50
  // = -50 from the neck. Its velocity points at 90, which gives 90 - 30 = 60; its body gives 120 -
  // 50 = 70 and its neck 150 - 30 = 120.
  const Case cases[] = {
      {"distance", b.TeammateDistance(5), 10},
      {"angle from the body", b.TeammateAngleFromBody(5), -30},
      {"angle from the neck", b.TeammateAngleFromNeck(5), -50},
      {"heading from the body", b.TeammateRelativeToBodyHeading(5), 60},
      {"body from the neck", b.TeammateRelativeToNeckBodyAngle(5), 70},
      {"neck from the body", b.TeammateRelativeToBodyNeckAngle(5), 120},
      {"its neck from its body", b.TeammateRelativeNeckAngle(5), 30},
      {"distance to a point", b.TeammateDistanceTo(5, Vector(3, 9)), 5},
  };
  for (const Case &c : cases) EXPECT_NEAR(c.actual, c.expected, 1e-4f) << c.what;
  // Going into the body's frame rotates by -30: the offset (10, 0) becomes (10 cos 30, -10 sin
  // 30), and the velocity (0, 0.6) becomes (0.6 sin 30, 0.6 cos 30).
  expect_near(b.TeammateRelativeToBodyPosition(5), Vector(8.660254f, -5), "position from body");
  expect_near(b.TeammateRelativeToBodyVelocity(5), Vector(0.3f, 0.519615f), "velocity from body");
}

// A confidence of 0.3 makes the player invalid but leaves its position in place, so (0, 5) to (3,
// 9) still measures 5. The report accompanies a real answer here, unlike the null case, which
// yields 0.
TEST_F(QueryTest, DistanceToAnInvalidPlayerIsReportedAndMeasuredAllTheSame) {
  PlayerObject &mate = Take('l', 5, Vector(0, 5), Vector(), 0, 0, 0.3f);
  errors_.clear();
  EXPECT_NEAR(behaviour().PlayerDistanceTo(&mate, Vector(3, 9)), 5, 1e-4f);
  EXPECT_THAT(errors_.reports(), ElementsAre("can't get distance from invalid player"));
}

TEST_F(QueryTest, BallMovesAboveTheThresholdWhenItsVelocityIsKnown) {
  CP_ball_moving_threshold = 0.2f;
  struct Case {
    const char *what;
    Vector vel;
    float conf;
    Bool moving;
  };
  // Speed is compared as a length and strictly: (0.1, 0.2) has length 0.224 and counts though
  // neither component exceeds 0.2, while exactly 0.2 does not. In the last row the speed is ample,
  // but a confidence of 0.3 is too low for the velocity to count as known.
  const Case cases[] = {
      {"faster than the threshold", Vector(0, -0.3f), 1, TRUE},
      {"at the threshold", Vector(0.2f, 0), 1, FALSE},
      {"above it on a diagonal", Vector(0.1f, 0.2f), 1, TRUE},
      {"fast, velocity not known", Vector(2, 0), 0.3f, FALSE},
  };
  for (const Case &c : cases) {
    model().Ball->gvel = c.vel;
    model().Ball->gvconf = c.conf;
    model().Ball->gvtime = player().CurrentTime;
    errors_.clear();
    EXPECT_EQ(behaviour().BallMoving(), c.moving) << c.what;
    EXPECT_THAT(errors_.reports(), IsEmpty()) << c.what;
  }
}

// The agent stands at (-10, 5), so the points are 1, 1.1 and 0.5 away. A second argument replaces
// the parameter in both directions: 1.2 lets 1.1 in, and 0.4 keeps 0.5 out although the parameter
// would accept it.
TEST_F(QueryTest, AtPosWithinTheBufferBorderIncluded) {
  CP_at_point_buffer = 1;
  BaseBehaviour &b = behaviour();
  EXPECT_TRUE(b.AtPos(Vector(-10, 6)));
  EXPECT_FALSE(b.AtPos(Vector(-10, 6.1f)));
  EXPECT_TRUE(b.AtPos(Vector(-10, 6.1f), 1.2f));
  EXPECT_FALSE(b.AtPos(Vector(-10, 5.5f), 0.4f));
  CP_at_point_buffer = 0.5f;
  EXPECT_FALSE(b.AtPos(Vector(-10, 6)));
}

TEST_F(QueryTest, ConversionsTurnAboutTheAgentByBodyOrNeck) {
  BaseBehaviour &b = behaviour();
  // Two metres straight ahead of the body (30), 20 degrees right of the neck (50).
  const Vector ahead(-10 + 1.7320508f, 6);
  // Seen from the neck the point lies at 30 - 50 = -20 degrees, hence (2 cos 20, -2 sin 20). The
  // way back turns first and adds the agent's position last, so one metre at 140 degrees ends at
  // (-10 + cos 140, 5 + sin 140).
  expect_near(b.Global2RelativeToMyBody(ahead), Vector(2, 0), "global to body");
  expect_near(b.Global2RelativeToMyNeck(ahead), Vector(1.8793852f, -0.6840403f), "global to neck");
  expect_near(b.RelativeToMyBody2Global(Vector(2, 0)), ahead, "body to global");
  // One metre left of the neck: global direction 140.
  expect_near(b.RelativeToMyNeck2Global(Vector(0, 1)), Vector(-10.766044f, 5.6427876f),
              "neck to global");
}

}  // namespace
