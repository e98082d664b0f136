// The primitive commands: the numbers and protocol text each writes into the pending
// record, their reports and clamps, and the dash guard's set-piece, stamina, acceleration
// and speed limits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "action/behaviour_fixture.h"
#include "config/client_params.h"
#include "config/hetro_player.h"
#include "config/server_params.h"
#include "support/error_capture.h"
#include "support/exact_text.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using Call = std::function<CMDType(BaseBehaviour &)>;

// The agent at `where`, facing along +x, standing still and fully rested, in play on;
// the player type as the server's parameters make it.
class CommandsTest : public BehaviourTest {
 protected:
  // HP[0] is replaced for every test because the tests change its inertia, extra stamina and dash
  // rate through type(), and a leftover rate would alter every expected number. The error list is
  // cleared last, so reports raised while setting up do not count against the test.
  void SetUp() override {
    BehaviourTest::SetUp();
    HP[0] = HetroPlayer();
    player().PlayMode = PM_Play_On;
    Place(Vector(0, 0));
    model().stamina = SP_stamina_max;
    model().effort = 1;
    model().recovery = 1;
    errors_.clear();
  }

  HetroPlayer &type() { return HP[0]; }

  void Place(Vector where, AngleDeg body = 0, AngleDeg neck_rel = 0) {
    Localise(where, body, neck_rel);
  }
  // Tests that want a distrusted velocity set vel_conf after this call, so that their own
  // confidence is the one that stands.
  void Moving(Vector vel) { model().SetMyVel(vel, player().CurrentTime); }
  // A command from an earlier call of this step, to see whether a later one keeps it.
  void StoreTurn() {
    // The agent stands still, so the inertia factor is 1 and the wanted 45 is also the moment
    // sent. A failed ASSERT only leaves this helper, not the calling test, which then goes on
    // without the stored turn.
    ASSERT_EQ(behaviour().Do_Turn(45), CMD_turn);
    errors_.clear();
  }
  // Type and text are checked together, as a refused command could leave one and overwrite the
  // other. No command under test here would write 45.00 itself, so the text can only come from
  // StoreTurn.
  void ExpectTurnKept(const std::string &what) {
    EXPECT_EQ(pending().action_type, CMD_turn) << what;
    EXPECT_STREQ(pending().action_command, "(turn 45.00)") << what;
  }

  // Tests clear this right before the call they examine, which lets them compare the whole list,
  // including its order, with what that one call should report.
  ErrorCapture errors_;
};

// --- What each command writes ---

TEST_F(CommandsTest, EachBodyActionWritesItsNumbersTextAndStep) {
  // A goalie in its own penalty area with the ball at its feet, so nothing is reported
  // but the move outside before kick-off.
  CP_goalie = 1;
  // The ball is put 0.5 m away, near enough for both kick and catch. At 5 m, as in the
  // out-of-range test further down, each of them adds a report.
  Place(Vector(-45, 0));
  PlaceBall(Vector(-44.5f, 0));
  AtCycle(42);
  // The field stored serves twice: it is the value the call must return and the type it must leave
  // in the record.
  struct Case {
    const char *what;
    Call call;
    CMDType stored;
    float power;
    float angle;
    const char *text;
    Reports reports;
  };
  // Angles end up above -180 and at most 180: 200 - 360 = -160, -390 + 360 = -30, and -180 itself
  // becomes 180. Tackle power is cut without a report, -250 to -100, whereas dash and kick keep an
  // excessive power and report it. At rest a turn is sent as wanted, so 30 stays 30.
  const Case cases[] = {
      {"turn", [](BaseBehaviour &b) { return b.Do_Turn(30); }, CMD_turn, 0, 30, "(turn 30.00)", {}},
      {"turn back: -180 is sent as 180",
       [](BaseBehaviour &b) { return b.Do_Turn(-180); },
       CMD_turn,
       0,
       180,
       "(turn 180.00)",
       {}},
      {"turn beyond half a circle",
       [](BaseBehaviour &b) { return b.Do_Turn(200); },
       CMD_turn,
       0,
       -160,
       "(turn -160.00)",
       {}},
      {"dash",
       [](BaseBehaviour &b) { return b.Do_Dash(55.5f); },
       CMD_dash,
       55.5f,
       0,
       "(dash 55.50)",
       {}},
      {"kick",
       [](BaseBehaviour &b) { return b.Do_Kick(80, 45); },
       CMD_kick,
       80,
       45,
       "(kick 80.00 45.00)",
       {}},
      {"kick direction normalised",
       [](BaseBehaviour &b) { return b.Do_Kick(80, -180); },
       CMD_kick,
       80,
       180,
       "(kick 80.00 180.00)",
       {}},
      {"catch",
       [](BaseBehaviour &b) { return b.Do_Catch(-390); },
       CMD_catch,
       0,
       -30,
       "(catch -30.00)",
       {}},
      {"tackle",
       [](BaseBehaviour &b) { return b.Do_Tackle(100); },
       CMD_tackle,
       100,
       0,
       "(tackle 100.00)",
       {}},
      {"tackle power held to the server's range",
       [](BaseBehaviour &b) { return b.Do_Tackle(-250); },
       CMD_tackle,
       -100,
       0,
       "(tackle -100.00)",
       {}},
      {"bye", [](BaseBehaviour &b) { return b.Do_Disconnect(); }, CMD_bye, 0, 0, "(bye)", {}},
  };
  for (const Case &c : cases) {
    // Stale numbers, so that a command that forgets one is caught.
    pending().action_power = pending().action_angle = 77;
    errors_.clear();
    EXPECT_EQ(c.call(behaviour()), c.stored) << c.what;
    EXPECT_EQ(pending().action_type, c.stored) << c.what;
    EXPECT_STREQ(pending().action_command, c.text) << c.what;
    EXPECT_EQ(pending().action_time, Time(42, 0)) << c.what;
    // A bye has no power or angle, so the 77s may remain and are not compared.
    if (c.stored != CMD_bye) {
      EXPECT_FLOAT_EQ(pending().action_power, c.power) << c.what;
      EXPECT_FLOAT_EQ(pending().action_angle, c.angle) << c.what;
    }
    EXPECT_EQ(errors_.reports(), c.reports) << c.what;
    // Nothing in the loop resets the neck, view and say slots, so a stray write by any case would
    // still be seen in the cases after it.
    EXPECT_FALSE(pending().turn_neck_valid() || pending().change_view_valid() ||
                 pending().say_valid())
        << c.what << ": only the body slot";
  }
}

// All four commands are given in one step and only then examined, so a command that spilled into
// another's slot would be caught. The mode has to be before kick-off, since a move in play on is
// reported and the last check wants no reports.
TEST_F(CommandsTest, MoveWritesItsTargetAndOtherSlotsTheirOwnTexts) {
  player().PlayMode = PM_Before_Kick_Off;
  AtCycle(42);
  EXPECT_EQ(behaviour().Do_Move(-10.5f, 3.25f), CMD_move);
  EXPECT_EQ(behaviour().Do_TurnNeck(-45), CMD_turn_neck);
  // The call takes quality first and width second, while the protocol text names the width first:
  // low and wide become "wide low".
  EXPECT_EQ(behaviour().Do_ChangeView(VQ_Low, VW_Wide), CMD_change_view);
  // The caller hands over the complete protocol text, and it is stored as given without being
  // wrapped again.
  EXPECT_EQ(behaviour().Do_Say("(say hello)"), CMD_say);

  const Command &cmd = pending();
  EXPECT_EQ(cmd.action_type, CMD_move);
  EXPECT_FLOAT_EQ(cmd.action_x, -10.5f);
  EXPECT_FLOAT_EQ(cmd.action_y, 3.25f);
  EXPECT_STREQ(cmd.action_command, "(move -10.50 3.25)");
  EXPECT_EQ(cmd.turn_neck_type, CMD_turn_neck);
  EXPECT_FLOAT_EQ(cmd.turn_neck_angle, -45);
  EXPECT_STREQ(cmd.turn_neck_command, "(turn_neck -45.00)");
  EXPECT_EQ(cmd.change_view_type, CMD_change_view);
  EXPECT_EQ(cmd.change_view_qual, VQ_Low);
  EXPECT_EQ(cmd.change_view_width, VW_Wide);
  EXPECT_STREQ(cmd.change_view_command, "(change_view wide low)");
  EXPECT_EQ(cmd.say_type, CMD_say);
  EXPECT_STREQ(cmd.say_command, "(say hello)");
  // Each slot has its own time stamp, and each must carry the current cycle. Do_Turn relies on the
  // neck's stamp to tell whether a neck turn belongs to the same step.
  for (const Time &t : {cmd.action_time, cmd.turn_neck_time, cmd.change_view_time, cmd.say_time}) {
    EXPECT_EQ(t, Time(42, 0));
  }
  EXPECT_THAT(errors_.reports(), IsEmpty());
}

// --- Reports: out-of-range arguments are reported, and stored all the same ---

TEST_F(CommandsTest, OutOfRangeArgumentsAreReportedAndStoredUnclamped) {
  struct Case {
    const char *what;
    Pmode mode;
    int goalie;
    Vector ball;
    Call call;
    const char *text;
    Reports reports;
  };
  const Vector at_feet(0.5f, 0);
  const Vector far_away(5, 0);
  // A negative dash is written as a positive power with the direction 180, so -120 gives "(dash
  // 120.00 180)". The dash guard leaves 120 alone because from rest it yields 120 * 0.006 = 0.72,
  // below both the acceleration cap of 1 and the top speed of 1.2. For moves the edges belong to
  // the own half: x = 0 and y = -34 pass, while 0.5 and 34.5 are reported.
  const Case cases[] = {
      {"dash above maxpower",
       PM_Play_On,
       0,
       far_away,
       [](BaseBehaviour &b) { return b.Do_Dash(120); },
       "(dash 120.00)",
       {"Can't dash that fast: 120.0"}},
      {"dash below minpower",
       PM_Play_On,
       0,
       far_away,
       [](BaseBehaviour &b) { return b.Do_Dash(-120); },
       "(dash 120.00 180)",
       {"Can't dash that 'slow': -120.0"}},
      {"kick out of reach",
       PM_Play_On,
       0,
       far_away,
       [](BaseBehaviour &b) { return b.Do_Kick(50, 0); },
       "(kick 50.00 0.00)",
       {"Can't kick a ball that's too far away"}},
      {"kick above maxpower",
       PM_Play_On,
       0,
       at_feet,
       [](BaseBehaviour &b) { return b.Do_Kick(120, 0); },
       "(kick 120.00 0.00)",
       {"Can't kick that hard"}},
      {"kick with negative power",
       PM_Play_On,
       0,
       at_feet,
       [](BaseBehaviour &b) { return b.Do_Kick(-5, 0); },
       "(kick -5.00 0.00)",
       {"Can't kick < 0"}},
      {"catch by a field player",
       PM_Play_On,
       0,
       at_feet,
       [](BaseBehaviour &b) { return b.Do_Catch(0); },
       "(catch 0.00)",
       {"Only goalies can catch"}},
      {"catch out of reach",
       PM_Play_On,
       1,
       far_away,
       [](BaseBehaviour &b) { return b.Do_Catch(0); },
       "(catch 0.00)",
       {"Can't catch a ball that's too far away"}},
      {"move during play",
       PM_Play_On,
       0,
       far_away,
       [](BaseBehaviour &b) { return b.Do_Move(-10, 0); },
       "(move -10.00 0.00)",
       {"Can only move in before kickoff mode (or after goalie catch)"}},
      {"move onto the own half's edges",
       PM_Before_Kick_Off,
       0,
       far_away,
       [](BaseBehaviour &b) { return b.Do_Move(0, -34); },
       "(move 0.00 -34.00)",
       {}},
      {"move into the other half",
       PM_Before_Kick_Off,
       0,
       far_away,
       [](BaseBehaviour &b) { return b.Do_Move(0.5f, 0); },
       "(move 0.50 0.00)",
       {"Must move to a place on the pitch"}},
      {"move behind the goal line",
       PM_Before_Kick_Off,
       0,
       far_away,
       [](BaseBehaviour &b) { return b.Do_Move(-53, 0); },
       "(move -53.00 0.00)",
       {"Must move to a place on the pitch"}},
      {"move beyond the side line",
       PM_Before_Kick_Off,
       0,
       far_away,
       [](BaseBehaviour &b) { return b.Do_Move(-10, 34.5f); },
       "(move -10.00 34.50)",
       {"Must move to a place on the pitch"}},
      {"goalie moves in its area after a catch",
       PM_My_Goalie_Free_Kick,
       1,
       far_away,
       [](BaseBehaviour &b) { return b.Do_Move(-40, 10); },
       "(move -40.00 10.00)",
       {}},
      {"goalie moves out of its area after a catch",
       PM_My_Goalie_Free_Kick,
       1,
       far_away,
       [](BaseBehaviour &b) { return b.Do_Move(-30, 0); },
       "(move -30.00 0.00)",
       {"Must move to a place within penalty area"}},
      {"a field player's move in a goalie free kick",
       PM_My_Goalie_Free_Kick,
       0,
       far_away,
       [](BaseBehaviour &b) { return b.Do_Move(-40, 10); },
       "(move -40.00 10.00)",
       {"Can only move in before kickoff mode (or after goalie catch)"}},
  };
  for (const Case &c : cases) {
    player().PlayMode = c.mode;
    CP_goalie = c.goalie;
    PlaceBall(c.ball);
    errors_.clear();
    // Any command type will do here, since the text already names the command. What matters is
    // that the call was not refused.
    EXPECT_NE(c.call(behaviour()), CMD_none) << c.what;
    EXPECT_STREQ(pending().action_command, c.text) << c.what;
    EXPECT_EQ(errors_.reports(), c.reports) << c.what;
  }
}

// A number that is not finite, passed in or made from a damaged model, never reaches the
// server: the command is refused, reported, and the record keeps what the step stored.
TEST_F(CommandsTest, ANumberThatIsNotFiniteIsRefusedWithoutTouchingTheRecord) {
  // These must be constexpr: the lambdas below read them without a capture, which the language
  // does not allow for a plain const float local.
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  CP_goalie = 1;
  struct Case {
    const char *what;
    // Runs after the record has been filled, just before the call under test. It is a
    // std::function because one case needs to capture the fixture.
    std::function<void()> damage;
    Call call;
  };
  // In the third case the argument is a harmless 30. The NaN comes in through the speed, which
  // multiplies the wanted turn, so checking the argument alone would not be enough: the computed
  // moment has to be checked as well.
  const Case cases[] = {
      {"turn by NaN", [] {}, [](BaseBehaviour &b) { return b.Do_Turn(kNaN); }},
      {"turn by infinity", [] {}, [](BaseBehaviour &b) { return b.Do_Turn(-kInf); }},
      {"turn at a speed not known", [this] { Moving(Vector(kNaN, 0)); },
       [](BaseBehaviour &b) { return b.Do_Turn(30); }},
      {"dash with NaN", [] {}, [](BaseBehaviour &b) { return b.Do_Dash(kNaN); }},
      {"kick with NaN", [] {}, [](BaseBehaviour &b) { return b.Do_Kick(kNaN, 0); }},
      {"kick towards infinity", [] {}, [](BaseBehaviour &b) { return b.Do_Kick(50, kInf); }},
      {"catch towards NaN", [] {}, [](BaseBehaviour &b) { return b.Do_Catch(kNaN); }},
      {"move to infinity", [] {}, [](BaseBehaviour &b) { return b.Do_Move(-kInf, 0); }},
      {"move to NaN", [] {}, [](BaseBehaviour &b) { return b.Do_Move(-10, kNaN); }},
      {"neck turn by NaN", [] {}, [](BaseBehaviour &b) { return b.Do_TurnNeck(kNaN); }},
  };
  for (const Case &c : cases) {
    // Each case starts from a fresh placement. With the NaN velocity of an earlier case still in
    // the model, the 45 of StoreTurn would itself be refused.
    Place(Vector(-45, 0));
    PlaceBall(Vector(-44.5f, 0));
    StoreTurn();
    // The neck turn has to come after the body turn. The other way round, storing the 45 would
    // adjust the 20 to 20 - 45 = -25. It also shows that a refused turn leaves the neck alone,
    // where an accepted turn of 30 would change the 20 to -10.
    ASSERT_EQ(behaviour().Do_TurnNeck(20), CMD_turn_neck);
    c.damage();
    errors_.clear();
    EXPECT_EQ(c.call(behaviour()), CMD_none) << c.what;
    ExpectTurnKept(c.what);
    EXPECT_STREQ(pending().turn_neck_command, "(turn_neck 20.00)") << c.what;
    // Contains leaves room for further reports, such as one about the range of the same argument,
    // so only the refusal's own wording is required.
    EXPECT_THAT(errors_.reports(), Contains(HasSubstr("that is not finite: not sent"))) << c.what;
  }
}

// The largest finite numbers are written whole, well inside the command's text.
TEST_F(CommandsTest, TheLargestFiniteNumbersAreWrittenWhole) {
  // The largest float is about 3.4e38, which takes 39 digits before the point. The move is the
  // longest text: "(move ", 42 characters, a blank, 43 with the minus sign and the bracket make
  // 93.
  constexpr float kMax = std::numeric_limits<float>::max();
  PlaceBall(Vector(0.5f, 0));
  for (const Call &call : {Call([](BaseBehaviour &b) { return b.Do_Move(kMax, -kMax); }),
                           Call([](BaseBehaviour &b) { return b.Do_Kick(kMax, 0); })}) {
    ASSERT_NE(call(behaviour()), CMD_none);
    const std::string text = pending().action_command;
    // The closing bracket is the last thing written, so finding it at the end proves that nothing
    // was cut, including the move's second number, which is not read back below.
    EXPECT_EQ(text.back(), ')') << text;
    const std::size_t blank = text.find(' ');
    // Parsing starts at the blank after the command's name and stops behind the first number.
    // Exact equality is fair, as the largest float is a whole number and all of its digits are
    // written.
    EXPECT_EQ(std::strtof(text.c_str() + blank, nullptr), kMax) << text;
  }
}

// A refusal by the mode keeps the earlier command. This differs from a dash that the set-piece
// guard reduces to zero, which empties the slot.
TEST_F(CommandsTest, BeforeKickOffDashKickAndCatchAreRefusedWithoutTouchingTheRecord) {
  CP_goalie = 1;
  PlaceBall(Vector(0.5f, 0));
  StoreTurn();
  // The mode changes only after the turn is stored, so the record already holds something that a
  // refused command could damage.
  player().PlayMode = PM_Before_Kick_Off;
  struct Case {
    const char *what;
    Call call;
    Reports reports;
  };
  const Case cases[] = {
      // The refusal comes before the dash's own reports, after the kick's.
      {"dash", [](BaseBehaviour &b) { return b.Do_Dash(150); }, {}},
      {"kick", [](BaseBehaviour &b) { return b.Do_Kick(150, 0); }, {"Can't kick that hard"}},
      {"catch", [](BaseBehaviour &b) { return b.Do_Catch(0); }, {}},
  };
  for (const Case &c : cases) {
    errors_.clear();
    EXPECT_EQ(c.call(behaviour()), CMD_none) << c.what;
    ExpectTurnKept(c.what);
    EXPECT_EQ(errors_.reports(), c.reports) << c.what;
  }
  // The same mode that refused the other three accepts this one, so the refusals depend on the
  // command and not on the mode alone.
  EXPECT_EQ(behaviour().Do_Move(-10, 0), CMD_move) << "a move is what the mode is for";
}

// --- Turns ---

TEST_F(CommandsTest, TurnMomentCoversInertiaAndIsClamped) {
  type().inertia_moment = 5;
  struct Case {
    const char *what;
    Vector vel;
    float vel_conf;
    float max_moment;
    AngleDeg wanted;
    CMDType stored;
    const char *text;
  };
  // At speed 0.5 the moment is 1 + 0.5 * 5 = 3.5 times the wanted turn.
  const Case cases[] = {
      {"at speed", Vector(0.3f, 0.4f), 1, 180, 40, CMD_turn, "(turn 140.00)"},
      {"at speed, clamped to maxmoment", Vector(0.3f, 0.4f), 1, 180, 60, CMD_turn, "(turn 180.00)"},
      {"at speed, clamped to minmoment", Vector(0.3f, 0.4f), 1, 180, -60, CMD_turn,
       "(turn -180.00)"},
      {"speed not trusted: the turn as wanted", Vector(0.3f, 0.4f), 0, 180, 40, CMD_turn,
       "(turn 40.00)"},
      {"a lowered maxmoment", Vector(), 1, 90, 100, CMD_turn, "(turn 90.00)"},
      {"small, but 0.14 after inertia", Vector(0.3f, 0.4f), 1, 180, 0.04f, CMD_turn, "(turn 0.14)"},
      {"too small even after inertia", Vector(0.3f, 0.4f), 1, 180, 0.02f, CMD_none, ""},
      {"too small to send", Vector(), 1, 180, -0.09f, CMD_none, ""},
  };
  for (const Case &c : cases) {
    SP_max_moment = c.max_moment;
    Moving(c.vel);
    // Set after Moving so that the case's own confidence is in force when Do_Turn reads the speed.
    model().vel_conf = c.vel_conf;
    // Type and text are emptied by hand so that a case expecting no command can tell "nothing
    // written" from the turn left by the case before.
    pending().action_type = CMD_none;
    pending().action_command[0] = '\0';
    EXPECT_EQ(behaviour().Do_Turn(c.wanted), c.stored) << c.what;
    EXPECT_EQ(pending().action_type, c.stored) << c.what;
    EXPECT_STREQ(pending().action_command, c.text) << c.what;
  }
}

// Unlike a number that is not finite, a turn too small to send does not preserve the earlier
// command: the dash stored first must be gone. Without confidence in the speed the moment is the
// bare 0.05.
TEST_F(CommandsTest, TurnTooSmallToSendEmptiesTheBodySlot) {
  model().vel_conf = 0;
  ASSERT_EQ(behaviour().Do_Dash(50), CMD_dash);
  EXPECT_EQ(behaviour().Do_Turn(0.05f), CMD_none);
  EXPECT_FALSE(pending().action_valid());
}

TEST_F(CommandsTest, NeckTurnOfTheStepIsAdjustedForALaterBodyTurn) {
  model().vel_conf = 0;  // the turn's moment is the turn wanted
  struct Case {
    const char *what;
    AngleDeg neck_rel;
    AngleDeg neck_turn;
    AngleDeg body_turn;
    AngleDeg neck_after;
    const char *text;
  };
  // The neck gives back what the body turns: 20 - 30 = -10. The result is held to what the neck
  // has left on that side: 5 + 30 = 35, but from 80 only 10 remain up to 90, and -5 - 30 = -35 is
  // cut to -10 from -80. In the last case the body does not turn, so there is nothing to make up
  // for.
  const Case cases[] = {
      {"the neck keeps its aim", 0, 20, 30, -10, "(turn_neck -10.00)"},
      {"up to the neck's upper limit", 80, 5, -30, 10, "(turn_neck 10.00)"},
      {"down to the neck's lower limit", -80, -5, 30, -10, "(turn_neck -10.00)"},
      {"a turn too small to send leaves it", 0, 20, 0.05f, 20, "(turn_neck 20.00)"},
  };
  for (const Case &c : cases) {
    model().SetMyNeckRelAng(c.neck_rel);
    ASSERT_EQ(behaviour().Do_TurnNeck(c.neck_turn), CMD_turn_neck) << c.what;
    // The return value is ignored on purpose, because the case with the tiny turn yields no
    // command while the others do.
    behaviour().Do_Turn(c.body_turn);
    EXPECT_FLOAT_EQ(pending().turn_neck_angle, c.neck_after) << c.what;
    EXPECT_STREQ(pending().turn_neck_command, c.text) << c.what;
  }

  // Moving, the body turns by the moment's effect: at speed 0.5 with inertia 5 a turn of
  // 20 takes a moment of 70, and the neck makes up for 20; a moment clamped at 180 turns
  // the body by 180 / 3.5 only.
  type().inertia_moment = 5;
  model().vel_conf = 1;
  Moving(Vector(0.3f, 0.4f));
  // For the second pair the wanted 60 needs 210, is cut to 180 and turns the body 180 / 3.5 =
  // 51.43, so the neck ends at 20 - 51.43 = -31.43. Using the wanted 60 instead would give -40.
  for (const auto &[body_turn, neck_after] : {std::pair{20.0f, 0.0f}, {60.0f, 20 - 180 / 3.5f}}) {
    pending().clear_types();
    model().SetMyNeckRelAng(0);
    behaviour().Do_TurnNeck(20);
    behaviour().Do_Turn(body_turn);
    EXPECT_NEAR(pending().turn_neck_angle, neck_after, 1e-4) << body_turn;
  }
  // Back to a factor of 1, since the inertia of 5 stays set for the rest of the test.
  Moving(Vector());
  model().vel_conf = 0;

  // A neck turn of an earlier step is not this step's.
  pending().clear_types();
  model().SetMyNeckRelAng(0);
  behaviour().Do_TurnNeck(20);
  // The clock moves on between the two calls, so the neck turn carries the stamp of an earlier
  // step. Within one step the 20 would have become -10.
  AtCycle(11);
  behaviour().Do_Turn(30);
  EXPECT_FLOAT_EQ(pending().turn_neck_angle, 20);
  EXPECT_STREQ(pending().turn_neck_command, "(turn_neck 20.00)");
  // Nor is one already sent, though its step is now.
  pending().clear_types();
  // clear_types marks the slot as unused but leaves its angle of 20 in place. With the stamp set
  // to now, the type alone tells Do_Turn that there is no neck turn to adjust, so it has to look
  // at both.
  pending().turn_neck_time = player().CurrentTime;
  behaviour().Do_Turn(30);
  EXPECT_FLOAT_EQ(pending().turn_neck_angle, 20);
}

// --- Neck turns ---

TEST_F(CommandsTest, NeckTurnIsNormalisedClampedAndKeptInTheNecksRange) {
  struct Case {
    const char *what;
    AngleDeg neck_rel;
    AngleDeg wanted;
    float max_moment;  // the neck moment's limits are +-this
    CMDType stored;
    AngleDeg sent;
    Reports reports;
  };
  // The wanted angle is normalised first, so 360 becomes 0 and is dropped, and -180 becomes 180.
  // The neck may reach 90 to either side: 80 + 30 = 110 leaves a turn of 10, with a report. The
  // moment limit cuts without one: from -20 a turn of 70 would end at an allowed 50, but only 40
  // is sent.
  const Case cases[] = {
      {"within every limit", 0, 30, 180, CMD_turn_neck, 30, {}},
      {"nothing to turn", 0, 0, 180, CMD_none, 0, {}},
      {"a full circle is nothing", 0, 360, 180, CMD_none, 0, {}},
      {"beyond the neck's upper limit",
       80,
       30,
       180,
       CMD_turn_neck,
       10,
       {"Can't turn neck that much"}},
      {"beyond the neck's lower limit",
       -80,
       -30,
       180,
       CMD_turn_neck,
       -10,
       {"Can't turn neck that little"}},
      {"-180 is taken as 180", 0, -180, 180, CMD_turn_neck, 90, {"Can't turn neck that much"}},
      {"clamped to maxneckmoment", -20, 70, 40, CMD_turn_neck, 40, {}},
      {"clamped to minneckmoment", 20, -70, 40, CMD_turn_neck, -40, {}},
  };
  for (const Case &c : cases) {
    SP_max_neck_moment = c.max_moment;
    SP_min_neck_moment = -c.max_moment;
    model().SetMyNeckRelAng(c.neck_rel);
    // The cases with nothing to turn expect no type and an angle of 0, so the values of the
    // previous case have to go first.
    pending().turn_neck_type = CMD_none;
    pending().turn_neck_angle = 0;
    errors_.clear();
    EXPECT_EQ(behaviour().Do_TurnNeck(c.wanted), c.stored) << c.what;
    EXPECT_EQ(pending().turn_neck_type, c.stored) << c.what;
    EXPECT_FLOAT_EQ(pending().turn_neck_angle, c.sent) << c.what;
    EXPECT_EQ(errors_.reports(), c.reports) << c.what;
  }
}

// --- Dash guard ---

TEST_F(CommandsTest, OpponentsSetPieceKeepsTheDashOutOfTheirSpace) {
  // A dash of 100 from rest moves the agent 0.6 m along +x.
  struct Case {
    const char *what;
    Pmode mode;
    Vector me;
    Vector ball;
    float ball_conf;
    float my_conf;
    CMDType stored;
  };
  // The distance to keep lies between 8.9 and 9.4 m here. From x = 0.5 the dash ends at 1.1, which
  // is 8.9 m from the ball, although the start at 9.5 m was far enough away. From x = 0 it ends at
  // 0.6, 9.4 m away, and is allowed.
  const Vector ball(10, 0);
  // In their goal kick the penalty area counts and not the distance. It begins at x = 36, so 35.5
  // + 0.6 = 36.1 is inside and 35 + 0.6 = 35.6 is not. The ball at (47, 9.16) is more than 14 m
  // from that end point, so the same dash passes in a free kick. With either position unknown the
  // guard cannot judge and lets the dash go.
  const Case cases[] = {
      {"ends 8.9 m from the ball in a free kick",
       PM_Their_Free_Kick,
       {0.5f, 0},
       ball,
       1,
       1,
       CMD_none},
      {"ends 9.4 m from the ball in a free kick", PM_Their_Free_Kick, {0, 0}, ball, 1, 1, CMD_dash},
      {"their kick-off", PM_Their_Kick_Off, {0.5f, 0}, ball, 1, 1, CMD_none},
      {"their kick-in", PM_Their_Kick_In, {0.5f, 0}, ball, 1, 1, CMD_none},
      {"their corner kick", PM_Their_Corner_Kick, {0.5f, 0}, ball, 1, 1, CMD_none},
      {"their offside kick", PM_Their_Offside_Kick, {0.5f, 0}, ball, 1, 1, CMD_none},
      {"their goalie's free kick", PM_Their_Goalie_Free_Kick, {0.5f, 0}, ball, 1, 1, CMD_dash},
      {"our free kick", PM_My_Free_Kick, {0.5f, 0}, ball, 1, 1, CMD_dash},
      {"play on", PM_Play_On, {0.5f, 0}, ball, 1, 1, CMD_dash},
      {"ball position unknown", PM_Their_Free_Kick, {0.5f, 0}, ball, 0, 1, CMD_dash},
      {"own position unknown", PM_Their_Free_Kick, {0.5f, 0}, ball, 1, 0, CMD_dash},
      {"their goal kick: ends in their penalty area",
       PM_Their_Goal_Kick,
       {35.5f, 0},
       {47, 9.16f},
       1,
       1,
       CMD_none},
      {"their goal kick: ends short of it",
       PM_Their_Goal_Kick,
       {35, 0},
       {47, 9.16f},
       1,
       1,
       CMD_dash},
      {"their goal kick: no distance from the ball",
       PM_Their_Goal_Kick,
       {0.5f, 0},
       ball,
       1,
       1,
       CMD_dash},
      {"a free kick has no penalty area",
       PM_Their_Free_Kick,
       {35.5f, 0},
       {47, 9.16f},
       1,
       1,
       CMD_dash},
  };
  for (const Case &c : cases) {
    player().PlayMode = c.mode;
    Place(c.me);
    // Lowered after Place, which localises the agent and would otherwise decide the confidence
    // itself.
    model().conf = c.my_conf;
    PlaceBall(c.ball, c.ball_conf);
    // A turn is stored first so that a blocked dash has something to remove: the slot must end up
    // empty, not still holding the turn.
    StoreTurn();
    EXPECT_EQ(behaviour().Do_Dash(100), c.stored) << c.what;
    if (c.stored == CMD_none) {
      EXPECT_FALSE(pending().action_valid()) << c.what << ": a zero dash empties the slot";
    } else {
      EXPECT_STREQ(pending().action_command, "(dash 100.00)") << c.what;
    }
  }
}

TEST_F(CommandsTest, SetPieceGuardLooksWhereTheDashEnds) {
  player().PlayMode = PM_Their_Free_Kick;
  PlaceBall(Vector(10, 0));
  // At 9 m the agent already stands too close. A guard that judged the start would forbid the very
  // dash that takes it away from the ball.
  Place(Vector(1, 0));
  EXPECT_EQ(behaviour().Do_Dash(-100), CMD_dash) << "from 9 m back out to 9.6 m";
  Place(Vector(0.5f, 0), 180);
  EXPECT_EQ(behaviour().Do_Dash(100), CMD_dash) << "facing away, out to 10.1 m";
}

TEST_F(CommandsTest, StaminaWarningsAndTheDashThatStaminaAllows) {
  // The thresholds with the defaults: 0.3 * 4000 = 1200 for both recovery and effort.
  SP_effort_dec = 0.02f;
  // The extra stamina can be spent on top of what the model holds, which the two cases of "not
  // enough" below depend on.
  type().extra_stamina = 10;
  struct Case {
    const char *what;
    float stamina;
    float recovery;
    float effort;
    float power;
    const char *text;
    Reports reports;
  };
  // The warnings look at what the dash leaves: 1251 - 50 = 1201 is quiet, 1250 - 50 = 1200 reaches
  // the threshold. They name the next values, 0.9 - 0.002 = 0.898 and 0.8 - 0.02 = 0.78, and stay
  // away once both are at their minimum. Too little stamina shortens the dash: 30 + 10 = 40 of the
  // wanted 50, and 50 + 10 = 60 of 100 backwards, with the sign kept.
  const Case cases[] = {
      {"stays above the thresholds", 1251, 0.9f, 0.8f, 50, "(dash 50.00)", {}},
      {"reaches the thresholds",
       1250,
       0.9f,
       0.8f,
       50,
       "(dash 50.00)",
       {"WARNING: recovery about to go to 0.898", "WARNING: effort about to go to 0.78"}},
      {"a backward dash costs its power and goes out turned round",
       1250,
       0.9f,
       0.8f,
       -50,
       "(dash 50.00 180)",
       {"WARNING: recovery about to go to 0.898", "WARNING: effort about to go to 0.78"}},
      {"recovery and effort at their minimum", 1250, 0.5f, 0.6f, 50, "(dash 50.00)", {}},
      {"not enough: stamina and the type's extra",
       30,
       0.9f,
       0.8f,
       50,
       "(dash 40.00)",
       {"WARNING: recovery about to go to 0.898", "WARNING: effort about to go to 0.78",
        "WARNING: not enough stamina for dash"}},
      {"not enough backwards: what is left",
       50,
       0.5f,
       0.6f,
       -100,
       "(dash 60.00 180)",
       {"WARNING: not enough stamina for dash"}},
  };
  for (const Case &c : cases) {
    model().stamina = c.stamina;
    model().recovery = c.recovery;
    model().effort = c.effort;
    errors_.clear();
    EXPECT_EQ(behaviour().Do_Dash(c.power), CMD_dash) << c.what;
    EXPECT_STREQ(pending().action_command, c.text) << c.what;
    // The order matters too: recovery, then effort, then the shortage.
    EXPECT_EQ(errors_.reports(), c.reports) << c.what;
  }
}

TEST_F(CommandsTest, BackwardDashWithLittleStaminaGetsWhatIsLeftBeforeTheCaps) {
  model().stamina = 75;
  // Recovery and effort start at their minimum, so neither can fall further and the shortage is
  // the only report left.
  model().recovery = 0.5f;
  model().effort = 0.6f;
  float power = -100;
  // VerifyDash rewrites the power in place, and calling it directly shows the signed number before
  // it is turned into text.
  behaviour().VerifyDash(&power);
  EXPECT_FLOAT_EQ(power, -75);
  EXPECT_THAT(errors_.reports(), ElementsAre("WARNING: not enough stamina for dash"));

  // The shortened dash is -0.5, which Do_Dash treats like no dash at all, and the slot is left
  // empty.
  model().stamina = 0.5f;
  EXPECT_EQ(behaviour().Do_Dash(-100), CMD_none) << "-0.5 is too little to send";
  EXPECT_FALSE(pending().action_valid());
}

// Each cap solves for the power that just reaches the limit. Acceleration: 1 / 0.02 = 50, or 1 /
// (0.02 * 0.8) = 62.5 with the lower effort. Top speed: (1.2 - 0.8) / 0.006 = 66.7. In the last
// case the first cap gives 50, and since 0.5 + 1 is still above 1.2, the second gives 0.7 / 0.02 =
// 35. Sideways, 0.8 and 0.6 combine to a speed of 1, so nothing is cut.
TEST_F(CommandsTest, DashIsCappedByAccelerationAndTopSpeed) {
  struct Case {
    const char *what;
    float dash_power_rate;
    float effort;
    Vector vel;
    AngleDeg body;
    float power;
    float sent;
  };
  // Acceleration: effort * power * rate is at most 1; top speed 1.2.
  const Case cases[] = {
      {"within both caps", 0.006f, 1, Vector(), 0, 100, 100},
      {"acceleration: 100 * 0.02 = 2", 0.02f, 1, Vector(), 0, 100, 50},
      // Backwards at back_dash_rate: 100 * 0.02 * 0.7 = 1.4.
      {"acceleration, backwards", 0.02f, 1, Vector(), 0, -100, -1 / 0.014f},
      {"acceleration with effort 0.8", 0.02f, 0.8f, Vector(), 0, 100, 62.5f},
      {"top speed: 0.8 + 0.6 = 1.4", 0.006f, 1, Vector(0.8f, 0), 0, 100, 200.0f / 3},
      {"top speed, backwards: 0.8 + 0.42", 0.006f, 1, Vector(-0.8f, 0), 0, -100, -0.4f / 0.0042f},
      {"top speed along the body, facing -y", 0.006f, 1, Vector(0, -0.8f), -90, 100, 200.0f / 3},
      {"sideways speed stays below the top", 0.006f, 1, Vector(0, 0.8f), 0, 100, 100},
      {"acceleration first, then top speed", 0.02f, 1, Vector(0.5f, 0), 0, 100, 35},
  };
  for (const Case &c : cases) {
    type().dash_power_rate = c.dash_power_rate;
    model().effort = c.effort;
    Place(Vector(), c.body);
    Moving(c.vel);
    float power = c.power;
    behaviour().VerifyDash(&power);
    // The raw power is compared because the command's text would round it to two decimals.
    EXPECT_NEAR(power, c.sent, 1e-3) << c.what;
  }
  // Unlike a shortage of stamina, both caps cut the dash without a report.
  EXPECT_THAT(errors_.reports(), IsEmpty());
}

// A damaged body sense: effort 0 and a speed far above any player's. The caps would divide
// by a zero rate; the dash goes out as asked.
TEST_F(CommandsTest, ADashWithoutEffortKeepsAFinitePower) {
  model().effort = 0;
  // Far more stamina than the dash costs, so neither a shortage nor a warning threshold takes part
  // in the result.
  model().stamina = 8000;
  // The speed has to be above the top speed. Otherwise the speed cap would not apply and the
  // division by the zero rate would never be reached.
  Moving(Vector(6339, 0));
  for (const float power : {100.0f, -100.0f}) {
    float verified = power;
    behaviour().VerifyDash(&verified);
    EXPECT_EQ(verified, power);
    ASSERT_EQ(behaviour().Do_Dash(power), CMD_dash);
    EXPECT_EQ(std::string(pending().action_command).find("inf"), std::string::npos)
        << pending().action_command;
  }
}

// --- View and say ---

TEST_F(CommandsTest, ChangeViewNamesWidthThenQualityAndSkipsTheCurrentView) {
  struct Case {
    Vqual current_qual;
    Vwidth current_width;
    Vqual qual;
    Vwidth width;
    CMDType stored;
    const char *text;
  };
  // A difference in either quality or width is enough to send the command, and the text then names
  // both. Only when both match the current view is it skipped.
  const Case cases[] = {
      {VQ_High, VW_Normal, VQ_High, VW_Narrow, CMD_change_view, "(change_view narrow high)"},
      {VQ_High, VW_Normal, VQ_Low, VW_Normal, CMD_change_view, "(change_view normal low)"},
      {VQ_High, VW_Normal, VQ_High, VW_Wide, CMD_change_view, "(change_view wide high)"},
      {VQ_High, VW_Normal, VQ_High, VW_Normal, CMD_none, ""},
      {VQ_Low, VW_Narrow, VQ_High, VW_Normal, CMD_change_view, "(change_view normal high)"},
      {VQ_Low, VW_Narrow, VQ_Low, VW_Narrow, CMD_none, ""},
  };
  for (const Case &c : cases) {
    player().ViewQuality = c.current_qual;
    player().ViewWidth = c.current_width;
    pending().change_view_type = CMD_none;
    // The skipped cases expect an empty text, which is only meaningful if the text of the case
    // before has been wiped.
    pending().change_view_command[0] = '\0';
    const std::string what = c.text;
    EXPECT_EQ(behaviour().Do_ChangeView(c.qual, c.width), c.stored) << what;
    EXPECT_EQ(pending().change_view_type, c.stored) << what;
    EXPECT_STREQ(pending().change_view_command, c.text) << what;
  }
}

TEST_F(CommandsTest, SayTakesAMessageThatFitsWhole) {
  // "(say " and ")" take 6 characters, so the filling brings the message to exactly 4095, which
  // with its closing zero fills 4096.
  const std::string fits = "(say " + std::string(4095 - 6, 'x') + ")";
  ASSERT_EQ(fits.size(), 4095u);
  ExactText exact(fits);
  EXPECT_EQ(behaviour().Do_Say(exact.data()), CMD_say);
  EXPECT_EQ(std::string(pending().say_command), fits);
  EXPECT_THAT(errors_.reports(), IsEmpty());

  // One character more would be cut: it is not said, and the earlier message stays.
  ExactText too_long(fits + "y");
  EXPECT_EQ(behaviour().Do_Say(too_long.data()), CMD_none);
  EXPECT_EQ(pending().say_type, CMD_say);
  EXPECT_EQ(std::string(pending().say_command), fits);
  // Only the number of reports is fixed, so the wording may change freely.
  EXPECT_EQ(errors_.reports().size(), 1u);

  // The earlier message would keep the slot valid, so it is withdrawn first. Then the check shows
  // that a null message is refused without marking the slot as used.
  pending().say_type = CMD_none;
  EXPECT_EQ(behaviour().Do_Say(nullptr), CMD_none);
  EXPECT_FALSE(pending().say_valid());
}

}  // namespace
