#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "config/hetro_player.h"
#include "runtime/base_player.h"
#include "support/error_capture.h"
#include "support/exact_text.h"
#include "support/parameter_fixture.h"
#include "support/recorded_log.h"
#include "support/test_player.h"
#include "world/base_model.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char *kRecordedSense =
    "(sense_body 12 (view_mode high normal) (stamina 7612.5 0.95) (speed 0.42 -31) "
    "(head_angle 35) (kick 1) (dash 6) (turn 3) (say 2) (turn_neck 4) (catch 0) (move 1) "
    "(change_view 0) (arm (movable 0) (expires 0) (target 0 0) (count 0)) "
    "(focus (target l 3) (count 1)) (tackle (expires 0) (count 0)))";

// A player past its first decision of play, so every kind of message is read.
class DispatchTest : public ParameterTest {
 protected:
  void SetUp() override {
    ParameterTest::SetUp();
    player_.ReadInitReply("(init l 2 play_on)");
    player_.SenseAndTick(1, 3);
    ASSERT_EQ(player_.LastActionOpTime, Time(1, 0));
  }

  // Parses a copy in a block of exactly its size, so reading past its end is caught.
  void Parse(const std::string &text) { player_.Parse(ExactText(text).data()); }

  TestPlayer player_;
};

TEST_F(DispatchTest, BodySenseAdvancesTheClockAndRecordsTheBody) {
  player_.kicks = 1;
  player_.dashes = 6;
  player_.turns = 3;
  player_.turn_necks = 4;
  ErrorCapture errors;
  Parse(kRecordedSense);
  EXPECT_EQ(player_.CurrentTime, Time(12, 0));
  EXPECT_EQ(player_.LastSenseTime, Time(12, 0));
  EXPECT_EQ(player_.ViewQuality, VQ_High);
  EXPECT_EQ(player_.ViewWidth, VW_Normal);
  EXPECT_FLOAT_EQ(player_.GetMySensedStamina(Time(12, 0)), 7612.5f);
  EXPECT_FLOAT_EQ(player_.GetMySensedEffort(Time(12, 0)), 0.95f);
  EXPECT_FLOAT_EQ(player_.GetMySensedSpeed(Time(12, 0)), 0.42f);
  EXPECT_FLOAT_EQ(player_.GetMySensedNeckAngle(Time(12, 0)), 35);
  EXPECT_EQ(player_.GetMySensedSays(Time(12, 0)), 2);
  EXPECT_EQ(player_.says, 2);
  EXPECT_THAT(errors.reports(), IsEmpty());
}

TEST_F(DispatchTest, ViewModeWordsOfTheBodySense) {
  const struct {
    const char *view_mode;
    bool read;
    Vqual quality = VQ_High;
    Vwidth width = VW_Normal;
  } modes[] = {{"low narrow", true, VQ_Low, VW_Narrow},
               {"high wide", true, VQ_High, VW_Wide},
               {"low normal", true, VQ_Low, VW_Normal},
               {"medium normal", false},
               {"high slim", false}};
  int cycle = 20;
  for (const auto &mode : modes) {
    SCOPED_TRACE(mode.view_mode);
    player_.ViewQuality = VQ_High;
    player_.ViewWidth = VW_Normal;
    ErrorCapture errors;
    Parse("(sense_body " + std::to_string(++cycle) + " (view_mode " + mode.view_mode +
          ") (stamina 8000 1) (speed 0 0) (head_angle 0) (kick 0) (dash 0) (turn 0) (say 0)"
          " (turn_neck 0))");
    if (mode.read) {
      EXPECT_EQ(player_.ViewQuality, mode.quality);
      EXPECT_EQ(player_.ViewWidth, mode.width);
      EXPECT_EQ(player_.ViewWidthTime, Time(cycle, 0));
      EXPECT_EQ(player_.sense_time, Time(cycle, 0));
      EXPECT_THAT(errors.reports(), IsEmpty());
    } else {
      EXPECT_EQ(player_.ViewWidth, VW_Normal);
      EXPECT_NE(player_.sense_time, Time(cycle, 0));
      EXPECT_THAT(errors.reports(), Contains("Syntax error while sense message parsing"));
    }
  }
}

TEST_F(DispatchTest, SameWidthTwiceStillMovesTheWidthTime) {
  Parse(kRecordedSense);
  std::string next = kRecordedSense;
  next.replace(next.find("12"), 2, "13");
  Parse(next);
  EXPECT_EQ(player_.ViewWidthTime, Time(13, 0));
  EXPECT_EQ(player_.LastViewWidth, VW_Normal);
}

// A body sense cut anywhere is either read whole enough or dropped as a syntax error,
// and never read past its end.
TEST_F(DispatchTest, TruncatedBodySensesAreDroppedSafely) {
  const std::string whole = kRecordedSense;
  // Up to the last digit of the neck turns' count everything passed on is there.
  const std::size_t needed = whole.find("(turn_neck ") + std::strlen("(turn_neck 4");
  for (std::size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    TestPlayer player;
    player.ReadInitReply("(init l 2 play_on)");
    player.kicks = 1;
    player.dashes = 6;
    player.turns = 3;
    player.turn_necks = 4;
    ErrorCapture errors;
    player.Parse(ExactText(whole, length).data());
    if (length >= needed) {
      EXPECT_EQ(player.sense_time, Time(12, 0));
      EXPECT_THAT(errors.reports(), IsEmpty());
    } else if (length > std::strlen("(sense_body 1")) {
      EXPECT_EQ(player.sense_time, Time(-1, 0));
      EXPECT_THAT(errors.reports(), Contains("Syntax error while sense message parsing"));
    }
  }
}

TEST_F(DispatchTest, MessagesAreToldApartByTheirFourthCharacter) {
  const struct {
    const char *message;
    Reports reports;
  } cases[] = {
      {"(server_param (goal_width 14.02))",
       {"Sent an illegal message: (server_param (goal_width 14.02)) "}},
      {"(error unknown_command)", {"Sent an illegal message: (error unknown_command) "}},
      {"(ok move)", {"Sent an illegal message: (ok move) "}},
      {"(se", {"Sent an illegal message: (se "}},
      {"", {"Sent an illegal message:  "}},
      {"(change_player_type 2)", {}},  // a substitution, though its fourth character is a
      {"(score 10 2 1)", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    ErrorCapture errors;
    Parse(c.message);
    EXPECT_EQ(errors.reports(), c.reports);
  }
  EXPECT_EQ(player_.MyScore, 2);
  EXPECT_EQ(player_.TheirScore, 1);
}

// The eighteen player types of the recorded server, each told apart by its decay.
class SubstitutionTest : public ParameterTest {
 protected:
  void SetUp() override {
    ParameterTest::SetUp();
    CreateHetroPlayers(kTypes);
    types_ = HP;
    for (int id = 0; id < kTypes; ++id) {
      types_[id].player_decay = 0.3 + 0.01 * id;
      types_[id].player_speed_max = 1 + 0.01 * id;
    }
  }

  static constexpr int kTypes = 18;
  HetroPlayer *types_ = nullptr;
};

// What the server told Quorvex 2 at kick-off: it is now of type 1, its teammate 3 of type 2,
// and the opponents 2 and 3 of types it does not say. They count before the player's first
// decision too (a reconnecting player hears them right after the handshake), and the models
// follow at once: the agent's own type, and an object already held for teammate 3.
TEST_F(SubstitutionTest, TheRecordedSubstitutionsSetOwnAndTeammatesTypes) {
  std::vector<std::string> lines;
  for (const std::string &text : ReceivedTexts("Quorvex_2"))
    if (text.rfind("(change_player_type", 0) == 0) lines.push_back(text);
  ASSERT_THAT(lines, ElementsAre("(change_player_type 2 1)", "(change_player_type 3 2)",
                                 "(change_player_type 2)", "(change_player_type 3)"));
  TestPlayer player;
  ASSERT_EQ(player.Join(ReceivedTexts("Quorvex_2").front().c_str()), TRUE);
  BaseModel &model = *player.ModelPtr[0];
  PlayerObject *const mate = model.GetNewPlayer('l', 3);
  ASSERT_NE(mate, nullptr);
  ASSERT_EQ(player.LastActionOpTime, Time());

  ErrorCapture errors;
  for (const std::string &line : lines) player.Parse(ExactText(line).data());

  EXPECT_THAT(errors.reports(), IsEmpty());
  EXPECT_EQ(player.HPType, 1);
  EXPECT_EQ(player.PlayerTypeId('l', 2), 1);
  EXPECT_EQ(player.PlayerTypeId('l', 3), 2);
  EXPECT_EQ(player.PlayerTypeId('l', 4), 0);
  EXPECT_EQ(player.PlayerTypeId('r', 2), kUnknownPlayerType);
  EXPECT_EQ(player.PlayerTypeId('r', 4), 0);
  EXPECT_EQ(&model.MyPlayerType(), &types_[1]);
  EXPECT_FLOAT_EQ(model.Players[0].motion_decay, 0.31f);
  EXPECT_FLOAT_EQ(mate->motion_decay, 0.32f);
  EXPECT_FLOAT_EQ(mate->max_speed, 1.02f);
  EXPECT_EQ(player.LastSoundTime, Time());  // not taken for a hear message
}

// A type the table does not hold, a player who does not exist, or another form (the
// goalie form of newer protocols) is reported and changes nothing.
TEST_F(SubstitutionTest, WhatCannotBeAppliedIsReportedAndIgnored) {
  const struct {
    const char *message;
    const char *report;
  } cases[] = {
      {"(change_player_type 2 18)", "No player type 18 for player 2"},
      {"(change_player_type 3 99)", "No player type 99 for player 3"},
      {"(change_player_type 12 1)", "No player type 1 for player 12"},
      {"(change_player_type 0)", "No player type -1 for player 0"},
      {"(change_player_type 2 -1)", "Syntax error in change_player_type: 2 -1)"},
      {"(change_player_type l 2 goalie)", "Syntax error in change_player_type: l 2 goalie)"},
      {"(change_player_type 2 1", "Syntax error in change_player_type: 2 1"},
      {"(change_player_type )", "Syntax error in change_player_type: )"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    TestPlayer player;
    player.Join("(init l 2 play_on)");
    player.HPType = 5;
    ErrorCapture errors;
    player.Parse(ExactText(c.message).data());
    EXPECT_THAT(errors.reports(), ElementsAre(c.report));
    EXPECT_EQ(player.HPType, 5);
    for (Unum num = kFirstUnum; num <= kLastUnum; ++num) {
      EXPECT_EQ(player.TeammateHPType[num], 0) << num;
      EXPECT_EQ(player.OpponentHPType[num], 0) << num;
    }
  }
}

TEST_F(DispatchTest, OneSightPerStepAndNoneBeforeTheFirstDecision) {
  Parse("(sense_body 2 (view_mode high normal))");
  Parse("(see 2 ((b) 10 0))");
  EXPECT_EQ(player_.LastSightTime, Time(2, 0));
  EXPECT_EQ(player_.NewSight, TRUE);
  EXPECT_EQ(player_.LastSightInterval, 2);  // from (0, 0)
  player_.NewSight = FALSE;
  Parse("(see 2 ((b) 9 0))");
  EXPECT_EQ(player_.NewSight, FALSE);

  TestPlayer fresh;
  fresh.update_time(5);
  fresh.Parse(ExactText("(see 5)").data());
  EXPECT_EQ(fresh.LastSightTime, Time());
  EXPECT_EQ(fresh.NewSight, FALSE);
}

struct RefereeCase {
  const char *call;
  Pmode left;   // for a player on the left
  Pmode right;  // for a player on the right
};

TEST_F(DispatchTest, RefereeCallsForEitherSide) {
  const RefereeCase cases[] = {
      {"before_kick_off", PM_Before_Kick_Off, PM_Before_Kick_Off},
      {"back_pass_l", PM_Back_Pass, PM_Back_Pass},
      {"corner_kick_l", PM_My_Corner_Kick, PM_Their_Corner_Kick},
      {"corner_kick_r", PM_Their_Corner_Kick, PM_My_Corner_Kick},
      {"drop_ball", PM_Drop_Ball, PM_Drop_Ball},
      {"free_kick_fault_r", PM_Their_Free_Kick, PM_My_Free_Kick},
      {"free_kick_l", PM_My_Free_Kick, PM_Their_Free_Kick},
      {"first_half_over", PM_Half_Time, PM_Half_Time},
      {"foul_charge_l", PM_Foul, PM_Foul},
      {"goal_kick_r", PM_Their_Goal_Kick, PM_My_Goal_Kick},
      {"goalie_catch_ball_l", PM_My_Goalie_Free_Kick, PM_Their_Goalie_Free_Kick},
      {"half_time", PM_Half_Time, PM_Half_Time},
      {"human_judge", PM_Human, PM_Human},
      {"kick_in_r", PM_Their_Kick_In, PM_My_Kick_In},
      {"kick_off_l", PM_My_Kick_Off, PM_Their_Kick_Off},
      {"offside_l", PM_Their_Offside_Kick, PM_My_Offside_Kick},
      {"play_on", PM_Play_On, PM_Play_On},
      {"pause", PM_Pause, PM_Pause},
      {"penalty_kick_r", PM_Their_Penalty_kick, PM_My_Penalty_kick},
      {"time_up", PM_Time_Up, PM_Time_Up},
      {"time_over", PM_Time_Up, PM_Time_Up},
      {"play_on)x", PM_Play_On, PM_Play_On},  // a trailing character after the parenthesis
  };
  for (const char side : {'l', 'r'}) {
    for (const RefereeCase &c : cases) {
      SCOPED_TRACE(std::string(c.call) + " heard on " + side);
      TestPlayer player;
      player.ReadInitReply(side == 'l' ? "(init l 2 play_on)" : "(init r 2 play_on)");
      player.SenseAndTick(7, 3);
      player.PlayMode = PM_No_Mode;
      ErrorCapture errors;
      std::string text = std::string("(hear 7 referee ") + c.call;
      if (text.back() != 'x') text += ")";
      player.Parse(ExactText(text).data());
      EXPECT_EQ(player.PlayMode, side == 'l' ? c.left : c.right);
      EXPECT_THAT(errors.reports(), IsEmpty());
    }
  }
}

// The server's clock moves a cycle a body sense. A cycle far ahead is damage (a flipped bit
// turned the blank after "102" into a digit; the largest int; a negative one): it is
// reported and leaves the clock, and the next sound cycle goes on as if it never came. A
// leap the next body sense goes on from is real.
TEST_F(DispatchTest, ABodySenseFarAheadOfTheClockIsTakenForDamage) {
  const auto sense = [this](const std::string &cycle) {
    Parse("(sense_body " + cycle + " (view_mode high normal) (stamina 8000 1) (speed 0 0))");
  };
  sense("101");
  ASSERT_EQ(player_.CurrentTime, Time(101, 0));
  int next = 101;
  for (const std::string damaged : {"1020", "2147483647", "-5", "160"}) {
    ErrorCapture errors;
    sense(damaged);
    EXPECT_EQ(player_.CurrentTime, Time(next, 0)) << damaged;
    EXPECT_THAT(errors.reports(), Contains(HasSubstr("taken for damage"))) << damaged;
    errors.clear();
    sense(std::to_string(++next));
    EXPECT_EQ(player_.CurrentTime, Time(next, 0)) << "after " << damaged;
    EXPECT_THAT(errors.reports(), Not(Contains(HasSubstr("Czas plynie do tylu"))));
  }
  // Fifty cycles ahead is still the clock; a real leap beyond is taken at its second sense.
  sense(std::to_string(next += 50));
  EXPECT_EQ(player_.CurrentTime, Time(next, 0));
  sense("900");
  EXPECT_EQ(player_.CurrentTime, Time(next, 0));
  sense("901");
  EXPECT_EQ(player_.CurrentTime, Time(901, 0));
  // A cycle no server reaches is damage however often it comes.
  for (int repeat = 0; repeat < 3; ++repeat) sense("2147483647");
  EXPECT_EQ(player_.CurrentTime, Time(901, 0));
}

// A player that joins a game under way takes the clock as its first body sense gives it.
TEST(DispatchFirstSense, AGameUnderWaySetsTheClockAtOnce) {
  TestPlayer player;
  player.ReadInitReply("(init l 2 play_on)");
  player.Parse(ExactText("(sense_body 2147483647 (view_mode high normal))").data());
  EXPECT_EQ(player.CurrentTime, Time()) << "no server's clock";
  player.Parse(ExactText("(sense_body 3000 (view_mode high normal))").data());
  EXPECT_EQ(player.CurrentTime, Time(3000, 0));
}

// Before the kick-off the server's clock stands still. A body sense of the next cycle without
// the referee's call (lost to damage) means the game is under way: the player plays on
// rather than stand for the rest of the half.
TEST(DispatchKickOff, AClockRunningBeforeTheKickOffMeansTheCallWasLost) {
  const struct {
    const char *heard;
    Pmode mode;
    bool reported;
  } cases[] = {
      {"(hear 0 referee kick_off_l)", PM_My_Kick_Off, false},
      {"(hear 0 reFeree kick_off_ly", PM_Play_On, true},
      {"", PM_Play_On, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.heard);
    TestPlayer player;
    player.Join("(init l 10 before_kick_off)");
    player.SenseAndTick(0, 10);
    const std::string sense = "(sense_body 0 (view_mode high normal) (stamina 8000 1) (speed 0 0))";
    player.Parse(ExactText(sense).data());
    ASSERT_EQ(player.PlayMode, PM_Before_Kick_Off);
    ErrorCapture errors;
    player.Parse(ExactText(c.heard).data());
    player.Parse(ExactText(sense).data());
    EXPECT_EQ(player.PlayMode, c.reported ? PM_Before_Kick_Off : c.mode) << "the clock stands";
    player.Parse(
        ExactText("(sense_body 1 (view_mode high normal) (stamina 8000 1) (speed 0 0))").data());
    EXPECT_EQ(player.PlayMode, c.mode);
    EXPECT_EQ(std::count_if(errors.reports().begin(), errors.reports().end(),
                            [](const std::string &r) {
                              return r.find("call was lost") != std::string::npos;
                            }),
              c.reported ? 1 : 0)
        << ::testing::PrintToString(errors.reports());
    if (c.reported) {
      EXPECT_EQ(player.CurrentTime, Time(1, 0)) << "in step with the server";
    }
  }
}

// A damaged score message: the number saturates, and the goals after it count no further.
TEST_F(DispatchTest, AScoreAtTheLargestIntCountsNoFurther) {
  Parse("(score 10 99999999999 99999999999)");
  EXPECT_EQ(player_.MyScore, INT_MAX);
  Parse("(hear 30 referee goal_l_3)");
  Parse("(hear 40 referee goal_r_3)");
  EXPECT_EQ(player_.MyScore, INT_MAX);
  EXPECT_EQ(player_.TheirScore, INT_MAX);
}

TEST_F(DispatchTest, GoalsCountAndGiveTheKickOffAway) {
  Parse("(hear 30 referee goal_l_3)");
  EXPECT_EQ(player_.MyScore, 1);
  EXPECT_EQ(player_.TheirScore, 0);
  EXPECT_EQ(player_.KickOffMode, KO_Theirs);
  EXPECT_EQ(player_.PlayMode, PM_Before_Kick_Off);
  EXPECT_EQ(player_.ClockStopped, TRUE);
  Parse("(hear 40 referee goal_r_1)");
  EXPECT_EQ(player_.TheirScore, 1);
  EXPECT_EQ(player_.KickOffMode, KO_Mine);
}

TEST_F(DispatchTest, CallsThatAreNotUnderstoodChangeNothing) {
  for (const char *call : {"kick_off_x", "catch_fault_l", "yellow_card_l", "goal_x_1",
                           "penalty_setup_l", "zzz", "k"}) {
    SCOPED_TRACE(call);
    player_.PlayMode = PM_Play_On;
    ErrorCapture errors;
    Parse(std::string("(hear 7 referee ") + call + ")");
    EXPECT_EQ(player_.PlayMode, PM_Play_On);
    EXPECT_THAT(errors.reports(), ElementsAre("Unkown message from referee"));
  }
}

TEST_F(DispatchTest, HeardSendersReachTheirParsers) {
  const struct {
    const char *message;
    Reports reports;
  } cases[] = {
      {"(hear 7 online_coach_left (info))", {"Parse_My_Coach_Sound is not implemented !"}},
      {"(hear 7 online_coach_right (info))", {"Parse_Their_Coach_Sound is not implemented !"}},
      {"(hear 7 online_coach_", {"online_coach_?"}},
      {"(hear 7 referee Play_on)", {"Referee sounds should start with lower case letters!"}},
      {"(hear 7 referee training 3)", {}},
      {"(hear 7 coach \"go\")", {}},
      {"(hear 7 self \"abc902\")", {}},
      {"(hear 7 131 our 3 \"abc58\")", {}},
      {"(hear 7 -33 opp \"abc719\")", {}},
      {"(hear 7 referee", {"Referee sounds should start with lower case letters!"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    ErrorCapture errors;
    Parse(c.message);
    EXPECT_EQ(errors.reports(), c.reports);
    EXPECT_EQ(player_.PlayMode, PM_Play_On);
  }
  EXPECT_EQ(player_.LastSoundTime, Time(1, 0));
}

TEST_F(DispatchTest, NothingIsHeardBeforeTheFirstDecision) {
  TestPlayer fresh;
  fresh.ReadInitReply("(init l 2 before_kick_off)");
  fresh.Parse(ExactText("(hear 0 referee kick_off_l)").data());
  EXPECT_EQ(fresh.PlayMode, PM_Before_Kick_Off);
  EXPECT_EQ(fresh.LastSoundTime, Time());
}

// The whole recorded game of every client, with the ticks of the clock after each body
// sense and each sight: the agent's clock follows the server's cycles and the referee's calls leave
// the game where it ended, one goal each.
TEST_F(DispatchTest, FollowsEveryRecordedGameToItsEnd) {
  for (const std::string &name : RecordedClients()) {
    SCOPED_TRACE(name);
    const std::vector<std::string> received = ReceivedTexts(name);
    ASSERT_FALSE(received.empty());
    TestPlayer player;
    ASSERT_EQ(player.ReadInitReply(received[0].c_str()), TRUE);
    int last_cycle = -1;
    for (std::size_t i = 1; i < received.size(); ++i) {
      const std::string &text = received[i];
      if (text.rfind("(sense_body", 0) != 0 && text.rfind("(see", 0) != 0 &&
          text.rfind("(hear", 0) != 0 && text.rfind("(fullstate", 0) != 0)
        continue;  // the handshake and the server's replies to commands
      player.Parse(ExactText(text).data());
      if (text.rfind("(sense_body", 0) == 0) {
        last_cycle = std::atoi(text.c_str() + 12);
        for (int tick = 0; tick < 3; ++tick) player.TimerCallback();
        ASSERT_EQ(player.CurrentTime.t, last_cycle);
      } else if (text.rfind("(see", 0) == 0) {
        player.TimerCallback();  // a player waiting for the step's sight decides now
      }
    }
    EXPECT_EQ(player.PlayMode, PM_Time_Up);
    EXPECT_EQ(player.MyScore, 1);
    EXPECT_EQ(player.TheirScore, 1);
    EXPECT_GT(player.behaviour->decisions, 200);
  }
}

}  // namespace
