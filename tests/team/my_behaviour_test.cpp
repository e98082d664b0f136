// The field player's decision tree: construction, the play-mode table, before kick-off,
// the own set piece and the choices of open play.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "config/client_params.h"
#include "support/fresh_cycle.h"
#include "support/temp_dir.h"
#include "team/team_fixture.h"

namespace {

namespace fs = std::filesystem;

class MyBehaviourTest : public TeamTest {
 protected:
  // The next decision at cycle t on a running clock, the first since a sight.
  void Decide(int t) {
    AtCycle(t);
    DecideNow();
  }
  // The next decision on the clock stopped at cycle 0, sub-step s.
  void DecideStopped(int s) {
    player().LastTime = player().CurrentTime;
    player().CurrentTime = Time(0, s);
    DecideNow();
  }
  void DecideNow() {
    MarkSight();
    player().FirstActionOpSinceLastSight = TRUE;
    pending().clear_types();
    me().Behave();
  }
  // Everybody but the player itself forgotten.
  void NobodyElse() {
    for (int i = 1; i < model().num_players; ++i) model().Players[i].gconf = 0;
    model().CleanAllPlayers();
  }
  bool SentNothing() {
    return !pending().action_valid() && !pending().turn_neck_valid() &&
           !pending().change_view_valid() && !pending().say_valid();
  }
};

TEST_F(MyBehaviourTest, StartsWithBothFormationsAndNoPlayInProgress) {
  // Player 2's places for a ball on the centre spot, as data/obrona.txt and data/atak.txt
  // give them.
  expect_near(me().FormationPos(me().FormObrona, 0, 0), Vector(-31, -19));
  expect_near(me().FormationPos(2, me().FormObrona), me().FormationPos(me().FormObrona));
  EXPECT_EQ(me().queue->player, &me());
  EXPECT_TRUE(me().possible_wait_play_on);
  EXPECT_EQ(me().count_wait_play_on, 0);
  EXPECT_EQ(me().HKprogres, 0);
  EXPECT_EQ(me().DRprogres, 0);
  EXPECT_FALSE(me().started);
  EXPECT_FALSE(me().ballowner);
}

struct MissingCase {
  const char *name;
  bool has_defence, has_attack, defence_short;
  const char *message;
};

TEST_F(MyBehaviourTest, EndsTheProgramWhenAFormationCannotBeLoaded) {
  const MissingCase cases[] = {
      {"none", false, false, false, "Can't load formation file \"obrona.frm\"!"},
      {"defence only", true, false, false, "Can't load formation file \"atak.frm\"!"},
      {"short defence", true, true, true, "Can't load formation file \"obrona.frm\"!"},
  };
  const fs::path data = QUORVEX_BUILD_DATA;
  for (const MissingCase &c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir("quorvex-formations");
    ASSERT_TRUE(dir.made());
    if (c.has_defence) fs::copy_file(data / "obrona.frm", dir.path() / "obrona.frm");
    if (c.has_attack) fs::copy_file(data / "atak.frm", dir.path() / "atak.frm");
    if (c.defence_short) fs::resize_file(dir.path() / "obrona.frm", kFormationFileSize - 1);
    EXPECT_EXIT(
        {
          if (chdir(dir.path().c_str()) != 0) std::_Exit(3);
          MyBehaviour team(&player());
        },
        ::testing::ExitedWithCode(1), std::string("Quorvex CRITICAL ERROR: ") + c.message);
  }
}

// The modes in which the referee, not the team, has the game: nothing is sent, even with
// the ball at the player's feet.
TEST_F(MyBehaviourTest, SendsNothingInTheModesAfterExtendedTime) {
  Localise(Vector(0, 0), 0);
  PlaceBall(Vector(0.5f, 0));
  for (const Pmode mode :
       {PM_Pause, PM_My_Penalty_kick, PM_Their_Penalty_kick, PM_Foul, PM_Human, PM_Back_Pass}) {
    SCOPED_TRACE(mode);
    InMode(mode);
    Decide(20);
    EXPECT_TRUE(SentNothing());
    EXPECT_EQ(me().cmd, CMD_none);
  }
}

// Without knowing where it stands a field player shows which branch it took: open play
// scans with the neck, an own set piece scans with the body.
TEST_F(MyBehaviourTest, PlaysEachModeByItsBranch) {
  PlaceBall(Vector(-10, -10));
  struct ModeCase {
    Pmode mode;
    CMDType action, neck;
  };
  const ModeCase cases[] = {
      {PM_Play_On, CMD_none, CMD_turn_neck},
      {PM_My_Goal_Kick, CMD_none, CMD_turn_neck},  // the goalie takes it
      {PM_My_Goalie_Free_Kick, CMD_none, CMD_turn_neck},
      {PM_Their_Free_Kick, CMD_none, CMD_turn_neck},
      {PM_Drop_Ball, CMD_none, CMD_turn_neck},
      {PM_Time_Up, CMD_none, CMD_turn_neck},
      {PM_My_Kick_In, CMD_turn, CMD_none},
      {PM_My_Corner_Kick, CMD_turn, CMD_none},
      {PM_My_Offside_Kick, CMD_turn, CMD_none},
  };
  for (const ModeCase &c : cases) {
    SCOPED_TRACE(c.mode);
    InMode(c.mode);
    Decide(FreshCycle());
    EXPECT_EQ(pending().action_type, c.action);
    EXPECT_EQ(pending().turn_neck_type, c.neck);
  }
}

TEST_F(MyBehaviourTest, MovesToItsDefencePlaceOnTheThirdStoppedStep) {
  InMode(PM_Before_Kick_Off);
  player().ViewQuality = VQ_Low;  // so that the change to high quality shows
  Localise(Vector(-31, 0), 0);
  for (int s = 0; s <= 2; ++s) {
    DecideStopped(s);
    EXPECT_TRUE(SentNothing()) << s;
  }
  DecideStopped(3);
  ASSERT_EQ(pending().action_type, CMD_move);
  EXPECT_FLOAT_EQ(pending().action_x, -31);
  EXPECT_FLOAT_EQ(pending().action_y, -19);
  ASSERT_TRUE(pending().change_view_valid());
  EXPECT_EQ(pending().change_view_qual, VQ_High);
  EXPECT_EQ(pending().change_view_width, VW_Normal);

  // Placed: facing the opponents' goal it only looks round; turned away, it turns to it.
  DecideStopped(4);
  EXPECT_NE(pending().action_type, CMD_move);
  EXPECT_EQ(pending().action_type, CMD_none);
  EXPECT_EQ(pending().turn_neck_type, CMD_turn_neck);
  Localise(Vector(-31, 0), 90);
  DecideStopped(5);
  ASSERT_EQ(pending().action_type, CMD_turn);

  // After a goal the clock stops afresh and the player lines up again.
  DecideStopped(1);
  EXPECT_TRUE(SentNothing());
  DecideStopped(3);
  EXPECT_EQ(pending().action_type, CMD_move);
}

TEST_F(MyBehaviourTest, NeverLinesUpInTheOpponentsHalf) {
  InMode(PM_Before_Kick_Off);
  // Player 2's place for a ball on the centre spot moved to x = 3: the centre node of its
  // table (column 2, row 2).
  me().FormObrona->PForm[1].Set(2, 2, Vector(3, -19));
  DecideStopped(0);
  DecideStopped(3);
  ASSERT_EQ(pending().action_type, CMD_move);
  EXPECT_FLOAT_EQ(pending().action_x, -0.5f);
  EXPECT_FLOAT_EQ(pending().action_y, -19);
}

TEST_F(MyBehaviourTest, SaysSoWhenItDoesNotKnowWhereItStandsBeforeKickOff) {
  InMode(PM_Before_Kick_Off);
  DecideStopped(0);
  DecideStopped(3);
  ::testing::internal::CaptureStdout();
  DecideStopped(4);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "nie znam polozenia\n");
}

TEST_F(MyBehaviourTest, DropsAKickOrDribbleInProgressWhenLost) {
  InMode(PM_Play_On);
  PlaceBall(Vector(0, 0));
  me().HKprogres = 2;
  me().DRprogres = 1;
  Decide(FreshCycle());
  EXPECT_EQ(me().HKprogres, 0);
  EXPECT_EQ(me().DRprogres, 0);
  EXPECT_EQ(pending().action_type, CMD_none);
  EXPECT_EQ(pending().turn_neck_type, CMD_turn_neck);
}

// An own kick-in near player 2's place: it takes it, waits and looks round, then plays
// the ball on its twentieth decision; a new set piece after open play starts the count
// again.
TEST_F(MyBehaviourTest, TheTakerWaitsTwentyDecisionsBeforeItKicks) {
  InMode(PM_My_Kick_In);
  Localise(Vector(-31, -33), 90);
  PlaceBall(Vector(-31, -32.5f));
  int t = FreshCycles(23);  // one for each decision
  for (int decision = 1; decision <= 20; ++decision) {
    SCOPED_TRACE(decision);
    Decide(t++);
    EXPECT_TRUE(me().I_begin_the_game);
    EXPECT_EQ(me().count_wait_play_on, decision);
    if (decision < 17) {
      EXPECT_EQ(pending().action_type, CMD_turn);
    } else if (decision < 20) {
      EXPECT_EQ(pending().action_type, CMD_none);
      EXPECT_EQ(pending().turn_neck_type, CMD_turn_neck);
    } else {
      EXPECT_EQ(pending().action_type, CMD_kick);
    }
  }
  // The next own set piece straight after keeps counting; open play in between resets.
  InMode(PM_My_Free_Kick);
  Decide(t++);
  EXPECT_EQ(me().count_wait_play_on, 21);
  InMode(PM_Play_On);
  Decide(t++);
  InMode(PM_My_Free_Kick);
  Decide(t++);
  EXPECT_EQ(me().count_wait_play_on, 1);
}

TEST_F(MyBehaviourTest, OthersTakeTheirPlacesAtAnOwnSetPiece) {
  InMode(PM_My_Corner_Kick);
  // The corner on the far right: player 2, the left back, is nowhere near it. It stands
  // 20 m straight in front of its place, facing it, and runs there.
  PlaceBall(Vector(52, 33.5f));
  const Vector place = me().FormationPos(me().FormAtak, Vector(52, 33.5f));
  Localise(place + Vector(20, 0), 180);
  Decide(FreshCycle());
  EXPECT_FALSE(me().I_begin_the_game);
  ASSERT_EQ(pending().action_type, CMD_dash);
  EXPECT_GT(pending().action_power, 0);
}

TEST_F(MyBehaviourTest, TalksAboutANearBallOnlyWhenItDoesNotChaseIt) {
  InMode(PM_Play_On);
  Localise(Vector(-20, 0), 0);
  struct TalkCase {
    Vector ball;
    bool says;
  };
  const TalkCase cases[] = {{Vector(-9, 0), true}, {Vector(1, 0), false}};
  PlayerObject &mate = Take('l', 3, Vector());
  for (const TalkCase &c : cases) {
    SCOPED_TRACE(c.ball.x);
    const int t = FreshCycle();
    AtCycle(t);
    mate.gpos = c.ball - Vector(0.5f, 0);  // teammate 3 is on the ball
    mate.gtime = player().CurrentTime;
    PlaceBall(c.ball);
    Decide(t);
    EXPECT_EQ(pending().say_valid(), c.says);
  }
}

// Open play with the ball at the feet (0.5 m ahead at rest) and teammate 5 well placed
// further up: inside 30 m of their goal the player shoots (the hard kick's first step
// leaves a kick in progress); from 30 m on it passes, one plain kick.
TEST_F(MyBehaviourTest, ShootsOnlyInsideThirtyMetresOfTheirGoal) {
  InMode(PM_Play_On);
  struct ShotCase {
    float to_goal;
    bool shoots;
  };
  const ShotCase cases[] = {{29.9f, true}, {30, false}};
  for (const ShotCase &c : cases) {
    SCOPED_TRACE(c.to_goal);
    const int t = FreshCycle();
    AtCycle(t);
    NobodyElse();
    const Vector mine(52.5f - c.to_goal, 0);
    Localise(mine, 0);
    PlaceBall(mine + Vector(0.5f, 0));
    Take('l', 5, mine + Vector(10, 8));
    me().HKprogres = 0;
    Decide(t);
    ASSERT_EQ(pending().action_type, CMD_kick);
    EXPECT_EQ(me().HKprogres != 0, c.shoots);
  }
}

// Nobody to pass to, the ball at the feet at (0.5, 0): with an opponent within 3 m of the
// player, or a player of unknown team within 3 m of the ball, the ball is played away;
// otherwise the player dribbles on (a dribble step is left in progress).
TEST_F(MyBehaviourTest, DribblesUnlessSomebodyIsWithinThreeMetres) {
  InMode(PM_Play_On);
  struct PressureCase {
    const char *what;
    char side;
    Vector at;
    bool dribbles;
  };
  const PressureCase cases[] = {
      {"opponent 3 m from me", 'r', Vector(0, -3), false},
      {"opponent 3.1 m from me", 'r', Vector(0, -3.1f), true},
      // 3.04 m from me: only the distance to the ball counts for them.
      {"unknown 3 m from the ball", '?', Vector(0.5f, -3), false},
      {"unknown 3.1 m from the ball", '?', Vector(0.5f, -3.1f), true},
  };
  for (const PressureCase &c : cases) {
    SCOPED_TRACE(c.what);
    const int t = FreshCycle();
    AtCycle(t);
    NobodyElse();
    Localise(Vector(0, 0), 0);
    PlaceBall(Vector(0.5f, 0));
    Take(c.side, c.side == '?' ? 0 : 7, c.at);
    me().DRprogres = 0;
    Decide(t);
    ASSERT_EQ(pending().action_type, CMD_kick);
    EXPECT_EQ(me().DRprogres != 0, c.dribbles);
  }
}

// Nobody near, the ball at the feet at (0.5, 0), five opponents round it 10 m off: the
// room round the ball itself scores best on the map, but its centre is the ball's own
// spot. The dribble goes into a free sector instead of nudging the ball where it lies.
TEST_F(MyBehaviourTest, AFreePlayerDribblesIntoFreeSpace) {
  InMode(PM_Play_On);
  const int t = FreshCycle();
  AtCycle(t);
  NobodyElse();
  Localise(Vector(0, 0), 0);
  const Vector ball(0.5f, 0);
  PlaceBall(ball);
  for (Unum n = 2; n <= 6; ++n) Take('r', n, ball + Polar2Vector(10, 36.0f + 72.0f * n));
  ASSERT_LT(me().SelectBallDestinationUsingRMap(TRUE).dist(ball), 0.1f);
  Decide(t);
  ASSERT_EQ(pending().action_type, CMD_kick);
  EXPECT_NE(me().DRprogres, 0);
  EXPECT_GT(me().DRpos.dist(ball), 3);
}

// An own kick-in near player 2's place, the taker on the ball and nobody to pass to: its
// kick is a single touch, even to a target too far for one; afterwards, in open play, it
// leaves the ball alone until another player has come within reach of it.
TEST_F(MyBehaviourTest, TheTakerTouchesTheBallOnceUntilSomebodyElseHas) {
  InMode(PM_My_Kick_In);
  NobodyElse();
  const Vector taker(-31, -33);
  const Vector ball(-31, -32.5f);
  Localise(taker, 90);
  PlaceBall(ball);
  int t = FreshCycles(24);  // one for each decision
  for (int decision = 1; decision < 20; ++decision) Decide(t++);
  ASSERT_TRUE(me().I_begin_the_game);
  Decide(t++);
  ASSERT_EQ(pending().action_type, CMD_kick);
  EXPECT_EQ(me().HKprogres, 0) << "no kick left in progress";
  EXPECT_TRUE(me().kicked_set_piece);

  // Play on; the kick went out weak and the ball lies kickable at the taker's feet.
  InMode(PM_Play_On);
  Localise(taker, 90);
  Decide(t++);
  EXPECT_NE(pending().action_type, CMD_kick);
  EXPECT_TRUE(me().kicked_set_piece);
  // Further off, our man nearest the ball does not run at it either.
  Localise(ball + Vector(0, -5), 90);
  Decide(t++);
  EXPECT_FALSE(pending().action_type == CMD_dash && pending().action_power > 0 &&
               std::fabs(me().AngleToFromBody(ball)) < 10)
      << "runs at the ball";

  // An opponent on the ball: the taker may play it again.
  Localise(taker, 90);
  Take('r', 9, ball + Vector(0, 0.8f));
  Decide(t++);
  EXPECT_FALSE(me().kicked_set_piece);
  EXPECT_EQ(pending().action_type, CMD_kick);

  // Any call but play on ends the wait too.
  me().kicked_set_piece = TRUE;
  InMode(PM_Their_Kick_In);
  Decide(t++);
  EXPECT_FALSE(me().kicked_set_piece);
}

// The taker walking to the ball keeps it in view with its neck.
TEST_F(MyBehaviourTest, TheTakerLooksAtTheBallOnItsWay) {
  InMode(PM_My_Kick_In);
  Localise(Vector(-31, -28), 90);
  PlaceBall(Vector(-31, -33.5f));
  model().neck_rel_ang = 90;
  Decide(FreshCycle());
  ASSERT_TRUE(me().I_begin_the_game);
  EXPECT_NE(pending().action_type, CMD_kick);
  EXPECT_EQ(pending().turn_neck_type, CMD_turn_neck);
}

// The ball at (10, 0), teammate 3 (our man nearest it) at (8.8, 0), opponent 7 at
// (10.5, 0) first on it. A second teammate goes for it: the one nearest the ball among
// those nearer to it than to opponent 7, the lower number on equal distances. Whoever does
// not go runs to his place for the ball at (10, 0): (-27.5714, -19) in defence,
// (-9.4286, -26) in attack.
TEST_F(MyBehaviourTest, TheSecondNearestManPressesTheOpponentOnTheBall) {
  InMode(PM_Play_On);
  const Vector ball(10, 0);
  const Vector first_on_it(10.5f, 0);
  const Vector defence(-31 + 9 * 10 / 26.25f, -19);
  const Vector attack(-14 + 12 * 10 / 26.25f, -26);
  struct ChaseCase {
    const char *what;
    Vector mine, other, opponent;  // other: teammate 4
    Vector runs_to;
  };
  const ChaseCase cases[] = {
      // Me and 4 each 45 (squared) from the ball, 51.25 from the opponent.
      {"equal distances: the lower number", Vector(4, -3), Vector(4, 3), first_on_it, ball},
      // 4: 20 from the ball, 24.25 from the opponent.
      {"4 is nearer", Vector(4, -3), Vector(6, 2), first_on_it, defence},
      // Me 25 from the ball, 21.25 from the opponent; 4 far back.
      {"I am nearer the opponent", Vector(14, -3), Vector(-20, 30), first_on_it, defence},
      // Teammate 3 gets there before the opponent 4 m away: our ball, nobody presses.
      {"our ball", Vector(4, -3), Vector(-20, 30), Vector(10, 4), attack},
  };
  for (const ChaseCase &c : cases) {
    SCOPED_TRACE(c.what);
    const int t = FreshCycle();
    AtCycle(t);
    NobodyElse();
    Localise(c.mine, 0);
    PlaceBall(ball);
    Take('r', 7, c.opponent);
    Take('l', 3, Vector(8.8f, 0));
    Take('l', 4, c.other);
    Decide(t);
    ASSERT_EQ(pending().action_type, CMD_turn);
    EXPECT_NEAR(pending().action_angle, (c.runs_to - c.mine).dir(), 1e-3f);
  }
}

// Teammate 5 has the ball at B = (-20, -20); the player's place P (attack formation) is
// less than 20 m from it, so the usual tolerance is below 2. The player stands 2 m from
// its target: it stops there when the target was pulled back to the line or it is itself
// beyond the line (tolerance 2.5), and otherwise runs on.
TEST_F(MyBehaviourTest, KeepsFiveMetresOnsideOfTheOffsideLine) {
  InMode(PM_Play_On);
  const Vector ball(-20, -20);
  struct OffsideCase {
    const char *what;
    float line;  // MyOffsideLine - 5 - P.x
    float mine;  // my x - P.x
    bool runs;
  };
  const OffsideCase cases[] = {
      {"line far ahead", 20, -2, true},
      {"place beyond the line: target pulled back", -5, -7, false},
      {"me beyond the line, the place behind it", 0.5f, 2, false},
  };
  for (const OffsideCase &c : cases) {
    SCOPED_TRACE(c.what);
    const int t = FreshCycle();
    AtCycle(t);
    NobodyElse();
    PlaceBall(ball);
    Take('l', 5, ball + Vector(-0.5f, 0));
    const Vector place = me().FormationPos(me().FormAtak);
    const Vector mine = place + Vector(c.mine, 0);
    Localise(mine, 0);
    ASSERT_LT(mine.dist(ball), 20);
    model().my_offside_line = place.x + c.line + 5;
    Decide(t);
    EXPECT_EQ(pending().action_type == CMD_dash, c.runs);
  }
}

}  // namespace
