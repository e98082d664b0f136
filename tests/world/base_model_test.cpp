// One world model as a whole: how it is created, how the agent finds itself from a sight's
// line and marker, and how its own state is carried forward by the body sensor.
#include "world/base_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "config/client_params.h"
#include "config/hetro_player.h"
#include "config/server_params.h"
#include "support/error_capture.h"
#include "support/fatal_output.h"
#include "support/model_fixture.h"

namespace {

using ::testing::Contains;
using ::testing::IsEmpty;

// A model test with a two-entry player-type table, so a test can give the agent a type of
// its own.
class BaseModelTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    CreateHetroPlayers(2);
    types_ = HP;
  }

  // The handshake put the player on side `side`: the landmarks turn with it.
  void OnSide(char side) {
    player().Join(side == 'r' ? "(init r 2 play_on)" : "(init l 2 play_on)");
  }

  // What the sight parser records for a marker and a line of the current sight.
  void SeeMarker(MarkerType m, float d, AngleDeg ang) {
    BasePlayer &p = player();
    p.Marker[m].set_polar_from_neck(d, ang, p.CurrentTime);
    p.SeenMarker[p.num_seen_markers++] = m;
    if (p.ClosestMarker == No_Marker || d < p.ClosestMarkerDist) {
      p.ClosestMarker = m;
      p.ClosestMarkerDist = d;
    }
  }
  void SeeLine(SideLine l, AngleDeg ang) {
    player().Fieldline[l].set_angle_from_neck(ang, player().CurrentTime);
    player().SeenLine = l;
  }

  // The body action sent in an earlier step.
  void Sent(CMDType type, float power, float angle, Time time, Bool new_action = TRUE) {
    Command &action = *player().LastAction;
    action.action_type = type;
    action.action_power = power;
    action.action_angle = angle;
    action.action_time = time;
    player().NewAction = new_action;
  }

  BaseModel &AddModel() {
    auto *added = new BaseModel;  // the player owns it from here
    added->InitializeModel(&player());
    return *added;
  }

  HetroPlayer *types_ = nullptr;
};

// --- Creation ---

TEST_F(BaseModelTest, CreationTakesTheParametersAndStacksTheFreeObjectsFromTheEnd) {
  CP_max_conf = 0.95f;
  CP_min_valid_conf = 0.4f;
  CP_conf_decay = 0.97f;
  CP_ball_conf_decay = 0.8f;
  CP_player_conf_decay = 0.85f;
  SP_ball_decay = 0.9f;
  SP_ball_speed_max = 3.0f;
  SP_stamina_max = 3500;
  types_[0].player_decay = 0.45;
  types_[0].player_speed_max = 1.1;
  types_[1].player_decay = 0.5;
  types_[1].player_speed_max = 1.3;
  player().HPType = 1;

  BaseModel &m = AddModel();

  EXPECT_EQ(player().NoModels, 2);
  EXPECT_EQ(player().ModelPtr[1], &m);
  EXPECT_EQ(m.ModelNo, 1);
  EXPECT_EQ(m.PlayerPtr, &player());
  EXPECT_EQ(m.my_pos_time, Time());
  EXPECT_EQ(m.my_vel_time, Time());
  EXPECT_EQ(m.conf, 0);
  EXPECT_EQ(m.vel_conf, 0);
  EXPECT_EQ(m.body_ang, 0);
  EXPECT_EQ(m.neck_rel_ang, 0);
  EXPECT_EQ(m.stamina, 3500);
  EXPECT_EQ(m.effort, 0);
  EXPECT_EQ(m.recovery, 1.0f);

  const BallObject &ball = *m.Ball;
  EXPECT_EQ(ball.type, OBJ_Ball);
  EXPECT_EQ(ball.max_conf, 0.95f);
  EXPECT_EQ(ball.min_valid_conf, 0.4f);
  EXPECT_EQ(ball.conf_decay, 0.8f);
  EXPECT_EQ(ball.motion_decay, 0.9f);
  EXPECT_EQ(ball.max_speed, 3.0f);
  EXPECT_EQ(ball.gconf, 0);

  EXPECT_EQ(m.num_players, 22);
  EXPECT_EQ(m.num_my_players, 1);
  EXPECT_EQ(m.num_their_players, 0);
  EXPECT_EQ(m.num_teamless_players, 0);
  EXPECT_EQ(m.num_free_players, 21);
  EXPECT_EQ(m.num_unknown_players, 0);

  // The agent itself: its own side, number, decay and player type.
  const PlayerObject &self = m.Players[0];
  EXPECT_EQ(m.MyPlayers[0], &self);
  EXPECT_EQ(self.side, 'l');
  EXPECT_EQ(self.unum, 2);
  EXPECT_EQ(self.conf_decay, 0.97f);
  EXPECT_EQ(self.motion_decay, 0.5f);
  EXPECT_EQ(self.max_speed, 1.3f);

  // Everybody else: free, of the default type, handed out from element 1 on.
  for (int i = 1; i < 22; ++i) {
    const PlayerObject &other = m.Players[i];
    EXPECT_EQ(other.type, OBJ_Player) << i;
    EXPECT_EQ(other.side, 'f') << i;
    EXPECT_EQ(other.unum, 0) << i;
    EXPECT_EQ(other.max_conf, 0.95f) << i;
    EXPECT_EQ(other.min_valid_conf, 0.4f) << i;
    EXPECT_EQ(other.conf_decay, 0.85f) << i;
    EXPECT_EQ(other.motion_decay, 0.45f) << i;
    EXPECT_EQ(other.max_speed, 1.1f) << i;
    EXPECT_EQ(other.gconf, 0) << i;
    EXPECT_EQ(m.FreePlayers[21 - i], &other) << i;
  }
  EXPECT_EQ(m.my_offside_line, 0);
  EXPECT_EQ(m.their_offside_line, 0);
  for (float c : m.GlobalHeadConfidence) EXPECT_EQ(c, 0);
}

TEST_F(BaseModelTest, DestroyingTheLastModelTakesItOutOfThePlayersTable) {
  BaseModel *first = player().ModelPtr[0];
  delete &AddModel();
  EXPECT_EQ(player().NoModels, 1);
  EXPECT_EQ(player().ModelPtr[0], first);
  EXPECT_EQ(player().ModelPtr[1], nullptr);
}

TEST_F(BaseModelTest, AnEleventhModelStopsTheProgram) {
  for (int i = 1; i < 10; ++i) AddModel();
  EXPECT_EQ(player().NoModels, 10);
  EXPECT_EXIT(AddModel(), ::testing::ExitedWithCode(1),
              ::testing::StrEq(FatalOutput("Zbyt duzo modeli otoczenia zawodnika !.\n")));
}

// --- Self state ---

TEST_F(BaseModelTest, TheAgentIsLocalisedOnlyStrictlyAboveTheThreshold) {
  struct Case {
    float conf;
    float min_valid;
    float expected;
  };
  const Case cases[] = {
      {0.5f, 0.5f, 0},    {0.5001f, 0.5f, 0.5001f}, {0.3f, 0.3f, 0},
      {0.4f, 0.3f, 0.4f}, {1.0f, 0.5f, 1},          {0, 0.5f, 0},
  };
  for (const Case &c : cases) {
    CP_min_valid_conf = c.min_valid;
    model().conf = c.conf;
    model().vel_conf = c.conf;
    EXPECT_EQ(model().MyConf(), c.expected) << c.conf << " / " << c.min_valid;
    EXPECT_EQ(model().MyVelConf(), c.expected) << c.conf << " / " << c.min_valid;
  }
  // An object at exactly the threshold does count as valid.
  CP_min_valid_conf = 0.5f;
  model().Players[1].gconf = 0.5f;
  EXPECT_EQ(model().Players[1].pos_valid(), 0.5f);
}

TEST_F(BaseModelTest, SelfStateReadsReportWhenNotLocalisedAndReturnTheStoredValues) {
  model().pos = Vector(3, 4);
  model().vel = Vector(0.3f, 0.4f);
  model().conf = model().vel_conf = 0.5f;
  ErrorCapture errors;
  EXPECT_EQ(model().MyPos(), Vector(3, 4));
  EXPECT_EQ(model().MyVel(), Vector(0.3f, 0.4f));
  EXPECT_FLOAT_EQ(model().DistanceTo(Vector(6, 8)), 5);
  model().AngleToFromBody(Vector(6, 8));
  model().BodyPolar2Gpos(1, 0);
  for (const char *report : {"Don't know my pos", "Don't know my vel", "DistanceTo: no conf",
                             "AngleTo: no conf", "Polar2Gpos: no conf"})
    EXPECT_THAT(errors.reports(), Contains(report));
}

TEST_F(BaseModelTest, SelfStateQueriesWorkInTheAgentsFrames) {
  // At (10, -5), body 170, neck 30 to the left: the head points at 200, that is -160.
  Localise(Vector(10, -5), 170, 30);
  const Vector target(13, -1);  // 5 m away at the global direction 53.1301
  ErrorCapture errors;
  EXPECT_FLOAT_EQ(model().MyNeckGlobalAng(), -160);
  EXPECT_NEAR(model().DistanceTo(target), 5, kTol);
  EXPECT_NEAR(model().AngleToGlobal(target), 53.1301f, kTol);
  EXPECT_NEAR(model().AngleToFromBody(target), -116.8699f, kTol);
  EXPECT_NEAR(model().AngleToFromNeck(target), -146.8699f, kTol);
  expect_near(model().BodyPolar2Gpos(5, -116.8699f), target);
  expect_near(model().NeckPolar2Gpos(5, -146.8699f), target);
  EXPECT_THAT(errors.reports(), IsEmpty());
}

TEST_F(BaseModelTest, TheUpdateTimeIsTheEarlierOfPositionAndVelocityTimes) {
  struct Case {
    Time pos;
    Time vel;
    Time expected;
  };
  const Case cases[] = {
      {Time(12, 0), Time(11, 0), Time(11, 0)},
      {Time(11, 0), Time(12, 0), Time(11, 0)},
      {Time(12, 3), Time(12, 1), Time(12, 1)},
      {Time(12, 0), Time(12, 0), Time(12, 0)},
  };
  for (const Case &c : cases) {
    model().SetMyPos(Vector(), c.pos);
    model().SetMyVel(Vector(), c.vel);
    EXPECT_EQ(model().MyUpdateTime(), c.expected) << c.pos.t << "." << c.pos.s;
  }
}

TEST_F(BaseModelTest, SettingPositionOrVelocityGivesFullConfidenceWhateverTheMaximum) {
  CP_max_conf = 0.9f;
  model().SetMyPos(Vector(1, 2), Time(7, 1));
  model().SetMyVel(Vector(0.1f, 0.2f), Time(7, 2));
  EXPECT_EQ(model().conf, 1.0f);
  EXPECT_EQ(model().vel_conf, 1.0f);
  EXPECT_EQ(model().MyPosTime(), Time(7, 1));
  EXPECT_EQ(model().MyVelTime(), Time(7, 2));
}

// --- Ball entry points and the seen flags ---

TEST_F(BaseModelTest, BallSightingsAndReportsReachTheBall) {
  const Time now = player().CurrentTime;
  const BallObject &ball = *model().Ball;

  model().SeeBall(12, now);
  EXPECT_TRUE(ball.seen);
  EXPECT_EQ(ball.ang_from_neck, 12);
  EXPECT_EQ(ball.patime, now);
  EXPECT_EQ(ball.pdtime, Time());

  model().SeeBall(7.5f, -20, 0.25f, 1.5f, now);
  EXPECT_EQ(ball.dist, 7.5f);
  EXPECT_EQ(ball.ang_from_neck, -20);
  EXPECT_EQ(ball.pdtime, now);
  EXPECT_TRUE(ball.seen_moving);
  EXPECT_EQ(ball.distch, 0.25f);
  EXPECT_EQ(ball.dirch, 1.5f);
  EXPECT_EQ(ball.chtime, now);

  model().HearBall(10, -3, 0.8f, 12, Time(9, 0));
  EXPECT_TRUE(ball.heard);
  EXPECT_EQ(ball.hpos, Vector(10, -3));
  EXPECT_EQ(ball.hpconf, 0.8f);
  EXPECT_EQ(ball.hpdist, 12);
  model().HearBall(11, -2, 0.9f, 0.5f, 0.25f, 0.7f, 4, Time(10, 0));
  EXPECT_TRUE(ball.heard_moving);
  EXPECT_EQ(ball.hpos, Vector(11, -2));
  EXPECT_EQ(ball.hvel, Vector(0.5f, 0.25f));
  EXPECT_EQ(ball.hvconf, 0.7f);
  EXPECT_EQ(ball.hvtime, Time(10, 0));
}

TEST_F(BaseModelTest, ClearingTheSeenInfoLeavesTheAgentsOwnObjectAlone) {
  const Time now = player().CurrentTime;
  model().SeeBall(5, 10, 0.1f, 0.2f, now);
  for (int i = 0; i < 22; ++i) {
    model().Players[i].set_polar_from_neck(5, 0, now);
    model().Players[i].set_chinfo(0.1f, 0.2f, now);
    model().Players[i].set_body_and_neck_ang_from_neck(1, 2, now);
  }
  model().SeePlayer('r', 20.0f, 0.0f, now);
  model().ClearModelSeenInfo();

  EXPECT_FALSE(model().Ball->seen);
  EXPECT_FALSE(model().Ball->seen_moving);
  EXPECT_TRUE(model().Players[0].seen);
  EXPECT_TRUE(model().Players[0].seen_body_ang);
  for (int i = 1; i < 22; ++i) {
    const PlayerObject &p = model().Players[i];
    EXPECT_FALSE(p.seen || p.seen_moving || p.seen_body_ang || p.seen_neck_ang) << i;
  }
  EXPECT_EQ(model().num_unknown_players, 0);
}

// --- Localisation ---

struct Fix {
  const char *what;
  char side;
  SideLine line;
  AngleDeg line_ang;
  AngleDeg neck_rel;
  MarkerType marker;
  float dist;
  AngleDeg marker_ang;
  AngleDeg body;  // expected
  Vector pos;     // expected
};

// Worked by hand: the line gives the head's global direction, the neck angle turns it into
// the body's, and the marker's known place minus the seen offset gives the position. On
// the right every landmark is turned by 180 degrees.
const Fix kFixes[] = {
    // Right line (52.5, 0) at 0 from the neck: head at 90. PRC (36, 0) seen 10 m away at
    // 53.13 global: offset (6, 8).
    {"left, right line", 'l', SL_Right, 0, 30, Flag_PRC, 10, -36.869898f, 60, Vector(30, -8)},
    // Top line (0, -34) at -60: head at -120. CT (0, -34) at -150 global: offset
    // (-8.660254, -5).
    {"left, top line", 'l', SL_Top, -60, -40, Flag_CT, 10, -30, -80, Vector(8.660254f, -29)},
    // The right line lies at (-52.5, 0) for a right player: seen at -60, head at 150. Goal_R
    // lies at (-52.5, 0); 20 m at 180 global.
    {"right, right line", 'r', SL_Right, -60, 0, Goal_R, 20, 30, 150, Vector(-32.5f, 0)},
    // The bottom line lies at (0, -34): seen at 45, head at -45. BR40 lies at (-40, -39);
    // 13 m at -112.6199 global: offset (-5, -12).
    {"right, bottom line", 'r', SL_Bottom, 45, 45, Flag_BR40, 13, -67.619865f, -90,
     Vector(-35, -27)},
};

TEST_F(BaseModelTest, ALineAndTheClosestMarkerLocaliseTheAgentOnEitherSide) {
  for (const Fix &c : kFixes) {
    OnSide(c.side);
    AtCycle(player().CurrentTime.t + 1);
    const Time now = player().CurrentTime;
    Sense(0.4f, c.neck_rel);
    model().SetMyNeckRelAng(c.neck_rel);
    // A farther marker, seen where it lies, does not place the agent.
    const Vector to_centre = (player().Marker[Flag_C].gpos - c.pos).rotate(-(c.body + c.neck_rel));
    SeeMarker(Flag_C, to_centre.mod(), to_centre.dir());
    SeeMarker(c.marker, c.dist, c.marker_ang);
    SeeLine(c.line, c.line_ang);

    model().update_after_see();

    EXPECT_NEAR(model().MyBodyAng(), c.body, kTol) << c.what;
    expect_near(model().pos, c.pos, c.what);
    EXPECT_EQ(model().conf, 1.0f) << c.what;
    EXPECT_EQ(model().MyPosTime(), now) << c.what;
    // The sensed speed along the new body direction.
    expect_near(model().vel, Polar2Vector(0.4f, c.body), c.what);
    EXPECT_EQ(model().vel_conf, 1.0f) << c.what;
    EXPECT_EQ(model().MyVelTime(), now) << c.what;
    // The self object follows.
    expect_near(model().Players[0].gpos, c.pos, c.what);
    EXPECT_NEAR(model().Players[0].gbang, c.body, kTol) << c.what;
    // The only model consumed the sightings.
    EXPECT_EQ(player().num_seen_markers, 0) << c.what;
    EXPECT_EQ(player().ClosestMarker, No_Marker) << c.what;
    EXPECT_EQ(player().SeenLine, SL_No_Line) << c.what;
    EXPECT_FALSE(player().Marker[c.marker].seen) << c.what;
    EXPECT_FALSE(player().Marker[Flag_C].seen) << c.what;
  }
}

// The server reports a line by the perpendicular from the agent to it, so from beyond the
// line it comes turned round; the markers seen round the closest one show which way.
TEST_F(BaseModelTest, ALineSeenFromBeyondItStillGivesTheHeading) {
  const struct {
    const char *what;
    char side;
    SideLine line;
    AngleDeg line_ang;  // as the server reports it
    Vector pos;
    AngleDeg body;
  } cases[] = {
      // The bottom line straight ahead of the head is reported at 90 from inside or beyond.
      {"left, beyond the bottom line facing in", 'l', SL_Bottom, 90, Vector(-20, 36), -90},
      {"left, inside facing the bottom line", 'l', SL_Bottom, 90, Vector(-20, 30), 90},
      // For a right player (l t) is the line at y = 34 of its frame.
      {"right, beyond its bottom line facing in", 'r', SL_Top, 90, Vector(-20, 36), -90},
      // The perpendicular to the right line points back at 180; the head at 150 is 30 off
      // it, so the line is reported at 30 - 90.
      {"left, beyond the right line aslant", 'l', SL_Right, -60, Vector(55, -12), 150},
  };
  for (const auto &c : cases) {
    OnSide(c.side);
    AtCycle(player().CurrentTime.t + 1);
    Sense(0, 0);
    model().SetMyNeckRelAng(0);
    for (const MarkerType m : {Flag_C, Flag_CB, Flag_PLB}) {
      const Vector seen = (player().Marker[m].gpos - c.pos).rotate(-c.body);
      SeeMarker(m, seen.mod(), seen.dir());
    }
    SeeLine(c.line, c.line_ang);

    model().update_after_see();

    EXPECT_NEAR(GetNormalizeAngleDeg(model().MyBodyAng() - c.body), 0, 1e-3) << c.what;
    expect_near(model().pos, c.pos, 1e-3f, c.what);
  }
}

TEST_F(BaseModelTest, AMarkerWithoutALineOrALineWithoutAMarkerChangesNothing) {
  struct Case {
    const char *what;
    bool marker;
    bool line;
  };
  const Case cases[] = {{"marker only", true, false}, {"line only", false, true}};
  for (const Case &c : cases) {
    Localise(Vector(-10, 5), 20, 10);
    model().conf = 0.8f;
    model().SetMyVel(Vector(0.1f, 0.2f), Time(9, 0));
    AtCycle(player().CurrentTime.t + 1);
    Sense(0.5f, 30);
    if (c.marker) SeeMarker(Flag_PRC, 10, -36.869898f);
    if (c.line) SeeLine(SL_Right, 0);

    model().update_after_see();

    EXPECT_EQ(model().pos, Vector(-10, 5)) << c.what;
    EXPECT_EQ(model().body_ang, 20) << c.what;
    EXPECT_EQ(model().neck_rel_ang, 10) << c.what;
    EXPECT_EQ(model().conf, 0.8f) << c.what;
    EXPECT_EQ(model().vel, Vector(0.1f, 0.2f)) << c.what;
    EXPECT_EQ(model().MyVelTime(), Time(9, 0)) << c.what;
    EXPECT_FALSE(player().Marker[Flag_PRC].seen) << c.what;
    EXPECT_EQ(player().num_seen_markers, 0) << c.what;
    EXPECT_EQ(player().ClosestMarker, No_Marker) << c.what;
    EXPECT_EQ(player().SeenLine, SL_No_Line) << c.what;
  }
}

TEST_F(BaseModelTest, ModelsShareTheSightingsTheFirstSanitisesTheTimesAndTheLastConsumes) {
  BaseModel &second = AddModel();
  BaseModel &third = AddModel();
  // The clock started again at 50.2; a sighting stamped 50.4 belongs to cycle 52.
  player().LastStartClockTime = Time(50, 2);
  AtCycle(52);
  Sense(0.4f, 30);
  const Fix &fix = kFixes[0];
  for (BaseModel *m : {&model(), &second, &third}) m->SetMyNeckRelAng(fix.neck_rel);
  SeeMarker(fix.marker, fix.dist, fix.marker_ang);
  SeeLine(fix.line, fix.line_ang);
  StationaryObject &marker = player().Marker[fix.marker];
  StationaryObject &line = player().Fieldline[fix.line];
  marker.seen_time = marker.patime = marker.pdtime = line.seen_time = line.patime = Time(50, 4);

  // A middle model neither sanitises nor consumes.
  second.update_after_see();
  EXPECT_EQ(marker.seen_time, Time(50, 4));
  EXPECT_EQ(line.patime, Time(50, 4));
  EXPECT_EQ(player().num_seen_markers, 1);

  model().update_after_see();
  EXPECT_EQ(marker.seen_time, Time(52, 0));
  EXPECT_EQ(marker.pdtime, Time(52, 0));
  EXPECT_EQ(line.seen_time, Time(52, 0));
  EXPECT_EQ(line.patime, Time(52, 0));
  EXPECT_TRUE(marker.seen);
  EXPECT_EQ(player().num_seen_markers, 1);
  EXPECT_EQ(player().ClosestMarker, fix.marker);
  EXPECT_EQ(player().SeenLine, fix.line);

  third.update_after_see();
  EXPECT_FALSE(marker.seen);
  EXPECT_EQ(marker.seen_time, Time(-3, 0));
  EXPECT_EQ(player().num_seen_markers, 0);
  EXPECT_EQ(player().ClosestMarker, No_Marker);
  EXPECT_EQ(player().SeenLine, SL_No_Line);

  for (BaseModel *m : {&model(), &second, &third}) {
    expect_near(m->pos, fix.pos, "model " + std::to_string(m->ModelNo));
    EXPECT_NEAR(m->body_ang, fix.body, kTol) << m->ModelNo;
  }
}

TEST_F(BaseModelTest, ASightThatMovesALocalisedAgentRecordsTheCorrection) {
  struct Case {
    const char *what;
    float conf_before;
    bool line;
    Vector correction;  // expected
    bool recorded;
  };
  const Case cases[] = {
      {"localised, moved", 1.0f, true, Vector(1, -0.5f), true},
      {"localised, no line", 0.8f, false, Vector(0, 0), true},
      {"not localised", 0, true, Vector(7, 7), false},
      {"at the threshold", 0.5f, true, Vector(7, 7), false},
  };
  const Fix &fix = kFixes[0];
  for (const Case &c : cases) {
    Localise(Vector(29, -7.5f), 60, fix.neck_rel);
    model().conf = c.conf_before;
    model().sight_position_correction = Vector(7, 7);
    model().sight_position_correction_time = Time(3, 0);
    AtCycle(player().CurrentTime.t + 1);
    Sense();
    SeeMarker(fix.marker, fix.dist, fix.marker_ang);
    if (c.line) SeeLine(fix.line, fix.line_ang);

    model().update_after_see();

    expect_near(model().sight_position_correction, c.correction, c.what);
    EXPECT_EQ(model().sight_position_correction_time,
              c.recorded ? player().CurrentTime : Time(3, 0))
        << c.what;
  }
}

// --- After a body sense ---

TEST_F(BaseModelTest, ADashChargesStaminaOnlyForTheRecoveryTest) {
  // The threshold is 0.3 * 4000 = 1200; the recovery drops by 0.002 down to 0.5.
  struct Case {
    const char *what;
    CMDType type;
    float power;
    float stamina;
    float recovery;
    bool at_last_time;
    Bool new_action;
    float expected_recovery;
  };
  const Case cases[] = {
      {"forward 50 reaches the threshold", CMD_dash, 50, 1250, 1, true, TRUE, 0.998f},
      {"forward 50 stays above", CMD_dash, 50, 1251, 1, true, TRUE, 1},
      {"backward 50 charges 50", CMD_dash, -50, 1250, 1, true, TRUE, 0.998f},
      {"backward 50 stays above", CMD_dash, -50, 1251, 1, true, TRUE, 1},
      {"power 0 at the threshold", CMD_dash, 0, 1200, 1, true, TRUE, 0.998f},
      {"a turn charges nothing", CMD_turn, 50, 1201, 1, true, TRUE, 1},
      {"an old action", CMD_dash, 50, 1250, 1, true, FALSE, 1},
      {"an action of another step", CMD_dash, 50, 1250, 1, false, TRUE, 1},
      {"recovery at its minimum", CMD_dash, 50, 1250, 0.5f, true, TRUE, 0.5f},
      {"recovery just above it", CMD_dash, 50, 1250, 0.5005f, true, TRUE, 0.4985f},
      {"stamina runs out", CMD_dash, 100, 60, 1, true, TRUE, 0.998f},
  };
  for (const Case &c : cases) {
    AtCycle(player().CurrentTime.t + 1);
    model().stamina = c.stamina;
    model().recovery = c.recovery;
    Sent(c.type, c.power, 0, c.at_last_time ? player().LastTime : player().CurrentTime,
         c.new_action);
    Sense(0, 0, 3000, 0.9f);

    model().update_after_sense();

    EXPECT_NEAR(model().MyRecovery(), c.expected_recovery, 1e-6f) << c.what;
    // The rest comes from the sensor.
    EXPECT_EQ(model().MyStamina(), 3000) << c.what;
    EXPECT_EQ(model().MyEffort(), 0.9f) << c.what;
  }
}

TEST_F(BaseModelTest, ALocalisedAgentCarriesItsPositionAndTakesTheSensedSpeed) {
  struct Case {
    const char *what;
    CMDType type;
    float power;
    float angle;
    int action_offset;  // steps before the localisation's step
    Bool new_action;
    AngleDeg body;
    Vector vel;
    float vel_conf;
    float speed;  // sensed
    AngleDeg expected_body;
    Vector expected_pos;
    Vector expected_vel;
  };
  const Case cases[] = {
      // acc = effort 0.8 (sensed now) * 100 * 0.006 = 0.48 along 90: (0.3, 0.48), then the
      // sensed 0.5 along it: * 0.5 / 0.566039.
      {"dash", CMD_dash, 100, 0, 0, TRUE, 90, Vector(0.3f, 0), 1, 0.5f, 90, Vector(0.3f, 0.48f),
       Vector(0.264999f, 0.423999f)},
      // 60 / (0.5 * 5 + 1) = 17.142857.
      {"turn at speed 0.5", CMD_turn, 0, 60, 0, TRUE, 10, Vector(0.3f, 0.4f), 1, 0.25f, 27.142857f,
       Vector(0.3f, 0.4f), Vector(0.15f, 0.2f)},
      // Standing still the turn is whole; no direction to keep, so the body's is taken.
      {"turn standing", CMD_turn, 0, -120, 0, TRUE, -100, Vector(0, 0), 1, 0.2f, 140, Vector(0, 0),
       Vector(-0.153209f, 0.128558f)},
      {"dash of another step", CMD_dash, 100, 0, 1, TRUE, 90, Vector(0.3f, 0), 1, 0.2f, 90,
       Vector(0.3f, 0), Vector(0.2f, 0)},
      {"old dash", CMD_dash, 100, 0, 0, FALSE, 90, Vector(0.3f, 0), 1, 0.2f, 90, Vector(0.3f, 0),
       Vector(0.2f, 0)},
      // An unknown velocity moves nothing; the sensed speed is then along the body.
      {"velocity unknown", CMD_none, 0, 0, 0, TRUE, 90, Vector(0.3f, 0), 0.5f, 0.4f, 90,
       Vector(0, 0), Vector(0, 0.4f)},
  };
  for (const Case &c : cases) {
    const int t = player().CurrentTime.t + 1;
    AtCycle(t);
    Localise(Vector(0, 0), c.body, 0);
    model().SetMyVel(c.vel, Time(t, 0));
    model().vel_conf = c.vel_conf;
    Sent(c.type, c.power, c.angle, Time(t - c.action_offset, 0), c.new_action);
    AtCycle(t + 1);
    Sense(c.speed, 15, 4000, 0.8f);

    model().update_after_sense();

    EXPECT_NEAR(model().MyBodyAng(), c.expected_body, kTol) << c.what;
    expect_near(model().pos, c.expected_pos, c.what);
    expect_near(model().vel, c.expected_vel, c.what);
    EXPECT_NEAR(model().conf, 0.98f, 1e-6f) << c.what;
    EXPECT_EQ(model().vel_conf, 1.0f) << c.what;
    EXPECT_EQ(model().MyPosTime(), Time(t + 1, 0)) << c.what;
    EXPECT_EQ(model().MyVelTime(), Time(t + 1, 0)) << c.what;
    EXPECT_EQ(model().MyNeckRelAng(), 15) << c.what;
    expect_near(model().Players[0].gpos, c.expected_pos, c.what);
  }
  // The decay and the velocity's confidence are the options'.
  CP_conf_decay = 0.9f;
  CP_max_conf = 0.95f;
  AtCycle(player().CurrentTime.t + 1);
  Sense();
  model().update_after_sense();
  EXPECT_NEAR(model().conf, 0.98f * 0.9f, 1e-6f);
  EXPECT_EQ(model().vel_conf, 0.95f);
}

TEST_F(BaseModelTest, APositionStaysValidFor34SensesWithoutASight) {
  Localise(Vector(0, 0), 0, 0);  // at cycle 10
  for (int t = 11; t <= 44; ++t) {
    AtCycle(t);
    Sense(0.1f);
    model().update_after_sense();
    ASSERT_NE(model().MyConf(), 0) << t;
  }
  EXPECT_NEAR(model().conf, 0.50315f, 1e-4f);  // 0.98^34
  EXPECT_EQ(model().MyPosTime(), Time(44, 0));
  // The sensed 0.1 along the body from the first sense on: 33 steps of it.
  EXPECT_NEAR(model().pos.x, 3.3f, kTol);

  AtCycle(45);
  Sense(0.1f);
  model().update_after_sense();
  EXPECT_NEAR(model().conf, 0.49309f, 1e-4f);  // 0.98^35
  EXPECT_EQ(model().MyConf(), 0);
  EXPECT_EQ(model().vel_conf, 0);
  EXPECT_EQ(model().MyPosTime(), Time(45, 0));
  EXPECT_NEAR(model().pos.x, 3.4f, kTol);
  EXPECT_EQ(model().Players[0].gconf, model().conf);

  // Lost: the position stands still, only the neck follows the sensor.
  AtCycle(46);
  Sense(0.1f, -40, 3900, 0.95f);
  model().update_after_sense();
  EXPECT_EQ(model().MyPosTime(), Time(45, 0));
  EXPECT_NEAR(model().pos.x, 3.4f, kTol);
  EXPECT_EQ(model().MyNeckRelAng(), -40);
  EXPECT_EQ(model().MyStamina(), 3900);
  EXPECT_EQ(model().MyEffort(), 0.95f);
}

TEST_F(BaseModelTest, AnUnlocalisedAgentDropsItsVelocityConfidence) {
  model().SetMyVel(Vector(0.2f, 0), Time(10, 0));
  AtCycle(11);
  Sense(0.3f, 25);
  model().update_after_sense();
  EXPECT_EQ(model().vel_conf, 0);
  EXPECT_EQ(model().vel, Vector(0.2f, 0));
  EXPECT_EQ(model().pos, Vector(0, 0));
  EXPECT_EQ(model().MyNeckRelAng(), 25);
  EXPECT_EQ(model().MyVelTime(), Time(10, 0));
}

// --- Motion model ---

TEST_F(BaseModelTest, ADashsAccelerationAndTheResultingSpeedAreClamped) {
  struct Case {
    const char *what;
    float effort;
    float power;
    AngleDeg body;
    Vector old_vel;
    double rate;
    float accel_max;
    double speed_max;
    Vector expected;
  };
  const Case cases[] = {
      {"plain", 1, 100, 0, Vector(), 0.006, 1, 1.2, Vector(0.6f, 0)},
      {"effort and direction", 0.5f, 50, 90, Vector(), 0.006, 1, 1.2, Vector(0, 0.15f)},
      {"acceleration limit", 1, 100, 0, Vector(), 0.02, 1, 1.2, Vector(1, 0)},
      {"backward limit", 1, -100, 0, Vector(), 0.02, 1, 1.2, Vector(-1, 0)},
      // Backwards the push is back_dash_rate's share.
      {"backward", 1, -100, 0, Vector(), 0.006, 1, 1.2, Vector(-0.42f, 0)},
      {"lower acceleration limit", 1, 100, 0, Vector(), 0.006, 0.5f, 1.2, Vector(0.5f, 0)},
      {"speed limit", 1, 100, 0, Vector(1, 0), 0.006, 1, 1.2, Vector(1.2f, 0)},
      {"under the speed limit", 1, 100, 0, Vector(0, 1), 0.006, 1, 1.2, Vector(0.6f, 1)},
      {"speed limit keeps the direction", 1, 100, 0, Vector(0, 1), 0.006, 1, 1.0,
       Vector(0.514496f, 0.857493f)},
      {"against the motion", 1, 100, 180, Vector(0.5f, 0), 0.006, 1, 1.2, Vector(-0.1f, 0)},
  };
  // The agent's own type counts, not the default one.
  player().HPType = 1;
  types_[0].dash_power_rate = 0.1;
  types_[0].player_speed_max = 5;
  for (const Case &c : cases) {
    model().effort = c.effort;
    model().body_ang = c.body;
    types_[1].dash_power_rate = c.rate;
    types_[1].player_speed_max = c.speed_max;
    SP_player_accel_max = c.accel_max;
    expect_near(model().NewVelFromDash(c.old_vel, c.power), c.expected, c.what);
  }
}

}  // namespace
