// The object family's shared rules: validity, the sighting record, the fixed landmarks the
// agent localises from, and how a moving object's estimate is placed, carried forward,
// forgotten and told about by teammates.
#include "world/object.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "config/client_params.h"
#include "support/error_capture.h"
#include "support/model_fixture.h"
#include "world/ball_object.h"
#include "world/mobile_object.h"
#include "world/player_object.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A player of the default kind: confidences 1 / 0.5, decay 0.9, motion decay 0.4.
PlayerObject make_player() {
  PlayerObject p;
  // The fifth argument is the speed limit, 1.2. The new player starts with no confidence in its
  // position or velocity, so each test has to set gconf, gvconf and the matching times before an
  // estimate counts.
  p.Initialize(1.0f, 0.5f, 0.9f, 0.4f, 1.2f);
  return p;
}

// Every field of a moving object set to something a reset or a forget must visibly undo.
void fill(MobileObject &o) {
  // Time 7 and the nonzero values differ from everything a reset writes, Time(), Time(-3, 0),
  // FALSE and 0, so a field that was skipped stands out. The estimate confidences are 0.9 and 0.8,
  // which also tells them apart.
  o.gpos = Vector(1, 2);
  o.gtime = Time(7, 0);
  o.gconf = 0.9f;
  o.seen = o.seen_moving = o.heard = o.heard_moving = TRUE;
  o.seen_time = o.pdtime = o.patime = o.chtime = Time(7, 0);
  o.dist = 3;
  o.ang_from_neck = 4;
  o.distch = 5;
  o.dirch = 6;
  o.gvel = Vector(0.5f, 0.25f);
  o.gvtime = o.hptime = o.hvtime = Time(7, 0);
  o.gvconf = o.hpconf = o.hvconf = 0.8f;
  o.hpos = Vector(8, 9);
  o.hvel = Vector(0.1f, 0.2f);
  o.hpdist = o.hvdist = 10;
}

// The shared estimate step, which the player's own angle estimate hides by name.
void estimate(MobileObject &o, const BaseModel &model, Time time, Bool correct_decay) {
  // The call goes through a MobileObject reference, so name lookup finds the three-argument form.
  // On a PlayerObject the same name finds only the player's own one-argument form.
  o.update_estimate(model, time, correct_decay);
}

// Adds a standard off-centre pose to the model fixture. The head's global direction is the body
// angle plus the neck angle, so here it is 30 + 20 = 50.
class ObjectTest : public ModelTest {
 protected:
  // The agent at (10, 5), body at 30, head turned 20 more.
  void LocaliseOffCentre() { Localise(Vector(10, 5), 30, 20); }
};

// A valid read returns the confidence itself and an invalid one returns 0, so the result serves
// both as a flag and as a weight. With a threshold of 0.3, a confidence of 0.3 gives 0.3; with
// 0.5, a confidence of 0.4999 gives 0.
TEST_F(ObjectTest, ValidityAcceptsTheThresholdItselfUnlikeTheAgentsOwn) {
  const struct {
    float conf, min_valid, expected;
  } cases[] = {
      {0.5f, 0.5f, 0.5f}, {0.4999f, 0.5f, 0}, {1, 0.5f, 1}, {0, 0.5f, 0}, {0.3f, 0.3f, 0.3f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.conf);
    PlayerObject p = make_player();
    p.min_valid_conf = c.min_valid;
    p.gconf = p.gvconf = c.conf;
    EXPECT_EQ(p.pos_valid(), c.expected);
    EXPECT_EQ(p.vel_valid(), c.expected);
  }
  // The agent's own estimate at exactly the threshold does not count.
  model().conf = CP_min_valid_conf;
  EXPECT_EQ(model().MyConf(), 0);
}

TEST_F(ObjectTest, SightingRecordLivesForOneSightAndResetKeepsTheEstimate) {
  StationaryObject o;
  o.Initialize(Flag_C, Vector(0, 0), 1, 0.5f, FALSE);
  o.set_polar_from_neck(12.5f, -20, Time(10, 0));
  // The angle arrives one cycle after the full sighting, so only patime and seen_time move to 11
  // while pdtime stays at 10. Later code can tell from the two times that the distance is older
  // than the angle.
  o.set_angle_from_neck(15, Time(11, 0));
  o.set_chinfo(-0.3f, 1.5f, Time(11, 0));
  EXPECT_EQ(o.seen, TRUE);
  EXPECT_EQ(o.seen_moving, TRUE);
  EXPECT_EQ(o.dist, 12.5f);  // an angle alone leaves the distance as it was
  EXPECT_EQ(o.ang_from_neck, 15);
  EXPECT_EQ(o.pdtime, Time(10, 0));
  EXPECT_EQ(o.patime, Time(11, 0));
  EXPECT_EQ(o.seen_time, Time(11, 0));
  EXPECT_EQ(o.distch, -0.3f);
  EXPECT_EQ(o.dirch, 1.5f);
  EXPECT_EQ(o.chtime, Time(11, 0));

  o.clear_seen();  // a fixed object keeps its change information
  EXPECT_EQ(o.seen, FALSE);
  EXPECT_EQ(o.seen_moving, TRUE);
  o.seen = TRUE;
  // The full update ends the sighting and also drops seen_moving, which clear_seen left set on
  // this fixed object.
  o.update();
  EXPECT_EQ(o.seen, FALSE);
  EXPECT_EQ(o.seen_moving, FALSE);

  o.reset();
  EXPECT_EQ(o.seen_time, Time(-3, 0));
  EXPECT_EQ(o.patime, Time());
  EXPECT_EQ(o.pdtime, Time());
  EXPECT_EQ(o.chtime, Time());
  // A landmark's position and confidence must survive a reset, because the agent localises from
  // them and nothing would measure them again.
  EXPECT_EQ(o.gpos, Vector(0, 0));
  EXPECT_EQ(o.gconf, 1);
}

TEST_F(ObjectTest, MobileInitializeResetForgetAndClearSeen) {
  BallObject o;  // the shared initialisation takes the kind as given
  // The call is qualified because the ball's own Initialize takes no kind and would hide this one.
  // Passing OBJ_Player for a ball shows that the argument is stored unchanged.
  o.MobileObject::Initialize(OBJ_Player, 0.8f, 0.3f, 0.85f, 0.4f, 1.1f);
  EXPECT_EQ(o.type, OBJ_Player);
  EXPECT_EQ(o.max_conf, 0.8f);
  EXPECT_EQ(o.min_valid_conf, 0.3f);
  EXPECT_EQ(o.conf_decay, 0.85f);
  EXPECT_EQ(o.motion_decay, 0.4f);
  EXPECT_EQ(o.max_speed, 1.1f);
  EXPECT_EQ(o.seen_time, Time(-3, 0));  // initialising resets

  fill(o);
  // Forgetting works through the confidences alone: gconf and gvconf drop to 0 while the position,
  // its time, the sighting flags and what was heard stay. Readers must therefore check validity
  // before using gpos.
  o.forget();
  EXPECT_EQ(o.gconf, 0);
  EXPECT_EQ(o.gvconf, 0);
  EXPECT_EQ(o.hpconf, 0.8f);
  EXPECT_EQ(o.seen, TRUE);
  EXPECT_EQ(o.gpos, Vector(1, 2));
  EXPECT_EQ(o.gtime, Time(7, 0));

  fill(o);
  // On a moving object clear_seen drops seen_moving as well, unlike on the fixed object in the
  // test above. Heard reports and estimates are left alone.
  o.clear_seen();
  EXPECT_EQ(o.seen, FALSE);
  EXPECT_EQ(o.seen_moving, FALSE);
  EXPECT_EQ(o.heard, TRUE);
  EXPECT_EQ(o.gconf, 0.9f);

  fill(o);
  // A reset of a moving object removes its confidences too, where a landmark keeps its own: this
  // object has to be seen again before it counts.
  o.reset();
  EXPECT_EQ(o.seen, FALSE);
  EXPECT_EQ(o.seen_moving, FALSE);
  EXPECT_EQ(o.heard, FALSE);
  EXPECT_EQ(o.heard_moving, FALSE);
  EXPECT_EQ(o.seen_time, Time(-3, 0));
  EXPECT_EQ(o.patime, Time());
  EXPECT_EQ(o.pdtime, Time());
  EXPECT_EQ(o.chtime, Time());
  EXPECT_EQ(o.gconf, 0);
  EXPECT_EQ(o.gvconf, 0);
  EXPECT_EQ(o.hpconf, 0);
  EXPECT_EQ(o.hvconf, 0);
  EXPECT_EQ(o.gvtime, Time());
  EXPECT_EQ(o.hptime, Time());
  EXPECT_EQ(o.hvtime, Time());
  EXPECT_EQ(o.hpdist, 0);
  EXPECT_EQ(o.hvdist, 0);
  // The estimates themselves stay; only their confidences say they are unusable.
  EXPECT_EQ(o.gpos, Vector(1, 2));
  EXPECT_EQ(o.gtime, Time(7, 0));
  EXPECT_EQ(o.gvel, Vector(0.5f, 0.25f));
  EXPECT_EQ(o.hpos, Vector(8, 9));
}

TEST_F(ObjectTest, SanitizingRestatesEveryTimeOfTheStoppedStretch) {
  player().LastStartClockTime = Time(20, 2);  // the clock ran again after sub-step 2
  BallObject o;
  o.seen_time = o.pdtime = o.patime = o.chtime = o.hptime = o.hvtime = Time(20, 5);
  o.gtime = o.gvtime = Time(20, 5);
  o.ektime = Time(20, 5);
  // The clock restarted after sub-step 2 of cycle 20, so sub-steps beyond it are restated as
  // running cycles. A stored (20, 5) lies 5 - 2 = 3 steps later and becomes (20 + 3, 0) = (23, 0).
  o.sanitize_times(player());
  for (const Time *t : {&o.seen_time, &o.pdtime, &o.patime, &o.chtime, &o.hptime, &o.hvtime})
    EXPECT_EQ(*t, Time(23, 0));
  // The estimates' own times are not sighting times.
  EXPECT_EQ(o.gtime, Time(20, 5));
  EXPECT_EQ(o.gvtime, Time(20, 5));
  EXPECT_EQ(o.ektime, Time(20, 5));
}

// A distance needs both the object and the agent to be known, and otherwise reports and returns 0.
// An angle is still computed when only one of them is known, with a report if it is the agent that
// is lost, and becomes 0 only when both are. An agent confidence of 0.5 already counts as lost,
// since its own threshold is exclusive.
TEST_F(ObjectTest, DistanceAndDirectionNeedTheRightConfidences) {
  LocaliseOffCentre();
  const Vector at(13, 9);  // (3, 4) from the agent: 5 m at 53.13 degrees
  const char *const kNoDist = "Can't get_dist 2";
  const char *const kNoAng = "Can't get_ang 2";
  const char *const kNoConf = "AngleTo: no conf";
  const struct {
    const char *name;
    float object_conf, my_conf;
    float dist, ang_body, ang_neck;
    Reports dist_reports, ang_reports;
  } cases[] = {
      {"both known", 1, 1, 5, 23.1301f, 3.1301f, {}, {}},
      {"agent lost", 1, 0.5f, 0, 23.1301f, 3.1301f, {kNoDist}, {kNoConf, kNoConf}},
      {"object lost", 0.4f, 1, 0, 23.1301f, 3.1301f, {kNoDist}, {}},
      {"both lost", 0.4f, 0.5f, 0, 0, 0, {kNoDist}, {kNoAng, kNoAng}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    StationaryObject o;
    o.Initialize(Flag_C, at, 1, 0.5f, FALSE);
    // Set after Initialize, which gives a fixed object its full confidence.
    o.gconf = c.object_conf;
    model().conf = c.my_conf;
    ErrorCapture dist_errors;
    // The distance reports are compared before the second capture starts. The angle list then
    // holds one entry for each of the two angle reads, which is why its messages come in pairs.
    EXPECT_NEAR(o.get_dist(model()), c.dist, kTol);
    EXPECT_EQ(dist_errors.reports(), c.dist_reports);
    ErrorCapture ang_errors;
    EXPECT_NEAR(o.get_ang_from_body(model()), c.ang_body, kTol);
    EXPECT_NEAR(o.get_ang_from_neck(model()), c.ang_neck, kTol);
    EXPECT_EQ(ang_errors.reports(), c.ang_reports);
  }

  model().conf = 1;
  StationaryObject o;
  o.Initialize(Flag_C, at, 1, 0.5f, FALSE);
  // The offset (3, 4) is turned back by the body angle of 30: x = 3 cos 30 + 4 sin 30 = 4.598 and
  // y = 4 cos 30 - 3 sin 30 = 1.964. The neck version turns it by the head's 50 instead.
  expect_near(o.get_rel_to_body_pos(model()), Vector(4.598076f, 1.964102f));
  expect_near(o.get_rel_to_neck_pos(model()), Vector(4.992541f, 0.273017f));
  o.gconf = 0.4f;
  ErrorCapture errors;
  EXPECT_EQ(o.get_abs_pos(), at);  // the stale position comes back after the report
  // Reading x goes through the same validity check as the whole position, so the message appears a
  // second time.
  EXPECT_EQ(o.get_x(), 13);
  EXPECT_THAT(errors.reports(), ElementsAre("can't get_abs_pos 2", "can't get_abs_pos 2"));
}

// The cone of 45 degrees reaches to each side of the head and the angle buffer takes 5 off each
// side, so the limit is 40: 39.9 is inside and 40.1 outside. Either the object or the agent being
// unknown gives FALSE without a report.
TEST_F(ObjectTest, ViewConeIsMeasuredFromTheNeckAndNarrowedByTheAngleBuffer) {
  Localise(Vector(0, 0), 60, 30);  // the head points at 90
  const struct {
    AngleDeg from_neck;
    float object_conf, my_conf, distance_buffer;
    Bool expected;
    Reports reports;
  } cases[] = {
      {39.9f, 1, 1, 0, TRUE, {}},
      {-39.9f, 1, 1, 0, TRUE, {}},
      {40.1f, 1, 1, 0, FALSE, {}},
      {35, 1, 1, 0, TRUE, {}},    // 65 degrees from the body: the body does not count
      {-60, 1, 1, 0, FALSE, {}},  // straight ahead of the body, outside the head's cone
      {0, 0.4f, 1, 0, FALSE, {}},
      {0, 1, 0.5f, 0, FALSE, {}},
      {0, 1, 1, 1, TRUE, {"Shouldn't have valid distance_buffer at this point"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.from_neck);
    StationaryObject o;
    // The object is placed at 90 plus the wanted angle because the head points at 90, so from_neck
    // is what the cone test should measure.
    o.Initialize(Flag_C, Polar2Vector(10, 90 + c.from_neck), 1, 0.5f, FALSE);
    o.gconf = c.object_conf;
    model().conf = c.my_conf;
    ErrorCapture errors;
    // A nonzero distance buffer is reported but does not change the answer, so the last case still
    // expects TRUE.
    EXPECT_EQ(o.in_view_range(model(), 45, 5, c.distance_buffer), c.expected);
    EXPECT_EQ(errors.reports(), c.reports);
  }
}

TEST_F(ObjectTest, MarkerGivesTheAgentsPositionInEitherSidesFrame) {
  const struct {
    const char *name;
    Bool rotate;
    float dist;
    AngleDeg from_neck, neck;
    Vector stored, expected;
  } cases[] = {
      // Left: the far corner (52.5, -34) seen 20 m away, 20 degrees right of the head.
      {"left", FALSE, 20, -30, 10, Vector(52.5f, -34), Vector(33.706148f, -27.159597f)},
      // Right: the same corner lies at (-52.5, 34) in this team's frame.
      {"right", TRUE, 20, 10, 150, Vector(-52.5f, 34), Vector(-33.706148f, 27.159597f)},
      // The summed direction 200 is taken as -160.
      {"wrapped", TRUE, 20, 170, 30, Vector(-52.5f, 34), Vector(-33.706148f, 40.840403f)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    StationaryObject flag;
    flag.Initialize(Flag_RT, Vector(52.5f, -34), 0.9f, 0.4f, c.rotate);
    // With rotate set, both coordinates change sign, a half turn of the field about its centre.
    // The marker's identity stays Flag_RT although its stored position is now at the opposite
    // corner.
    EXPECT_EQ(flag.gpos, c.stored);
    EXPECT_EQ(flag.type, OBJ_Marker);
    EXPECT_EQ(flag.object_id, Flag_RT);
    EXPECT_EQ(flag.gconf, 0.9f);  // fixed objects are always valid
    EXPECT_EQ(flag.max_conf, 0.9f);
    EXPECT_EQ(flag.min_valid_conf, 0.4f);
    flag.set_polar_from_neck(c.dist, c.from_neck, Time(10, 0));
    ErrorCapture errors;
    // The argument is the head's global direction. Adding the seen angle gives the direction to
    // the marker, and the agent stands that far back from it. For "left", 10 - 30 = -20, and
    // (52.5, -34) minus 20 m along -20 degrees, (18.794, -6.840), is (33.706, -27.160).
    expect_near(flag.get_my_pos(c.neck), c.expected);
    EXPECT_THAT(errors.reports(), IsEmpty());
  }

  // The player's own table, for this left-side player, is unturned.
  EXPECT_EQ(player().Marker[Flag_RT].gpos, Vector(52.5f, -34));
  StationaryObject line;
  line.Initialize(SL_Right, Vector(52.5f, 0), 1, 0.5f, FALSE);
  line.set_polar_from_neck(10, 20, Time(10, 0));
  ErrorCapture errors;
  // Only the report matters here, so the returned position is dropped: a line has no single point
  // to measure a position from.
  line.get_my_pos(0);
  EXPECT_THAT(errors.reports(), ElementsAre("Need to get pos with a marker\n"));
}

// The expected values follow from the direction from the centre to the line: 0 for the right line,
// -90 for the top and 90 for the bottom, with 180 added when rotated. A negative reading gives
// that direction - 90 - reading, and a reading of 0 or more gives direction + 90 - reading. So the
// right line at -30 gives 0 - 90 + 30 = -60, and at 30 gives 90 - 30 = 60.
TEST_F(ObjectTest, LineGivesTheHeadsGlobalDirectionInEitherSidesFrame) {
  const struct {
    SideLine line;
    Vector where;
    Bool rotate;
    AngleDeg seen_at, expected;
  } cases[] = {
      {SL_Right, Vector(52.5f, 0), FALSE, -30, -60}, {SL_Right, Vector(52.5f, 0), FALSE, 30, 60},
      {SL_Right, Vector(52.5f, 0), FALSE, 0, 90},    {SL_Right, Vector(52.5f, 0), TRUE, -30, 120},
      {SL_Right, Vector(52.5f, 0), TRUE, 30, -120},  // 240, normalised
      {SL_Top, Vector(0, -34), FALSE, 45, -45},      {SL_Bottom, Vector(0, 34), FALSE, -80, 80},
      {SL_Bottom, Vector(0, 34), TRUE, -80, -100},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.line << " " << c.rotate << " " << c.seen_at);
    StationaryObject line;
    line.Initialize(c.line, c.where, 1, 0.5f, c.rotate);
    EXPECT_EQ(line.type, OBJ_Line);
    EXPECT_EQ(line.object_id, c.line);
    line.set_angle_from_neck(c.seen_at, Time(10, 0));
    ErrorCapture errors;
    EXPECT_NEAR(line.get_my_neck_global_ang(), c.expected, kTol);
    EXPECT_THAT(errors.reports(), IsEmpty());
  }

  ErrorCapture errors;
  // The reverse mismatch: a marker cannot give the head's direction through the line method, so
  // the call is reported.
  player().Marker[Flag_C].get_my_neck_global_ang();
  EXPECT_THAT(errors.reports(), ElementsAre("Need to get angle with a line\n"));
}

TEST_F(ObjectTest, VelocityReadsAreRelativeToBodyAndNeck) {
  LocaliseOffCentre();  // body 30, head 50
  PlayerObject p = make_player();
  // The velocity points along 90 degrees at speed 2. From the body that is 90 - 30 = 60 and from
  // the head 90 - 50 = 40, so the relative vectors are 2 (cos 60, sin 60) and 2 (cos 40, sin 40).
  p.gvel = Vector(0, 2);
  p.gvconf = 1;
  EXPECT_NEAR(p.get_speed(), 2, kTol);
  EXPECT_NEAR(p.get_abs_heading(), 90, kTol);
  EXPECT_NEAR(p.get_rel_to_body_heading(model()), 60, kTol);
  EXPECT_NEAR(p.get_rel_to_neck_heading(model()), 40, kTol);
  expect_near(p.get_rel_to_body_vel(model()), Vector(1, 1.732051f));
  expect_near(p.get_rel_to_neck_vel(model()), Vector(1.532089f, 1.285575f));

  p.gvel = Vector(0, -2);
  model().SetMyBodyAng(120);  // heading -90 minus 120 wraps to 150
  EXPECT_NEAR(p.get_rel_to_body_heading(model()), 150, kTol);

  // Just under the threshold of 0.5. The read reports the problem and still hands back the stored
  // vector, so a caller cannot recognise an invalid velocity by its value.
  p.gvconf = 0.49f;
  ErrorCapture errors;
  EXPECT_EQ(p.get_abs_vel(), Vector(0, -2));
  EXPECT_THAT(errors.reports(), ElementsAre("can't get_abs_vel 4"));
}

// One sighting of a player 10 m away, 30 degrees left of the agent's head, by an agent at
// (10, -5) with its head at 30 and moving at (0.3, 0.1).
struct SightCase {
  const char *name;
  float my_conf;
  int my_update, last_sight, polar_at, angle_at;  // cycles; angle_at 0: none
  // Whether update_seen is expected to write the position, its time and its confidence.
  bool placed;
  Reports reports;
};

// A position needs a localised agent and a reading from the sight being processed. Where the
// agent's own update time differs from the sight time, in either direction, the object is still
// placed but a missed cycle is reported. An older polar reading alone is ignored quietly.
TEST_F(ObjectTest, SightingPlacesTheObjectOnlyFromTheLatestSight) {
  const char *const kMissed = "Must have missed a cycle (mobile)";
  const SightCase cases[] = {
      {"fresh", 1, 10, 10, 10, 0, true, {}},
      {"previous step's sight", 1, 9, 9, 9, 0, true, {}},
      {"agent not localised", 0.5f, 10, 10, 10, 0, false, {}},
      {"older sighting", 1, 10, 10, 9, 0, false, {}},
      {"own state lags", 1, 9, 10, 10, 0, true, {kMissed}},
      {"sight two steps old", 1, 10, 8, 8, 0, true, {kMissed, "Didn't see in the past cycle"}},
      {"angle only", 1, 10, 10, 9, 10, true, {"Need to do something here--got just ang 9 0  10 0"}},
  };
  for (const SightCase &c : cases) {
    SCOPED_TRACE(c.name);
    Localise(Vector(10, -5), 40, -10);
    model().SetMyVel(Vector(0.3f, 0.1f), player().CurrentTime);
    model().conf = c.my_conf;
    model().my_pos_time = model().my_vel_time = Time(c.my_update, 0);
    const Time sight(c.last_sight, 0);
    player().LastSightTime = sight;
    PlayerObject p = make_player();
    // A maximum other than 1 shows that a sighting sets gconf from the object's own max_conf and
    // not from a constant.
    p.max_conf = 0.95f;
    p.set_polar_from_neck(10, 30, Time(c.polar_at, 0));
    // This leaves the polar time at cycle 9, so the angle is newer than the distance. The object
    // is then placed with the new angle and the earlier distance of 10.
    if (c.angle_at) p.set_angle_from_neck(30, Time(c.angle_at, 0));
    ErrorCapture errors;
    p.update_seen(model(), sight);
    EXPECT_EQ(errors.reports(), c.reports);
    if (c.placed) {
      // The direction is the head's 30 plus 30, so the object lies at (10 + 10 cos 60, -5 + 10 sin
      // 60) = (15, 3.660).
      expect_near(p.gpos, Vector(15, 3.660254f));
      EXPECT_EQ(p.gtime, sight);
      EXPECT_EQ(p.gconf, 0.95f);
    } else {
      EXPECT_EQ(p.gconf, 0);
      EXPECT_EQ(p.gtime, Time());
    }
    EXPECT_EQ(p.gvconf, 0);  // no change information came
  }
}

// The velocity is the agent's own plus distch along the line of sight plus the distance times
// dirch in radians across it. In the first case the line of sight is at 60 degrees: -0.5 along it
// is (-0.25, -0.433), 0.349 across it is (-0.302, 0.175), and adding (0.3, 0.1) gives (-0.252,
// -0.158).
TEST_F(ObjectTest, ChangeRatesGiveTheVelocityAddedToTheAgentsOwn) {
  Localise(Vector(10, -5), 40, -10);
  model().SetMyVel(Vector(0.3f, 0.1f), player().CurrentTime);
  MarkSight();
  const Time now = player().CurrentTime;
  const struct {
    float dist, distch, dirch;
    Vector gpos, gvel;
  } cases[] = {
      // Receding 0.5 m and drifting 2 degrees a cycle: the drift is 0.349 m across.
      {10, -0.5f, 2, Vector(15, 3.660254f), Vector(-0.252300f, -0.158480f)},
      // Only the agent's own motion.
      {10, 0, 0, Vector(15, 3.660254f), Vector(0.3f, 0.1f)},
      // Straight along the line of sight, at 60 degrees globally.
      {4, 1, 0, Vector(12, -1.535898f), Vector(0.8f, 0.966025f)},
      // At distance 0 there is no line of sight to move along.
      {0, 1, 5, Vector(10, -5), Vector(0.3f, 0.1f)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.dist);
    PlayerObject p = make_player();
    p.set_chinfo(c.distch, c.dirch, now);
    p.set_polar_from_neck(c.dist, 30, now);
    ErrorCapture errors;
    p.update_seen(model(), now);
    EXPECT_THAT(errors.reports(), IsEmpty());
    expect_near(p.gpos, c.gpos);
    expect_near(p.gvel, c.gvel);
    EXPECT_EQ(p.gvtime, now);
    EXPECT_EQ(p.gvconf, 1);
  }
}

TEST_F(ObjectTest, EstimateStepsThroughCyclesAndStoppedSubSteps) {
  // Starting at (0, 0) with velocity (1, 0.5) and motion decay 0.4: the position and the
  // velocity stay multiples of (1, 0.5).
  const struct {
    const char *name;
    Time from, to;
    // Starting at 0.6, the velocity confidence runs 0.54, 0.486 and is then below 0.5, so the
    // third step neither moves the object nor updates gvtime. Starting at 0.4, the velocity is
    // never applied or changed.
    float vconf;
    float travelled, speed, gconf, gvconf;
    Time gvtime;
  } cases[] = {
      {"two cycles", Time(10, 0), Time(12, 0), 1, 1.4f, 0.16f, 0.81f, 0.81f, Time(12, 0)},
      {"two sub-steps", Time(10, 0), Time(10, 2), 1, 1.4f, 0.16f, 0.81f, 0.81f, Time(10, 2)},
      {"sub-step to the next cycle", Time(10, 2), Time(11, 0), 1, 1, 0.4f, 0.9f, 0.9f, Time(11, 0)},
      {"into a stopped stretch", Time(10, 1), Time(12, 0), 1, 1.4f, 0.16f, 0.81f, 0.81f,
       Time(12, 0)},
      // The velocity stops counting after two steps: no more motion, its time stays.
      {"velocity runs out", Time(10, 0), Time(13, 0), 0.6f, 1.4f, 0.16f, 0.729f, 0.486f,
       Time(12, 0)},
      {"no velocity", Time(10, 0), Time(12, 0), 0.4f, 0, 1, 0.81f, 0.4f, Time(10, 0)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PlayerObject p = make_player();
    p.gconf = 1;
    p.gtime = p.gvtime = c.from;
    p.gvel = Vector(1, 0.5f);
    p.gvconf = c.vconf;
    ErrorCapture errors;
    estimate(p, model(), c.to, FALSE);
    EXPECT_THAT(errors.reports(), IsEmpty());
    EXPECT_EQ(p.gtime, c.to);
    expect_near(p.gpos, Vector(1, 0.5f) * c.travelled);
    expect_near(p.gvel, Vector(1, 0.5f) * c.speed);
    EXPECT_NEAR(p.gconf, c.gconf, 1e-5f);
    EXPECT_NEAR(p.gvconf, c.gvconf, 1e-5f);
    EXPECT_EQ(p.gvtime, c.gvtime);
  }
}

TEST_F(ObjectTest, UnseenPlayerStaysValidForSixStepsOnly) {
  PlayerObject p = make_player();
  p.gconf = 1;
  p.gtime = Time(10, 0);
  for (int step = 1; step <= 7; ++step) {
    estimate(p, model(), Time(10 + step, 0), FALSE);
    EXPECT_NEAR(p.gconf, std::pow(0.9f, static_cast<float>(step)), 1e-5f) << step;
    // 0.9 to the sixth power is 0.531, still above the threshold of 0.5; the seventh gives 0.478.
    EXPECT_EQ(p.pos_valid() != 0, step <= 6) << step;
  }
  // An invalid estimate is no longer carried forward.
  estimate(p, model(), Time(20, 0), FALSE);
  EXPECT_EQ(p.gtime, Time(17, 0));
  EXPECT_NEAR(p.gconf, 0.478297f, 1e-5f);
}

TEST_F(ObjectTest, EstimateAlreadyAtTheTimeOnlyCatchesTheVelocityUp) {
  PlayerObject p = make_player();
  p.gpos = Vector(3, 4);
  p.gconf = 0.7f;
  p.gtime = Time(12, 0);
  p.gvel = Vector(1, 0);
  p.gvconf = 1;
  // The velocity lags two steps behind a position that is already current. Only the velocity may
  // be stepped, to 0.4 * 0.4 = 0.16; moving the position as well would count the motion twice.
  p.gvtime = Time(10, 0);
  {
    ErrorCapture errors;
    estimate(p, model(), Time(12, 0), FALSE);
    EXPECT_THAT(errors.reports(), IsEmpty());
  }
  EXPECT_EQ(p.gpos, Vector(3, 4));
  EXPECT_EQ(p.gconf, 0.7f);
  expect_near(p.gvel, Vector(0.16f, 0));
  EXPECT_NEAR(p.gvconf, 0.81f, 1e-6f);
  EXPECT_EQ(p.gvtime, Time(12, 0));

  ErrorCapture errors;
  // With both times current there is nothing to do. The second call reports it and must not decay
  // the velocity or its confidence again.
  estimate(p, model(), Time(12, 0), FALSE);
  EXPECT_THAT(errors.reports(), ElementsAre("pos and vel already updated"));
  expect_near(p.gvel, Vector(0.16f, 0));
  EXPECT_NEAR(p.gvconf, 0.81f, 1e-6f);
}

TEST_F(ObjectTest, SingleStepsReportWhatIsAlreadyDoneOrUnknown) {
  PlayerObject p = make_player();
  p.gpos = Vector(1, 1);
  p.gconf = 1;
  p.gtime = p.gvtime = Time(10, 0);
  p.gvel = Vector(1, 0);
  p.gvconf = 1;
  ErrorCapture errors;
  // The single steps warn about a repeated time but do not refuse it, so preventing a double step
  // is up to update_estimate.
  p.estimate_pos(Time(10, 0));  // reported, and still moved
  expect_near(p.gpos, Vector(2, 1));
  p.estimate_vel(Time(9, 0));
  expect_near(p.gvel, Vector(0.4f, 0));
  p.gvconf = 0.4f;
  // With the velocity below its threshold, estimate_pos leaves the position alone without a
  // report, while estimate_vel reports and leaves the velocity alone.
  p.estimate_pos(Time(11, 0));
  p.estimate_vel(Time(11, 0));
  expect_near(p.gpos, Vector(2, 1));
  expect_near(p.gvel, Vector(0.4f, 0));
  EXPECT_THAT(errors.reports(), ElementsAre("pos already updated", "vel already updated",
                                            "Shouldn't be updating invalid vel"));
}

// From 1 m outwards the expected factors fit 0.9 + 0.1 * (d - 1) / 30, where d is the distance
// from the ball: 16 m gives 0.95, 31 m gives 1.0 and 61 m gives 1.1. The correction needs both the
// flag and a known ball; otherwise the plain 0.9 applies.
TEST_F(ObjectTest, KnownPlayerFarFromTheBallDecaysMoreSlowly) {
  // The player moves 2 m along +x in the step; the ball's distance counts from where it ends.
  const struct {
    const char *name;
    float ball_from_player, ball_conf;
    Bool correct;
    float factor;
  } cases[] = {
      {"next to the ball", 0.5f, 1, TRUE, 0.9f},
      {"1 m from the ball", 1, 1, TRUE, 0.9f},
      {"16 m", 16, 1, TRUE, 0.95f},
      {"31 m", 31, 1, TRUE, 1.0f},
      {"61 m: confidence grows", 61, 1, TRUE, 1.1f},
      {"not corrected", 16, 1, FALSE, 0.9f},
      {"ball unknown", 16, 0.4f, TRUE, 0.9f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The player ends the step at x = 2, so the ball is set from there. Measuring from the
    // starting point would give a different factor in the cases beyond 1 m.
    model().Ball->gpos = Vector(2 + c.ball_from_player, 0);
    model().Ball->gconf = c.ball_conf;
    PlayerObject p = make_player();
    p.gconf = 0.8f;
    p.gtime = p.gvtime = Time(10, 0);
    p.gvel = Vector(2, 0);
    p.gvconf = 1;
    estimate(p, model(), Time(11, 0), c.correct);
    EXPECT_NEAR(p.gconf, 0.8f * c.factor, 1e-5f);
    EXPECT_NEAR(p.gvconf, 0.9f, 1e-6f);  // the velocity decays as always
  }

  // A ball is never weighted by its distance from itself.
  BallObject &ball = *model().Ball;
  ball.gpos = Vector(0, 0);
  ball.gconf = 1;
  ball.gtime = Time(10, 0);
  // Without a valid velocity the ball stays where it is, so only the confidence decay is tested.
  ball.gvconf = 0;
  estimate(ball, model(), Time(11, 0), TRUE);
  EXPECT_NEAR(ball.gconf, 0.9f, 1e-6f);
}

// A gap longer than an estimate is walked step by step (a leap of the server's clock) is
// finished at once: across that boundary it ends where walking every step ends, to float
// precision, whether the confidence decays next to the ball or grows far from it, and from
// a running or a stopped clock. The velocity has stopped counting well before.
TEST_F(ObjectTest, ALongGapEndsWhereWalkingEveryStepWould) {
  model().Ball->gpos = Vector(0, 0);
  model().Ball->gconf = 1;
  const struct {
    const char *name;
    Vector pos;
    Time from;
  } cases[] = {
      {"decaying next to the ball", Vector(0.5f, 0), Time(10, 0)},
      {"growing 40 m from the ball", Vector(40, 0), Time(10, 0)},
      {"from a stopped stretch", Vector(0.5f, 0), Time(10, 3)},
  };
  // The one-argument call carries the player's own angle estimates and the shared step carries
  // position and velocity. Both are needed, since neither does the other's work.
  const auto carry = [this](PlayerObject &p, Time to) {
    p.update_estimate(to);
    estimate(p, model(), to, TRUE);
  };
  for (const auto &c : cases) {
    // The gaps run from two below the stepwise limit to three above it, so both ways of computing
    // are compared with the same walk.
    for (int gap = kLongestStepwiseGap - 2; gap <= kLongestStepwiseGap + 3; ++gap) {
      SCOPED_TRACE(std::string(c.name) + ", gap " + std::to_string(gap));
      PlayerObject at_once = make_player();
      // A slow decay keeps the position valid over the whole gap, as the last check of the loop
      // requires. The velocity starts at 0.6 and falls below 0.5 after 37 steps.
      at_once.conf_decay = 0.995f;
      at_once.gpos = c.pos;
      at_once.gconf = at_once.gbaconf = at_once.gnaconf = 1;
      at_once.gvel = Vector(0.5f, 0.25f);
      at_once.gvconf = 0.6f;
      at_once.gtime = at_once.gvtime = at_once.gbatime = at_once.gnatime = c.from;
      // Copied before anything is carried, so both players start from identical state.
      PlayerObject walked = at_once;

      const Time end(c.from.t + gap, 0);
      carry(at_once, end);
      // Each pass advances the time by a single step, so the walked player never has a gap long
      // enough to be finished at once.
      for (Time t = c.from; t < end;) {
        advance_towards(t, end);
        carry(walked, t);
      }
      EXPECT_EQ(at_once.gtime, end);
      EXPECT_EQ(at_once.gbatime, end);
      EXPECT_EQ(at_once.gvtime, walked.gvtime);
      expect_near(at_once.gpos, walked.gpos, 1e-5f);
      expect_near(at_once.gvel, walked.gvel, 1e-6f);
      for (const auto &[once, each] :
           {std::pair(at_once.gconf, walked.gconf), std::pair(at_once.gvconf, walked.gvconf),
            std::pair(at_once.gbaconf, walked.gbaconf), std::pair(at_once.gnaconf, walked.gnaconf)})
        EXPECT_NEAR(once, each, each * 1e-5f);
      EXPECT_TRUE(at_once.pos_valid());
    }
  }
}

// What a long gap cannot carry over is forgotten: a far player's confidence that would
// overflow, and a velocity that a decay of 1 keeps counting for ever.
TEST_F(ObjectTest, ALeapForgetsWhatItCannotCarryOver) {
  model().Ball->gpos = Vector(0, 0);
  model().Ball->gconf = 1;
  const struct {
    const char *name;
    Vector pos;
    float decay;
    float vel_conf;
  } cases[] = {
      {"confidence growing far from the ball", Vector(40, 0), 0.9f, 0},
      {"a velocity that never stops counting", Vector(0.5f, 0), 1, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PlayerObject p = make_player();
    p.conf_decay = c.decay;
    p.gpos = c.pos;
    p.gconf = p.gbaconf = p.gnaconf = 1;
    p.gvel = Vector(0.5f, 0.25f);
    p.gvconf = c.vel_conf;
    p.gtime = p.gvtime = p.gbatime = p.gnatime = Time(10, 0);
    // This is a hundred million cycles ahead. Growth at each step would overflow a float long
    // before the end, and with a decay of 1 the velocity would never become invalid.
    const Time end(100000010, 0);
    estimate(p, model(), end, TRUE);
    EXPECT_EQ(p.gconf, 0);
    EXPECT_EQ(p.gvconf, 0);
    // Only the shared step was called, so this zero shows that forgetting also reaches the
    // player's own angle confidences. The time still moves to the end, so the next update does not
    // face the same gap again.
    EXPECT_EQ(p.gbaconf, 0);
    EXPECT_EQ(p.gtime, end);
    EXPECT_TRUE(std::isfinite(p.gpos.x) && std::isfinite(p.gpos.y));
  }
}

// An object that should have been visible but was not reported cannot be where its estimate says,
// so its confidences drop to 0. The buffer keeps objects near the edge: the limit is 45 - 3 = 42
// for a ball and 45 - 5 = 40 for a player.
TEST_F(ObjectTest, ObjectInViewButMissingFromTheSightIsForgotten) {
  // Wide view now, normal one step earlier: the narrower cone (45 degrees) counts.
  player().ViewWidth = VW_Wide;
  player().LastViewWidth = VW_Normal;
  // The width changed in this very step, so the sight may still have been taken with the previous
  // width. That is why the narrower of the two applies.
  player().ViewWidthTime = player().CurrentTime;
  Localise(Vector(0, 0), 60, 30);  // head at 90
  MarkSight();
  const Time now = player().CurrentTime;
  const struct {
    const char *name;
    bool ball;
    AngleDeg from_neck;
    bool seen, forgotten;
  } cases[] = {
      {"ball in the cone", true, 41, false, true},
      {"ball in the cone, other side", true, -41, false, true},
      {"ball past the 3 degree buffer", true, 43, false, false},
      {"ball seen", true, 41, true, false},
      {"player in the cone", false, 39, false, true},
      {"player past the 5 degree buffer", false, 41, false, false},
      {"player seen", false, 39, true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    BallObject ball;
    ball.Initialize(1, 0.5f, 0.9f, 0.94f, 2.7f);
    PlayerObject p = make_player();
    // The cast gives both branches a common base type, so the reference binds to the chosen object
    // itself and no copy is made.
    MobileObject &o = c.ball ? static_cast<MobileObject &>(ball) : p;
    o.gpos = Polar2Vector(10, 90 + c.from_neck);
    o.gconf = o.gvconf = 0.8f;
    o.gtime = o.gvtime = now;
    if (c.seen) o.set_polar_from_neck(10, c.from_neck, now);
    o.update_after_see(model());
    // A seen object gets its full confidence of 1 from the sighting, while the velocity keeps 0.8
    // because no change information came.
    EXPECT_EQ(o.gconf, c.forgotten ? 0 : c.seen ? 1 : 0.8f);
    EXPECT_EQ(o.gvconf, c.forgotten ? 0 : 0.8f);
    EXPECT_EQ(o.seen, FALSE);
    EXPECT_EQ(o.seen_moving, FALSE);
  }

  // Narrow now, normal before: 22.5 degrees, less the ball's buffer.
  player().ViewWidth = VW_Narrow;
  for (const AngleDeg from_neck : {19.0f, 20.0f}) {
    SCOPED_TRACE(from_neck);
    BallObject ball;
    ball.Initialize(1, 0.5f, 0.9f, 0.94f, 2.7f);
    ball.gpos = Polar2Vector(10, 90 + from_neck);
    ball.gconf = 0.8f;
    ball.update_after_see(model());
    // The limit is now 22.5 - 3 = 19.5 degrees, so the ball at 19 is forgotten and the one at 20
    // is kept.
    EXPECT_EQ(ball.gconf, from_neck < 19.5f ? 0 : 0.8f);
  }
}

// The steps share one ball, so each row depends on what the rows before it recorded. A position
// replaces the stored one only if it is at least as sure. In a report with a velocity, a less sure
// velocity discards the whole report, while a less sure position still lets the velocity in.
TEST_F(ObjectTest, HeardReportsAreRecordedButNotBelieved) {
  BallObject ball;
  ball.Initialize(1, 0.5f, 0.9f, 0.94f, 2.7f);
  ball.gpos = Vector(1, 1);
  ball.gconf = 1;
  const struct {
    const char *name;
    bool with_vel;
    float pconf, dx, dy, vconf, dist;
    int t;
    // what is recorded afterwards
    float hpconf, hvconf;
    Vector hvel;
    // Cycle numbers; an hvtime of 0 means that no velocity has been recorded yet, which also
    // decides the expected heard_moving.
    int hptime, hvtime;
    const char *report;
  } steps[] = {
      {"first position", false, 0.8f, 0, 0, 0, 10, 10, 0.8f, 0, Vector(), 10, 0, nullptr},
      {"less sure: ignored", false, 0.7f, 0, 0, 0, 5, 11, 0.8f, 0, Vector(), 10, 0, nullptr},
      {"as sure: the newer wins", false, 0.8f, 0, 0, 0, 20, 12, 0.8f, 0, Vector(), 12, 0, nullptr},
      {"velocity, position less sure", true, 0.6f, 1, 0.5f, 0.7f, 15, 13, 0.8f, 0.7f,
       Vector(1, 0.5f), 12, 13, nullptr},
      {"velocity less sure: all ignored", true, 0.9f, 2, 0, 0.6f, 3, 14, 0.8f, 0.7f,
       Vector(1, 0.5f), 12, 13, nullptr},
      {"just too fast: shortened quietly", true, 0.9f, 2.75f, 0, 0.7f, 4, 15, 0.9f, 0.7f,
       Vector(2.7f, 0), 15, 15, nullptr},
      {"far too fast: shortened and reported", true, 0.9f, 3, -4, 0.9f, 6, 16, 0.9f, 0.9f,
       Vector(1.62f, -2.16f), 16, 16, "object CAN'T be moving that fast 1 5.00"},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.name);
    ErrorCapture errors;
    if (s.with_vel)
      ball.set_heard_info(7, 8, s.pconf, s.dx, s.dy, s.vconf, s.dist, Time(s.t, 0));
    else
      ball.set_heard_info(7, 8, s.pconf, s.dist, Time(s.t, 0));
    // A null report stands for no message and must be turned into an empty list, since a string
    // cannot be built from a null pointer.
    EXPECT_EQ(errors.reports(), s.report ? Reports{s.report} : Reports{});
    EXPECT_EQ(ball.heard, TRUE);
    EXPECT_EQ(ball.hpconf, s.hpconf);
    EXPECT_EQ(ball.hptime, Time(s.hptime, 0));
    EXPECT_EQ(ball.hvconf, s.hvconf);
    EXPECT_EQ(ball.hvtime, Time(s.hvtime, 0));
    EXPECT_EQ(ball.heard_moving, s.hvtime ? TRUE : FALSE);
    // A velocity above the limit of 2.7 keeps its direction and is scaled down. (3, -4) has length
    // 5, so it is multiplied by 2.7 / 5 = 0.54 to give (1.62, -2.16).
    expect_near(ball.hvel, s.hvel);
  }
  EXPECT_EQ(ball.hpos, Vector(7, 8));
  EXPECT_EQ(ball.hpdist, 6);
  EXPECT_EQ(ball.hvdist, 6);
  // Nothing of it reaches the estimates.
  EXPECT_EQ(ball.gpos, Vector(1, 1));
  EXPECT_EQ(ball.gconf, 1);
  EXPECT_EQ(ball.gvconf, 0);

  // The reset clears the heard confidences, so even a report of 0.1 is accepted afterwards.
  // Without it, the stored 0.9 would win.
  ball.reset();
  EXPECT_EQ(ball.heard, FALSE);
  EXPECT_EQ(ball.heard_moving, FALSE);
  ball.set_heard_info(1, 2, 0.1f, 30, Time(17, 0));
  EXPECT_EQ(ball.hpconf, 0.1f);
}

}  // namespace
