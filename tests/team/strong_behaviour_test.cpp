// The stronger play's choices that decide matches: a shot when the goal is open and none
// into a wall, a pass refused when an opponent reaches the ball first, and where the goalie
// waits for a set of ball positions.
#include "team/strong_behaviour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "config/client_params.h"
#include "config/server_params.h"
#include "support/fresh_cycle.h"
#include "team/team_fixture.h"

namespace {

// The player (number 2, on the left: their goal at x = 52.5) with the ball just in front of
// its feet.
class StrongTest : public BehaviourTest<StrongBehaviour> {
 protected:
  void SetUp() override {
    BehaviourTest<StrongBehaviour>::SetUp();
    SP_goal_width = 14;
    Sense();
  }
  void OnTheBall(Vector me) {
    Localise(me, 0);
    PlaceBall(me + Vector(0.6f, 0), 1, Vector(), 1);
  }
  // Take, for a player the model may know already.
  PlayerObject &Put(char side, Unum num, Vector pos) {
    PlayerObject *const known = model().GetPlayer(side, num);
    if (!known) return Take(side, num, pos);
    known->gpos = pos;
    known->gconf = 1;
    known->gtime = player().CurrentTime;
    return *known;
  }
  void Decide() {
    pending().clear_types();
    me().Behave();
  }
};

TEST_F(StrongTest, ShootsIntoTheOpenCornerAndNotIntoAWall) {
  OnTheBall(Vector(38, 0));
  Take('r', 1, Vector(51.5f, 5.5f));  // the goalie near the left post as we look
  const std::optional<StrongBehaviour::Kick> open = me().Choose_Shot();
  ASSERT_TRUE(open.has_value());
  EXPECT_LT(open->target.y, 0) << "the corner away from the goalie";
  EXPECT_GE(open->lead, CP_strong_shoot_margin);
  Decide();
  EXPECT_EQ(pending().action_type, CMD_kick);

  // Defenders shoulder to shoulder across the goal mouth, 7 m out.
  for (Unum n = 2; n <= 11; ++n) Put('r', n, Vector(45, -7.5f + 1.5f * static_cast<float>(n - 2)));
  EXPECT_FALSE(me().Choose_Shot().has_value());

  // Out of range the goal is not tried at all, open or not.
  for (Unum n = 2; n <= 11; ++n) Put('r', n, Vector(0, -30));
  OnTheBall(Vector(52.5f - CP_strong_shoot_distance - 2, 0));
  EXPECT_FALSE(me().Choose_Shot().has_value());
}

TEST_F(StrongTest, RefusesAPassAnOpponentReachesFirst) {
  CP_strong_pass_margin = 2;  // the cycles the cases are laid out around
  struct Case {
    const char *what;
    Vector opponent;
    bool passes;
  } const cases[] = {
      {"opponent far off the line", {7.5f, 14}, true},
      {"opponent on the line", {7.5f, 0.5f}, false},
      {"opponent at the receiver's back, nearer the ball's end", {16.5f, 0}, false},
  };
  for (const Case &c : cases) {
    OnTheBall(Vector(0, 0));
    Put('l', 9, Vector(15, 0));
    Put('r', 6, c.opponent);
    const std::optional<StrongBehaviour::Pass> pass = me().Choose_Pass();
    EXPECT_EQ(pass.has_value(), c.passes) << c.what;
    if (pass) {
      EXPECT_EQ(pass->receiver, 9) << c.what;
    }
  }
}

TEST_F(StrongTest, TheGoalieCoversTheMouthFromTheBisectorAndSavesSideways) {
  CP_strong_goalie_distance = 2;
  CP_strong_goalie_margin = 0.5f;
  CP_strong_goalie_farthest = 6;
  CP_strong_shot_speed = 2.7f;
  model().stamina = SP_stamina_max;
  model().effort = 1;
  const Vector left(-52.5f, 7), right(-52.5f, -7);
  const auto halves = [&](Vector ball, Vector place) {
    const auto angle = [](Vector a, Vector b) {
      return std::acos((a.x * b.x + a.y * b.y) / (a.mod() * b.mod()));
    };
    return std::fabs(angle(left - ball, place - ball) - angle(right - ball, place - ball));
  };
  struct Case {
    const char *what;
    Vector ball;
    bool least_depth;  // far enough for the goalie to stand 2 m out
    bool bisector;     // else the posts hold it back
  } const cases[] = {
      {"ball straight out, far", {-20, 0}, true, true},
      {"ball out to the side", {-36, 15}, true, true},
      {"ball at the edge of the area", {-38, -6}, true, true},
      {"ball near, central", {-44, 1}, false, true},
      {"ball near, at an angle", {-45, 8}, false, true},
      {"ball in the corner", {-51.5f, 33}, false, false},
  };
  for (const Case &c : cases) {
    Localise(Vector(-50, 0), 0);
    PlaceBall(c.ball);
    const Vector place = me().Goalie_Place();
    if (c.bisector) {
      EXPECT_LT(halves(c.ball, place), 1e-2f) << c.what << ": on the bisector";
    }
    EXPECT_LE(std::fabs(place.y), 7 + 1e-3f) << c.what << ": between the posts";
    EXPECT_GT(place.x, -52.5f) << c.what << ": in front of the line";
    EXPECT_LT(place.dist(c.ball), Vector(-52.5f, place.y).dist(c.ball)) << c.what;
    // Two metres out from where the bisector meets the line, or farther to meet a near ball.
    const Vector way = (left - c.ball).Normalize() + (right - c.ball).Normalize();
    const float out = place.dist(c.ball + way * ((-52.5f - c.ball.x) / way.x));
    if (c.least_depth) {
      EXPECT_NEAR(out, 2, 1e-2f) << c.what;
    } else if (c.bisector) {
      EXPECT_GT(out, 3) << c.what;
    }
  }

  // At its place it turns across the ball's way, keeping the ball in sight.
  CP_goalie = 1;
  me().started = TRUE;
  PlaceBall(Vector(-20, 0));
  Localise(Vector(-50.5f, 0), 0);
  Decide();
  ASSERT_EQ(pending().action_type, CMD_turn);
  EXPECT_NEAR(std::fabs(pending().action_angle), 80, 1);

  // Facing across, a shot beside it is met with a dash along its line, not a turn.
  Localise(Vector(-48, 0), 90);
  PlaceBall(Vector(-40, 0), 1, (Vector(-52.5f, 3) - Vector(-40, 0)).SetLength(2.6f), 1);
  Decide();
  ASSERT_EQ(pending().action_type, CMD_dash);
  EXPECT_GT(pending().action_power, 0);
  PlaceBall(Vector(-40, 0), 1, (Vector(-52.5f, -3) - Vector(-40, 0)).SetLength(2.6f), 1);
  Decide();
  ASSERT_EQ(pending().action_type, CMD_dash);
  EXPECT_LT(pending().action_power, 0);
}

TEST_F(StrongTest, TheGoalieCoversFromWhereAPassAcrossTheAreaGoes) {
  CP_goalie = 1;
  AtCycle(FreshCycle());
  Localise(Vector(-50, 3), 0);
  // The ball crosses the area towards a man waiting on the other side of the goal.
  const Vector receiver(-41, -5);
  PlaceBall(Vector(-41, 10), 1, Vector(0, -2.2f), 1);
  Put('r', 9, receiver);
  EXPECT_LT(me().Shot_From().dist(receiver), 4) << "where he meets the ball";
  EXPECT_LT(me().Goalie_Place().y, -0.5f) << "over to his side before he shoots";
  // A ball that lies still is covered from where it lies.
  PlaceBall(Vector(-41, 10), 1, Vector(), 1);
  AtCycle(FreshCycle());
  EXPECT_GT(me().Goalie_Place().y, 0.5f);
}

TEST_F(StrongTest, TheGoalieCatchesRightAfterTheBackDashThatSaved) {
  // Back dashes are how this goalie saves, so the described goalie's rule against a catch
  // right after one is lifted.
  CP_goalie = 1;
  me().started = TRUE;
  InMode(PM_Play_On);
  model().stamina = SP_stamina_max;
  model().effort = 1;
  for (const float last_dash : {-60.0f, 60.0f}) {
    Localise(Vector(-50, 0), 0);
    PlaceBall(Vector(-49, 0.5f), 1, Vector(-0.5f, 0), 1);  // catchable, not kickable
    me().catchban = 0;
    me().dash[1] = last_dash;
    me().ballowner = FALSE;
    me().waitban = 0;
    Decide();
    EXPECT_EQ(pending().action_type, CMD_catch) << "after a dash of " << last_dash;
  }
}

TEST_F(StrongTest, TacklesAnOpponentOnTheBallOnlyWhenItIsLikelyAndUpfield) {
  SP_tackle_dist = 2;
  SP_tackle_width = 1.25f;
  SP_tackle_exponent = 6;
  struct Case {
    const char *what;
    AngleDeg body;
    Vector ball;  // from the player
    Vector opponent;
    bool tackles;
  } const cases[] = {
      {"opponent on the ball just out of kicking reach", 0, {1.3f, 0}, {1.9f, 0.3f}, true},
      {"ball loose, nobody on it", 0, {1.3f, 0}, {15, 10}, false},
      {"ball beyond the tackle's reach", 0, {2.2f, 0}, {2.8f, 0.3f}, false},
      {"facing our own goal", 180, {-1.3f, 0}, {-1.9f, 0.3f}, false},
  };
  const Vector me(-20, 5);
  for (const Case &c : cases) {
    Localise(me, c.body);
    PlaceBall(me + c.ball, 1, Vector(), 1);
    Put('r', 7, me + c.opponent);
    Decide();
    EXPECT_EQ(pending().action_type == CMD_tackle, c.tackles) << c.what;
  }
}

TEST_F(StrongTest, TellsADribblerFromAPassAndALooseBall) {
  struct Case {
    const char *what;
    Vector opponent;  // from the ball
    Vector ball_vel;
    Vector me;  // from the ball
    bool dribbler;
  } const cases[] = {
      {"opponent on a still ball", {0.9f, 0}, {}, {-6, 3}, true},
      {"opponent a stride behind the ball he pushed on", {2, 0}, {-0.6f, 0}, {-6, 3}, true},
      {"opponent as near a pass flying by", {2, 0}, {-2, 0}, {-6, 3}, false},
      {"this player nearer the slow ball", {2, 0}, {-0.6f, 0}, {-1.5f, 0}, false},
      {"opponent too far from the ball", {4, 0}, {}, {-6, 3}, false},
  };
  const Vector ball(-20, 0);
  for (const Case &c : cases) {
    Localise(ball + c.me, 0);
    PlaceBall(ball, 1, c.ball_vel, 1);
    Put('r', 9, ball + c.opponent);
    EXPECT_EQ(me().Dribbler().has_value(), c.dribbler) << c.what;
  }
}

TEST_F(StrongTest, MeetsADribblerGoalSideInsteadOfChasingTheBall) {
  // He brings the ball down the middle towards our goal.
  const Vector ball(-20.5f, 0);
  PlaceBall(ball, 1, Vector(-0.6f, 0), 1);
  Put('r', 9, Vector(-19.5f, 0));

  // From upfield and aside, the defender runs for a point on the ball's way to the goal,
  // farther back than where he would cut the rolling ball off.
  Localise(Vector(-14, 8), 135);
  const Vector block = me().Block_Point();
  EXPECT_LT(block.x, ball.x - 1.5f);
  EXPECT_NEAR(block.y, 0, 0.1f);
  Decide();
  ASSERT_EQ(pending().action_type, CMD_turn);
  EXPECT_NEAR(pending().action_angle, me().AngleToFromBody(block), 3);

  // Already goal side of him, the defender waits facing the ball for the tackle instead of
  // running into him.
  Localise(Vector(-22.6f, 0.2f), 0);
  EXPECT_LT(me().Block_Point().dist(me().MyPos()), 0.7f);
  Decide();
  EXPECT_EQ(pending().action_type, CMD_turn);
}

TEST_F(StrongTest, MarksTheOpponentsNearestOurGoalFirst) {
  // Who goes for the ball is cached by cycle.
  AtCycle(FreshCycle());
  // They have the ball out wide; a teammate is going for it.
  PlaceBall(Vector(-25, 20), 1, Vector(), 1);
  Put('r', 9, Vector(-24.5f, 20.5f));
  Put('l', 4, Vector(-26, 19));
  // The man in front of our goal and one farther out; this player is a little nearer the
  // second, a teammate far from the first.
  const Vector front(-44, 2);
  const Vector out(-36, -8);
  Put('r', 10, front);
  Put('r', 11, out);
  Put('l', 3, Vector(-30, -10));
  for (Unum n = 5; n <= 9; ++n) Put('l', n, Vector(5, 5.0f * static_cast<float>(n - 7)));
  Localise(Vector(-40, -2), 0);

  const std::optional<Vector> marked = me().Marked_Opponent();
  ASSERT_TRUE(marked.has_value());
  EXPECT_LT(marked->dist(front), 0.1f) << "the man in front of goal first";
  const Vector place = me().Field_Place();
  EXPECT_LT(place.x, front.x);
  EXPECT_LT(place.dist(front), 2);
  EXPECT_EQ(me().Positioning_Power(place), SP_max_power) << "runs to catch up with him";

  // Nobody marks with the ball in their half, or with marking off.
  PlaceBall(Vector(15, 20), 1, Vector(), 1);
  Put('r', 9, Vector(15.5f, 20.5f));
  Put('l', 4, Vector(14, 19));
  EXPECT_FALSE(me().Marked_Opponent().has_value());
  PlaceBall(Vector(-25, 20), 1, Vector(), 1);
  Put('r', 9, Vector(-24.5f, 20.5f));
  Put('l', 4, Vector(-26, 19));
  EXPECT_TRUE(me().Marked_Opponent().has_value());
  CP_strong_mark_distance = 0;
  EXPECT_FALSE(me().Marked_Opponent().has_value());
}

TEST_F(StrongTest, CountsADribbledBallAsTheirsWhenTakingItsPlace) {
  AtCycle(FreshCycle());
  // He pushes the ball ahead, slowly, towards a teammate of ours who would reach it first.
  PlaceBall(Vector(-30, 10), 1, Vector(-0.8f, 0), 1);
  Put('r', 9, Vector(-29.2f, 10.4f));
  Put('l', 6, Vector(-34, 10));
  // His partner waits in front of our goal; this player is the nearest to mark him.
  const Vector front(-44, 0);
  Put('r', 10, front);
  Localise(Vector(-45, -2), 0);
  ASSERT_EQ(me().PR_TeamInPossession(), me().MySide()) << "the race to the ball says ours";

  EXPECT_EQ(me().Possession(), me().TheirSide());
  const std::optional<Vector> marked = me().Marked_Opponent();
  ASSERT_TRUE(marked.has_value());
  EXPECT_LT(marked->dist(front), 0.1f);
  EXPECT_LT(me().Field_Place().dist(front), 2);
}

TEST_F(StrongTest, RunsToAMovingPlaceWithoutTurningAfterEveryDegree) {
  model().stamina = SP_stamina_max;
  model().effort = 1;
  struct Case {
    const char *what;
    Vector target;  // from the player, who faces along +x
    float tolerance;
    int action;
    float power_sign;  // of the dash
  } const cases[] = {
      {"far ahead, 8 degrees off, a dash passes within the tolerance",
       {9.9f, 1.4f},
       2,
       CMD_dash,
       1},
      {"far ahead, 20 degrees off", {9.4f, 3.4f}, 2, CMD_turn, 0},
      {"near behind: backs up", {-3, 0.2f}, 0.5f, CMD_dash, -1},
      {"a little past the backing range, already backing", {-6, 0.3f}, 0.5f, CMD_dash, -1},
      {"far behind: turns round", {-9, 0.3f}, 0.5f, CMD_turn, 0},
      {"near, behind the shoulder: turns its back to it", {-1, 3}, 0.5f, CMD_turn, 0},
      {"within the tolerance: stays", {0.4f, 0.2f}, 0.5f, CMD_none, 0},
  };
  const Vector me_at(-20, 0);
  for (const Case &c : cases) {
    Localise(me_at, 0);
    pending().clear_types();
    me().cmd = CMD_none;
    me().Go_To_Place(me_at + c.target, c.tolerance, 60);
    EXPECT_EQ(pending().action_type, c.action) << c.what;
    if (c.power_sign != 0) {
      EXPECT_GT(pending().action_power * c.power_sign, 0) << c.what;
    }
  }
  // Turning its back to a near place: the back then points at it.
  Localise(me_at, 0);
  pending().clear_types();
  me().cmd = CMD_none;
  me().Go_To_Place(me_at + Vector(-1, 3), 0.5f, 60);
  EXPECT_NEAR(pending().action_angle, Vector(-1, 3).dir() - 180, 1);
}

TEST_F(StrongTest, LeavesTheGoaliesSetPiecesToTheGoalie) {
  const Vector me(-45, -8);
  Localise(me, 0);
  PlaceBall(me + Vector(0.6f, 0), 1, Vector(), 1);
  for (const Pmode mode : {PM_My_Goal_Kick, PM_My_Goalie_Free_Kick}) {
    InMode(mode);
    Decide();
    EXPECT_NE(pending().action_type, CMD_kick) << mode;
  }
  InMode(PM_Play_On);
  Decide();
  EXPECT_EQ(pending().action_type, CMD_kick);
}

TEST_F(StrongTest, TheSetPieceTakerFacesABallBehindItBeforeItKicks) {
  InMode(PM_My_Kick_In);
  me().possible_wait_play_on = FALSE;
  me().I_begin_the_game = TRUE;
  Localise(Vector(-10, 0), 180);  // the ball behind: a weak touch
  PlaceBall(Vector(-9.3f, 0), 1, Vector(), 1);
  me().count_wait_play_on = 20;
  Decide();
  EXPECT_EQ(pending().action_type, CMD_turn);
  EXPECT_FALSE(me().kicked_set_piece);
  // Time is up: the kick goes, weak or not.
  me().count_wait_play_on = 40;
  Decide();
  EXPECT_EQ(pending().action_type, CMD_kick);
  EXPECT_TRUE(me().kicked_set_piece);
}

TEST_F(StrongTest, KeepsTheAccountOfTheHalfsStaminaCapacity) {
  SP_half_time = 300;  // 3000 cycles
  SP_stamina_capacity = 130600;
  SP_stamina_max = 8000;
  SP_effort_dec_thr = 0.3f;  // a reserve of 2400
  model().recovery = 1;
  const auto spare_after = [&](int cycle, float stamina) {
    AtCycle(cycle);
    model().stamina = stamina;
    me().Count_Recovery();
    return me().Spare_Power();
  };
  // Fresh: all of the capacity and the stamina above the reserve, over the half's cycles.
  EXPECT_NEAR(spare_after(10, 8000), (8000 - 2400 + 130600) / 2990.0, 1e-3);
  // At the maximum nothing is recovered, so nothing is spent.
  EXPECT_NEAR(spare_after(110, 8000), (8000 - 2400 + 130600) / 2890.0, 1e-3);
  // Below it, 45 a cycle comes back from the capacity.
  EXPECT_NEAR(spare_after(1110, 5000), (5000 - 2400 + 130600 - 45000) / 1890.0, 1e-3);
  // 1880 more such cycles leave 1000 of the capacity for the last ten.
  EXPECT_NEAR(spare_after(2990, 3000), (3000 - 2400 + 1000) / 10.0, 1e-3);
  // The second half starts afresh.
  EXPECT_NEAR(spare_after(3000, 3000), (3000 - 2400 + 130600) / 3000.0, 1e-3);
  // Positioning is paid from it, at the parameter's power at most and never a crawl.
  EXPECT_LE(me().Positioning_Power(Vector(-10, 0)), CP_strong_positioning_power);
  EXPECT_NEAR(spare_after(5990, 2400), 0, 1e-3);
  EXPECT_GT(me().Positioning_Power(Vector(-10, 0)), 0);
}

// A dribbled ball is still within reach the cycle after the kick; kicked again it would run
// away twice as fast, so the dribbler runs after it until it is to be met.
TEST_F(StrongTest, RunsAfterItsDribbleInsteadOfKickingItAgain) {
  InMode(PM_Play_On);
  model().effort = 1;
  AtCycle(100);
  OnTheBall(Vector(0, 0));
  Put('r', 5, Vector(-5, 25));  // nobody near, nobody to pass to
  const float rate = me().BallKickRate();
  Decide();
  ASSERT_EQ(pending().action_type, CMD_kick) << "the dribble's kick";
  const float power = pending().action_power;
  const AngleDeg dir = pending().action_angle;
  const Vector kicked = Polar2Vector(power * rate, dir);

  // The player was running when it kicked, and coasted on meanwhile.
  AtCycle(101);
  Localise(Vector(0.6f, 0), 0);
  PlaceBall(Vector(0.6f, 0) + kicked, 1, kicked * 0.94f, 1);
  ASSERT_TRUE(me().BallKickable()) << "the case needs the ball still within reach";
  Decide();
  EXPECT_EQ(pending().action_type, CMD_dash);
  EXPECT_GT(pending().action_power, 0);
}

// Opponents out of sight are missing from the model: a pass goes where the last sights looked,
// and unpressed the passer looks there first.
TEST_F(StrongTest, LooksAlongAPassBeforePlayingIt) {
  InMode(PM_Play_On);
  AtCycle(200);
  OnTheBall(Vector(0, 0));
  Put('l', 9, Vector(0, 15));  // to the left of the body's line, in the neck's range
  Put('r', 5, Vector(6, -2));  // blocks the dribble upfield, presses nobody
  Put('r', 6, Vector(-3, -4));
  MarkSight();  // this sight looked straight ahead
  Decide();
  EXPECT_NE(pending().action_type, CMD_kick) << "no pass where it has not looked";
  ASSERT_EQ(pending().turn_neck_type, CMD_turn_neck);
  const AngleDeg look = pending().turn_neck_angle;
  EXPECT_GT(look, 45) << "the neck turns towards the receiver";

  AtCycle(201);
  OnTheBall(Vector(0, 0));
  model().SetMyNeckRelAng(look);
  MarkSight();
  Decide();
  EXPECT_EQ(pending().action_type, CMD_kick) << "seen, the pass goes";
}

// The goalie's ball goes to a teammate only when the pass is far safer than open play asks;
// a man pressed near our area gets nothing, and the ball is cleared long and upfield.
TEST_F(StrongTest, TheGoalieClearsLongUnlessAPassIsFarSafe) {
  CP_goalie = 1;
  CP_strong_pass_margin = 2;
  me().started = TRUE;
  model().stamina = SP_stamina_max;
  model().effort = 1;
  struct Case {
    const char *what;
    Vector rival;
    bool passes;
  } const cases[] = {
      {"the receiver free", {-20, 30}, true},
      // Open play would pass here: the ball keeps a lead of three cycles.
      {"a rival not far from the receiver", {-10, -12}, false},
  };
  for (const Case &c : cases) {
    InMode(PM_Play_On);
    Localise(Vector(-48, 0), 0);
    PlaceBall(Vector(-47.4f, 0), 1, Vector(), 1);
    Put('l', 3, Vector(-30, -18));
    Put('r', 9, c.rival);
    me().Goalie_Pass();
    ASSERT_EQ(pending().action_type, CMD_kick) << c.what;
    const Vector kicked = Polar2Vector(pending().action_power, pending().action_angle);
    const AngleDeg to_receiver = (Vector(-30, -18) - Vector(-47.4f, 0)).dir();
    EXPECT_EQ(std::fabs(kicked.dir() - to_receiver) < 15, c.passes) << c.what;
    if (!c.passes) {
      EXPECT_LT(std::fabs(kicked.dir()), 75) << c.what << ": upfield";
      EXPECT_GT(pending().action_power, 90) << c.what << ": long";
    }
    pending().clear_types();
  }
}

// Near the ball the view narrows for a sight every cycle; it widens again only a few metres
// farther, so that a ball at the edge does not flip it every cycle.
TEST_F(StrongTest, NarrowsItsViewNearTheBall) {
  InMode(PM_Play_On);
  struct Case {
    const char *what;
    Vwidth now;
    float ball_distance;
    std::optional<Vwidth> change;
  } const cases[] = {
      {"far, normal", VW_Normal, 30, std::nullopt},
      {"near, normal", VW_Normal, 8, VW_Narrow},
      {"between, narrow", VW_Narrow, 14, std::nullopt},
      {"between, normal", VW_Normal, 14, std::nullopt},
      {"far, narrow", VW_Narrow, 20, VW_Normal},
  };
  for (const Case &c : cases) {
    player().ViewWidth = c.now;
    Localise(Vector(0, 0), 0);
    PlaceBall(Vector(-c.ball_distance, 3), 1, Vector(), 1);
    Put('r', 9, Vector(-c.ball_distance - 1, 3));
    Decide();
    EXPECT_EQ(pending().change_view_type == CMD_change_view, c.change.has_value()) << c.what;
    if (c.change) {
      EXPECT_EQ(pending().change_view_width, *c.change) << c.what;
    }
  }
}

}  // namespace
