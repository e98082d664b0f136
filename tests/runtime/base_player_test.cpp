/*
 * Checks the player's state machine without a real server: how senses and timer ticks move its
 * clock, when it decides, and what it then sends. Most tests set public fields or feed a cycle
 * number followed by some ticks, then read the decision count, the time of the last decision and
 * the captured error reports. A play mode or an init reply usually comes first, because a stopped
 * clock changes both the counting of time and the tick that decides. The sending tests add a UDP
 * endpoint as the server and compare the exact datagrams, terminators included.
 */
#include "runtime/base_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <string>
#include <vector>

#include "config/client_params.h"
#include "config/server_params.h"
#include "support/error_capture.h"
#include "support/parameter_fixture.h"
#include "support/test_player.h"
#include "support/udp_endpoint.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;

class PlayerTest : public ParameterTest {
 protected:
  TestPlayer player_;
};

// One reply and the state it must leave behind. The defaults let a refused reply be listed by its
// first three fields alone.
struct ReplyCase {
  const char *reply;
  int reconnect;
  bool accepted;
  char side = 0, their_side = 0;
  int number = 0;
  Pmode mode = PM_No_Mode;
  Kmode kick_off = KO_Mine;
  bool clock_stopped = false;
};

TEST_F(PlayerTest, ReadsTheServersReply) {
  // Sides other than l and r are refused, as are numbers outside 1 to 11, with 0 and 12 as the
  // nearest misses. The kick-off belongs to the other team only for the right side before
  // kick-off.
  const ReplyCase cases[] = {
      {"(init l 3 before_kick_off)", 0, true, 'l', 'r', 3, PM_Before_Kick_Off, KO_Mine, true},
      {"(init r 11 before_kick_off)", 0, true, 'r', 'l', 11, PM_Before_Kick_Off, KO_Theirs, true},
      {"(reconnect r play_on)", 5, true, 'r', 'l', 5, PM_Play_On, KO_Mine, false},
      {"(init l 7 kick_off_l)", 0, true, 'l', 'r', 7, PM_Play_On, KO_Mine, false},
      {"(error no_more_team_or_player_or_goalie)", 0, false},
      {"(init l)", 0, false},
      {"(reconnect)", 3, false},
      {"(init-90 (stamina 7985.05 0.893541 1))", 0, false},
      {"(init x 3 play_on)", 0, false},
      {"(init l 0 play_on)", 0, false},
      {"(init r 12 play_on)", 0, false},
      {"(reconnect - play_on)", 3, false},
  };
  for (const ReplyCase &c : cases) {
    SCOPED_TRACE(c.reply);
    // A fresh player for each reply, so that values left by an accepted one cannot satisfy the
    // next.
    TestPlayer player;
    // A reconnect reply carries no number, so the player takes it from this parameter: the
    // accepted reconnect expects 5 for that reason.
    CP_reconnect = c.reconnect;
    ASSERT_EQ(player.ReadInitReply(c.reply), c.accepted ? TRUE : FALSE);
    if (!c.accepted) continue;
    EXPECT_EQ(player.MySide, c.side);
    EXPECT_EQ(player.TheirSide, c.their_side);
    EXPECT_EQ(player.MyNumber, c.number);
    EXPECT_EQ(player.PlayMode, c.mode);
    EXPECT_EQ(player.KickOffMode, c.kick_off);
    EXPECT_EQ(player.ClockStopped, c.clock_stopped ? TRUE : FALSE);
  }
}

TEST_F(PlayerTest, TimeAdvancesOnlyForward) {
  ErrorCapture errors;
  const struct {
    int cycle;
    // The same cycle again counts a sub-step, (10, 0) to (10, 1); a new cycle resets the sub-step
    // to 0; an earlier one is reported and leaves (11, 0) standing.
    Time expected;
  } senses[] = {{10, {10, 0}}, {10, {10, 1}}, {11, {11, 0}}, {9, {11, 0}}};
  for (const auto &sense : senses) EXPECT_EQ(player_.update_time(sense.cycle), sense.expected);
  EXPECT_THAT(errors.reports(), ElementsAre("Czas plynie do tylu ????"));
  EXPECT_EQ(player_.LastTime, Time(11, 0));
}

// With seven of a step's ten ticks left to act, the decision falls on tick 10 - 7 = 3.
TEST_F(PlayerTest, DecidesOnceAStepOnTheThirdTick) {
  player_.SetPlayMode(PM_Play_On);
  player_.SenseAndTick(1, 10);
  ASSERT_EQ(player_.behaviour->decisions, 1);
  ErrorCapture errors;
  player_.SenseAndTick(2, 2);
  EXPECT_EQ(player_.behaviour->decisions, 1);
  player_.TimerCallback();
  EXPECT_EQ(player_.behaviour->decisions, 2);
  EXPECT_EQ(player_.LastActionOpTime, Time(2, 0));
  // The rest of the step's ten ticks. They must bring no second decision, and running all ten
  // keeps the next step from reporting a short one.
  for (int tick = 4; tick <= 10; ++tick) player_.TimerCallback();
  EXPECT_EQ(player_.behaviour->decisions, 2);

  player_.SenseAndTick(3, 3);
  EXPECT_EQ(player_.behaviour->decisions, 3);
  EXPECT_THAT(errors.reports(), IsEmpty());
}

TEST_F(PlayerTest, ReportsMissedCyclesAndShortSteps) {
  player_.SetPlayMode(PM_Play_On);
  player_.SenseAndTick(1, 10);
  ErrorCapture errors;
  player_.SenseAndTick(2, 4);  // four ticks only
  player_.SenseAndTick(4, 3);  // step 3 never came
  // Going from step 2 to step 4 skips one, and step 2 had only four ticks. The (2 0) in the last
  // report is the step decided before the gap.
  EXPECT_THAT(errors.reports(), ElementsAre("Missed a cycle??", "Only 4 interrupts last cycle",
                                            "Missed a cycle!!  (2 0)"));
  // Steps 1, 2 and 4 are each decided once; the skipped step is not made up for.
  EXPECT_EQ(player_.behaviour->decisions, 3);
}

TEST_F(PlayerTest, StoppedClockDecidesOnTheFirstTickOfEverySubStep) {
  player_.ReadInitReply("(init l 2 before_kick_off)");
  ErrorCapture errors;
  for (int sub_step = 0; sub_step < 3; ++sub_step) {
    // With the clock stopped, cycle 0 repeated gives the times (0, 1), (0, 2) and (0, 3), each a
    // step of its own to decide.
    player_.SenseAndTick(0, 1);
    EXPECT_EQ(player_.behaviour->decisions, sub_step + 1);
    EXPECT_EQ(player_.LastActionOpTime, Time(0, sub_step + 1));
  }
  for (int tick = 0; tick < 5; ++tick) player_.TimerCallback();
  EXPECT_EQ(player_.behaviour->decisions, 3);
  // Three ticks came with the senses and five after them, and each adds one tick's share of a
  // simulator step.
  EXPECT_EQ(player_.StoppedClockMSec, 8 * SP_simulator_step / CP_interrupts_per_cycle);
  EXPECT_THAT(errors.reports(), IsEmpty());
}

TEST_F(PlayerTest, WithFastSightsWaitsForTheStepsSight) {
  player_.SetPlayMode(PM_Play_On);
  player_.SenseAndTick(1, 10);  // the first decision, in normal view
  ASSERT_EQ(player_.behaviour->decisions, 1);
  player_.ViewWidth = VW_Narrow;  // a sight every 75 ms
  // The third tick passes without a decision, since 75 ms is shorter than a step and this step's
  // sight has not come.
  player_.SenseAndTick(2, 5);
  EXPECT_EQ(player_.behaviour->decisions, 1);
  // Stands in for a sight arriving in the current step. The acting tick is already past, so the
  // very next tick decides.
  player_.LastSightTime = player_.CurrentTime;
  player_.TimerCallback();
  EXPECT_EQ(player_.behaviour->decisions, 2);

  // Unless the last command asked for a better view than the sensor shows yet.
  struct {
    Vwidth width;
    Vqual quality;
    bool decides;
  } const changes[] = {
      {VW_Normal, VQ_High, true}, {VW_Narrow, VQ_High, false}, {VW_Narrow, VQ_Low, false}};
  int cycle = 2;
  for (const auto &change : changes) {
    TestPlayer player;
    player.SetPlayMode(PM_Play_On);
    // Gives the fresh player an earlier decision. Without one it would not wait for a sight at
    // all, and the cases expected to wait would decide.
    player.LastActionOpTime = Time(cycle - 1, 0);
    player.ViewWidth = VW_Narrow;
    player.ViewQuality = VQ_High;
    player.LastAction->change_view_type = CMD_change_view;
    player.LastAction->change_view_width = change.width;
    player.LastAction->change_view_qual = change.quality;
    // The cycle moves on with each case, so the last decision set above is always exactly one step
    // back.
    player.SenseAndTick(cycle++, 3);
    EXPECT_EQ(player.behaviour->decisions, change.decides ? 1 : 0);
  }
  // The same rule for quality alone: the sensor still shows low, the last command asked for high,
  // so the player decides without a sight.
  TestPlayer low;
  low.SetPlayMode(PM_Play_On);
  low.LastActionOpTime = Time(1, 0);
  low.ViewWidth = VW_Narrow;
  low.ViewQuality = VQ_Low;
  low.LastAction->change_view_type = CMD_change_view;
  low.LastAction->change_view_width = VW_Narrow;
  low.LastAction->change_view_qual = VQ_High;
  low.SenseAndTick(2, 3);
  EXPECT_EQ(low.behaviour->decisions, 1);
}

// Sights count only once the player has decided, so a player that starts in a fast view
// (as after a reconnect) must not wait for one before its first decision.
TEST_F(PlayerTest, DecidesOnceWithoutASightBeforeWaitingForSights) {
  player_.SetPlayMode(PM_Play_On);
  player_.ViewWidth = VW_Narrow;
  player_.SenseAndTick(1, 10);
  EXPECT_EQ(player_.behaviour->decisions, 1);
  char sight[] = "(see 1 ((f c) 10 0))";
  player_.Parse(sight);
  // The sight is stamped with the step because the decision above came first.
  EXPECT_EQ(player_.LastSightTime, Time(1, 0));
}

// The event clock sleeps until the tick TicksUntilAction names: it must be the very tick at
// which the tick clock decides, and none while no tick could.
TEST_F(PlayerTest, KnowsHowManyTicksFromNowItWillDecide) {
  // Stands for no decision in the table; the prediction itself expresses that as kNoTick.
  constexpr int kNone = -1;
  const struct {
    const char *what;
    void (*set_up)(TestPlayer &);
    int ticks;
  } cases[] = {
      {"a new running step", [](TestPlayer &p) { p.update_time(2); }, 3},
      {"two ticks of the step gone", [](TestPlayer &p) { p.SenseAndTick(2, 2); }, 1},
      {"the step decided", [](TestPlayer &p) { p.SenseAndTick(2, 3); }, kNone},
      {"a later step", [](TestPlayer &p) { p.SenseAndTick(2, 9), p.update_time(3); }, 3},
      {"a sub-step of the stopped clock",
       [](TestPlayer &p) {
         p.SetPlayMode(PM_Before_Kick_Off);
         // The first tick decides sub-step (0, 1); the update then opens (0, 2), which is again
         // due on its first tick.
         p.SenseAndTick(0, 1);
         p.update_time(0);
       },
       1},
      {"a narrow view's sight awaited",
       [](TestPlayer &p) {
         // Decides step 1 while the view is still normal, so that the narrow view afterwards
         // really has to wait for a sight.
         p.SenseAndTick(1, 3);
         p.ViewWidth = VW_Narrow;
         p.update_time(2);
       },
       kNone},
      {"the awaited sight came after the acting tick",
       [](TestPlayer &p) {
         p.SenseAndTick(1, 3);
         p.ViewWidth = VW_Narrow;
         // Five ticks go by undecided, then the sight comes, which leaves the decision due on the
         // next tick.
         p.SenseAndTick(2, 5);
         p.LastSightTime = p.CurrentTime;
       },
       1},
      {"acting on every tick",
       [](TestPlayer &p) {
         // With every tick of the cycle left to act, no tick has to pass first and the first one
         // decides.
         CP_interrupts_left_to_act = CP_interrupts_per_cycle;
         p.update_time(2);
       },
       1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TestPlayer player;
    player.SetPlayMode(PM_Play_On);
    c.set_up(player);
    // Taken before any further tick, then compared with the number of ticks the loop below really
    // needs.
    const int predicted = player.TicksUntilAction();
    EXPECT_EQ(predicted, c.ticks == kNone ? kNoTick : c.ticks);
    const int before = player.behaviour->decisions;
    int ticks = 0;
    // Thirty ticks are far beyond any expected count, so a player still undecided by then counts
    // as never deciding. No sense or sight arrives meanwhile.
    while (player.behaviour->decisions == before && ticks < 30) {
      player.TimerCallback();
      ++ticks;
    }
    EXPECT_EQ(player.behaviour->decisions == before ? kNone : ticks, c.ticks);
    // Puts back the value that one case raises, so that it cannot shift the acting tick elsewhere.
    CP_interrupts_left_to_act = 7;
  }
}

TEST_F(PlayerTest, ASynchronousServerConfirmingSynchSeeMakesSightsComeWithTheCycles) {
  char confirmed[] = "(ok synch_see)";
  player_.Parse(confirmed);
  ASSERT_EQ(player_.SynchSee, TRUE);
  // Narrow every cycle, normal every second, wide every third, each two thirds of the
  // visible angle wider per cycle between sights; the server keeps the quality high.
  const struct {
    Vwidth width;
    int interval;
    float half_angle;
  } modes[] = {{VW_Narrow, 100, 30}, {VW_Normal, 200, 60}, {VW_Wide, 300, 90}};
  for (const auto &mode : modes) {
    player_.ViewWidth = mode.width;
    EXPECT_EQ(player_.MySightInterval(), mode.interval);
    EXPECT_FLOAT_EQ(player_.MyViewAngle(), mode.half_angle);
  }
  // Never faster than the cycles: no decision waits for a sight.
  player_.SetPlayMode(PM_Play_On);
  // Uses up the first decision, which needs no sight in any view; the one below then depends on
  // the sight interval alone.
  player_.SenseAndTick(1, 3);
  player_.ViewWidth = VW_Narrow;
  // Narrow sights now come every 100 ms instead of 75, no faster than the steps, so the third tick
  // decides without one.
  player_.SenseAndTick(2, 3);
  EXPECT_EQ(player_.behaviour->decisions, 2);
}

TEST_F(PlayerTest, ClockRestartMapsStoppedSubStepsOntoCycles) {
  player_.SetPlayMode(PM_Before_Kick_Off);
  player_.CurrentTime = Time(0, 7);
  player_.LastSightTime = Time(0, 6);
  player_.sense_time = Time(0, 5);
  player_.LastActionOpTime = Time(0, 5);
  // Restarting the clock turns the sub-steps counted since (0, 5) into cycles: (0, 7) becomes (2,
  // 0) and (0, 6) becomes (1, 0).
  player_.SetPlayMode(PM_My_Kick_Off);
  EXPECT_EQ(player_.ClockStopped, FALSE);
  EXPECT_EQ(player_.LastStartClockTime, Time(0, 5));
  EXPECT_EQ(player_.CurrentTime, Time(2, 0));
  EXPECT_EQ(player_.LastSightTime, Time(1, 0));
  // A time not later than the restart point is left as it is.
  EXPECT_EQ(player_.sense_time, Time(0, 5));
  // Only times of the cycle in which the clock stood still are mapped, so a sub-step of cycle 3
  // stays unchanged.
  Time other_cycle(3, 2);
  player_.sanitize_time(other_cycle);
  EXPECT_EQ(other_cycle, Time(3, 2));
}

TEST_F(PlayerTest, PlayModesStopTheClockAndKeepAGoalieFreeKick) {
  ErrorCapture errors;
  player_.SetPlayMode(PM_Play_On);
  player_.SetPlayMode(PM_Their_Offside_Kick);
  EXPECT_EQ(player_.ClockStopped, TRUE);

  player_.update_time(100);
  player_.SetPlayMode(PM_My_Goalie_Free_Kick);
  // Play-on within the same step must not overwrite the goalie's free kick; from step 101 on it is
  // accepted.
  player_.SetPlayMode(PM_Play_On);
  EXPECT_EQ(player_.PlayMode, PM_My_Goalie_Free_Kick);
  player_.update_time(101);
  player_.SetPlayMode(PM_Play_On);
  EXPECT_EQ(player_.PlayMode, PM_Play_On);
  EXPECT_EQ(player_.PlayModeTime, Time(101, 0));
  EXPECT_THAT(errors.reports(), IsEmpty());

  // Lowered first, so that the full value afterwards can only come from the change to half time.
  player_.ModelPtr[0]->stamina = 10;
  player_.SetPlayMode(PM_Half_Time);
  EXPECT_EQ(player_.ModelPtr[0]->stamina, SP_stamina_max);
  EXPECT_EQ(player_.ModelPtr[0]->recovery, 1.0f);
}

TEST_F(PlayerTest, ServerCountsResynchroniseOurs) {
  player_.SetPlayMode(PM_Play_On);
  // Our kicks (4) and turn_necks (1) are ahead of the server's 3 and 0, while the dashes agree.
  player_.kicks = 4;
  player_.dashes = 2;
  player_.turn_necks = 1;
  player_.LastAction->action_type = CMD_kick;
  player_.LastAction->turn_neck_type = CMD_turn_neck;
  player_.prev_sense_time = Time(40, 0);
  player_.sense_time = Time(41, 0);
  ErrorCapture errors;
  player_.SetMySensedInfo(3000, 0.9f, 0.5f, -20, 3, 2, 0, 7, 0, Time(42, 0));
  EXPECT_EQ(player_.kicks, 3);
  // This count is simply taken over: only counts where ours is ahead mean a missed command and are
  // reported.
  EXPECT_EQ(player_.says, 7);
  EXPECT_EQ(player_.turn_necks, 0);
  // A command the server missed is erased from the last action, so the record no longer claims it
  // was carried out.
  EXPECT_EQ(player_.LastAction->action_type, CMD_none);
  EXPECT_EQ(player_.LastAction->turn_neck_type, CMD_none);
  // The reports name step 41, the sense before the new one, and give the server's count ahead of
  // ours.
  EXPECT_THAT(errors.reports(), ElementsAre("Server missed a kick at time 41 (3 4)",
                                            "Server missed a turn_neck at time 41 (0 1)"));

  // The same step again changes nothing; both steps stay readable.
  player_.SetMySensedInfo(1, 1, 1, 1, 9, 9, 9, 9, 9, Time(42, 0));
  EXPECT_EQ(player_.GetMySensedStamina(Time(42, 0)), 3000);
  EXPECT_EQ(player_.GetMySensedNeckAngle(Time(42, 0)), -20);
  EXPECT_EQ(player_.GetMySensedKicks(Time(42, 0)), 3);
  // Two steps of body information are kept, so the arrival of step 42 leaves step 41 readable.
  EXPECT_EQ(player_.SensedInfoKnown(Time(41, 0)), TRUE);
  errors.clear();
  // A step that is no longer held gives 0 along with a report, so the value alone does not tell
  // unknown from standing still.
  EXPECT_EQ(player_.GetMySensedSpeed(Time(30, 0)), 0);
  EXPECT_THAT(errors.reports(), ElementsAre("Don't know my speed at time 30"));
}

TEST_F(PlayerTest, MissedCommandsAreNotReportedWhileTheClockStandsStill) {
  player_.SetPlayMode(PM_Before_Kick_Off);
  player_.dashes = 1;
  player_.LastAction->action_type = CMD_dash;
  ErrorCapture errors;
  player_.SetMySensedInfo(8000, 1, 0, 0, 0, 0, 0, 0, 0, Time(0, 1));
  // The count and the record are corrected exactly as in running play; only the report is left
  // out.
  EXPECT_EQ(player_.dashes, 0);
  EXPECT_EQ(player_.LastAction->action_type, CMD_none);
  EXPECT_THAT(errors.reports(), IsEmpty());
}

TEST_F(PlayerTest, SightIntervalAndViewConeFollowTheViewMode) {
  // Narrow halves the interval and wide doubles it, and low quality halves it again: narrow and
  // low gives 150 / 4, cut to 37. The half angle depends on the width alone.
  const struct {
    Vwidth width;
    Vqual quality;
    int interval;
    float half_angle;
  } modes[] = {{VW_Normal, VQ_High, 150, 45},  {VW_Narrow, VQ_High, 75, 22.5f},
               {VW_Wide, VQ_High, 300, 90},    {VW_Normal, VQ_Low, 75, 45},
               {VW_Narrow, VQ_Low, 37, 22.5f}, {VW_Wide, VQ_Low, 150, 90}};
  for (const auto &mode : modes) {
    player_.ViewWidth = mode.width;
    player_.ViewQuality = mode.quality;
    EXPECT_EQ(player_.MySightInterval(), mode.interval);
    EXPECT_FLOAT_EQ(player_.MyViewAngle(), mode.half_angle);
  }
  // Before the width last changed, the earlier width holds.
  player_.LastViewWidth = VW_Narrow;
  player_.ViewWidth = VW_Wide;
  player_.ViewWidthTime = Time(20, 0);
  EXPECT_FLOAT_EQ(player_.MyViewAngle(Time(19, 0)), 22.5f);
  player_.CurrentTime = Time(20, 0);
  EXPECT_EQ(player_.InViewAngle(89, 0), TRUE);
  // The second argument narrows the cone: 90 - 2 = 88, so 89 degrees now lies outside.
  EXPECT_EQ(player_.InViewAngle(89, 2), FALSE);
}

// The player's commands as the server receives them, in one decision.
class SendingTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    previous_ = std::signal(SIGIO, SIG_IGN);
    ASSERT_EQ(player_.InitSocketConnection("127.0.0.1", server_.port()), 0);
  }
  void TearDown() override {
    std::signal(SIGIO, previous_);
    PlayerTest::TearDown();
  }
  // Collects datagrams until none arrives for a short while. Tests also call it just to empty the
  // queue before the step they examine.
  std::vector<std::string> Received() {
    std::vector<std::string> texts;
    // As sent, terminator included.
    while (const auto datagram = server_.Receive(0.1))
      texts.push_back(datagram->text + std::string(datagram->nul_terminated ? 1 : 0, '\0'));
    return texts;
  }

  void (*previous_)(int) = nullptr;
  UdpEndpoint server_;
};

// A damaged body sense can set the command counts to the largest int: counting the next
// commands must not overflow, and the next sound sense puts them right.
TEST_F(SendingTest, CountsSetToTheLargestIntDoNotOverflow) {
  // The behaviour runs this at each decision to fill its command slots.
  player_.behaviour->fill = [](Command &c, const BasePlayer &p) {
    c.action_type = CMD_turn;
    c.action_time = p.CurrentTime;
    std::snprintf(c.action_command, sizeof c.action_command, "(turn 10.00)");
    c.say_type = CMD_say;
    c.say_time = p.CurrentTime;
    std::snprintf(c.say_command, sizeof c.say_command, "(say hello)");
  };
  player_.SetPlayMode(PM_Play_On);
  player_.SenseAndTick(4, 10);
  Received();
  player_.turns = player_.says = INT_MAX;
  ErrorCapture errors;
  player_.SenseAndTick(5, 3);
  // The lengths are given explicitly because a plain literal would end at the terminator: (turn
  // 10.00) has 12 characters, 13 with it.
  EXPECT_THAT(Received(),
              IsSupersetOf({std::string("(turn 10.00)\0", 13), std::string("(say hello)\0", 12)}));
  EXPECT_EQ(player_.turns, INT_MAX);
  EXPECT_EQ(player_.says, INT_MAX);
  // Counts of 3 and 2 lie far below ours, and the server's values win.
  player_.SetMySensedInfo(8000, 1, 0, 0, 0, 0, 3, 2, 0, Time(6, 0));
  EXPECT_EQ(player_.turns, 3);
  EXPECT_EQ(player_.says, 2);
}

TEST_F(SendingTest, SendsEverySlotInOrderThenHandsTheRecordOver) {
  // With body senses this far apart the player asks for one itself, which adds the final datagram
  // and its report.
  SP_sense_body_step = 200;
  player_.behaviour->fill = [](Command &c, const BasePlayer &p) {
    c.action_type = CMD_kick;
    c.action_time = p.CurrentTime;
    std::snprintf(c.action_command, sizeof c.action_command, "(kick 50.00 0.00)");
    c.change_view_type = CMD_change_view;
    c.change_view_time = p.CurrentTime;
    std::snprintf(c.change_view_command, sizeof c.change_view_command, "(change_view wide high)");
    c.say_type = CMD_say;
    c.say_time = p.CurrentTime;
    std::snprintf(c.say_command, sizeof c.say_command, "(say hello)");
    c.turn_neck_type = CMD_turn_neck;
    // Two steps old on purpose: the player reports it as old but still sends it.
    c.turn_neck_time = p.CurrentTime - 2;
    std::snprintf(c.turn_neck_command, sizeof c.turn_neck_command, "(turn_neck 30.00)");
  };
  player_.SetPlayMode(PM_Play_On);
  player_.SenseAndTick(4, 10);
  Received();
  // Both records are noted before the decision, to show afterwards that they changed places rather
  // than being copied.
  Command *const pending = player_.behaviour->BehaveAction;
  Command *const last = player_.LastAction;
  ErrorCapture errors;
  player_.SenseAndTick(5, 3);

  // The order is the player's own: the behaviour fills change_view second, yet it goes out after
  // the say.
  EXPECT_THAT(
      Received(),
      ElementsAre(std::string("(kick 50.00 0.00)\0", 18), std::string("(turn_neck 30.00)\0", 18),
                  std::string("(say hello)\0", 12), std::string("(change_view wide high)\0", 24),
                  std::string("(sense_body)\0", 13)));
  // The ball is unknown, so the kick's record also reports what it cannot compute.
  EXPECT_THAT(errors.reports(), IsSupersetOf({"old turn_neck", "Sending sense_body"}));
  // One from step 4 and one from step 5; the counts go up as the commands are sent.
  EXPECT_EQ(player_.kicks, 2);
  EXPECT_EQ(player_.turn_necks, 2);
  EXPECT_EQ(player_.says, 2);
  EXPECT_EQ(player_.NewAction, TRUE);
  // The record sent is now the last action, slots intact; the behaviour got the old one.
  EXPECT_EQ(player_.LastAction, pending);
  EXPECT_EQ(player_.LastAction->action_type, CMD_kick);
  EXPECT_EQ(player_.behaviour->BehaveAction, last);
  // The record handed back still held step 4's commands. They must no longer be valid, or an idle
  // decision would send them again.
  EXPECT_EQ(last->action_valid(), FALSE);
  EXPECT_EQ(last->say_valid(), FALSE);
}

TEST_F(SendingTest, ReadsEveryWaitingDatagramAndNoticesSkippedSteps) {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  // The player has sent nothing yet, so the server cannot learn its port from a datagram and the
  // test asks the socket instead.
  ASSERT_EQ(getsockname(player_.Sock.socketfd, reinterpret_cast<sockaddr *>(&local), &length), 0);
  player_.SetPlayMode(PM_Play_On);
  player_.update_time(4);
  for (const char *sense :
       {"(sense_body 5 (view_mode high normal) (stamina 8000 1) (speed 0 0) (head_angle 0) "
        "(kick 0) (dash 0) (turn 0) (say 0) (turn_neck 0))",
        "(sense_body 7 (view_mode low wide) (stamina 8000 1) (speed 0 0) (head_angle 0) "
        "(kick 0) (dash 0) (turn 0) (say 0) (turn_neck 0))"})
    server_.SendTo(ntohs(local.sin_port), sense);
  ASSERT_TRUE(WaitUntilReadable(player_.Sock.socketfd));
  ErrorCapture errors;
  // One callback has to read both senses, as a single signal may stand for several waiting
  // datagrams.
  player_.SocketCallback();
  EXPECT_EQ(player_.CurrentTime, Time(7, 0));
  EXPECT_EQ(player_.ViewWidth, VW_Wide);
  // The time went from 4 to 7 within one callback, with no tick in between to decide on; the
  // report names the step before the read.
  EXPECT_THAT(errors.reports(),
              ElementsAre("Received several steps at once -- missing action ops!!! (4 0)"));
}

TEST_F(PlayerTest, FieldGeometryAndScoresFollowTheSide) {
  SP_start_goal_l = 2;
  SP_start_goal_r = 1;
  SP_qstep_dist = 0.1f;
  // The side must be known before the field is set up: on the right, our score is the right team's
  // starting 1 and theirs is 2.
  player_.ReadInitReply("(init r 4 before_kick_off)");
  player_.SetUpField();
  EXPECT_EQ(player_.MyScore, 1);
  EXPECT_EQ(player_.TheirScore, 2);
  // For a step of 0.1 this is exp(0.05) - exp(-0.05), about 0.1000417; the next value is the
  // tangent of half a degree.
  EXPECT_NEAR(player_.quantize_err_const, 0.1000417, 1e-6);
  EXPECT_NEAR(player_.Tan_of_half_deg, 0.0087269, 1e-6);
  // Our own goal lies at negative x even though we play on the right. The opponents' goalie area
  // begins at x = 47, so 46 is just outside.
  EXPECT_EQ(player_.OwnPenaltyArea.IsWithin(Vector(-40, 20)), TRUE);
  EXPECT_EQ(player_.TheirGoalieArea.IsWithin(Vector(46, 0)), FALSE);
  EXPECT_EQ(player_.MyRightGoalKickSpot, Vector(-47, 9.16f));
}

// A synchronous server's think: the step's commands, then done, whether or not the player
// had anything to decide; a think of another step decides that step.
TEST_F(SendingTest, AThinkDecidesOnceAStepAndAlwaysAnswersDone) {
  SP_synch_mode = 1;
  player_.behaviour->fill = [](Command &c, const BasePlayer &p) {
    c.action_type = CMD_turn;
    c.action_time = p.CurrentTime;
    std::snprintf(c.action_command, sizeof c.action_command, "(turn %d.%d)", p.CurrentTime.t,
                  p.CurrentTime.s);
  };
  char think[] = "(think)";
  // Appends the terminator that each datagram carries.
  const auto turn = [](const char *text) { return std::string(text) + '\0'; };
  const std::string done("(done)\0", 7);

  player_.ReadInitReply("(init l 2 before_kick_off)");
  for (int sub_step = 0; sub_step < 2; ++sub_step) {
    player_.update_time(0);
    player_.Parse(think);
  }
  // The clock stands still, so each update opens a new sub-step and each think has something to
  // decide.
  EXPECT_THAT(Received(), ElementsAre(turn("(turn 0.1)"), done, turn("(turn 0.2)"), done));
  // No timer runs here, so each think accounts for a whole simulator step of stopped time.
  EXPECT_EQ(player_.StoppedClockMSec, 2 * SP_simulator_step);

  player_.SetPlayMode(PM_Play_On);
  player_.update_time(1);
  player_.Parse(think);
  player_.Parse(think);  // the same step again: nothing left to decide
  EXPECT_THAT(Received(), ElementsAre(turn("(turn 1.0)"), done, done));
  // Four thinks but three decisions, as the repeated one was answered with done alone.
  EXPECT_EQ(player_.behaviour->decisions, 3);
}

TEST_F(SendingTest, AThinkFromAServerInRealTimeIsIgnored) {
  player_.SetPlayMode(PM_Play_On);
  player_.update_time(1);
  ErrorCapture errors;
  char think[] = "(think)";
  player_.Parse(think);
  // Not even done is sent, and the think does not decide the step either.
  EXPECT_THAT(Received(), IsEmpty());
  EXPECT_EQ(player_.behaviour->decisions, 0);
  EXPECT_THAT(errors.reports(),
              ElementsAre("A think from a server that does not play synchronously"));
}

TEST_F(SendingTest, AnEmptyDecisionSendsNothing) {
  player_.SetPlayMode(PM_Play_On);
  // No fill is set, so the behaviour leaves its slots empty: the step counts as decided, but there
  // is no command to send.
  player_.SenseAndTick(5, 10);
  EXPECT_EQ(player_.behaviour->decisions, 1);
  EXPECT_THAT(Received(), IsEmpty());
}

}  // namespace
