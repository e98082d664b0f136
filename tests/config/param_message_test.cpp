/*
 * Feeds server_param and player_param messages, recorded and hand-made, to
 * BaseOption::ParseParamMessage and checks the global variables it writes. Results are read from
 * the variables directly, through the option rows that map a key to its variable, or as raw bytes
 * of all rows when nothing else may change. Two kinds of bad input are kept apart: a damaged
 * number is reported and parsing goes on, while a fault in the message's structure ends the
 * program. The second kind runs inside EXPECT_EXIT, so the parse happens in a child process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/client_params.h"
#include "config/option.h"
#include "config/player_type_params.h"
#include "config/server_params.h"
#include "support/error_capture.h"
#include "support/exact_text.h"
#include "support/fatal_output.h"
#include "support/parameter_fixture.h"
#include "support/recorded_log.h"

namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::StrEq;

// Both positions belong to this one recording, as do the group counts of 137 and 23 checked below;
// another recording needs all four looked at again.
constexpr int kServerParamLine = 4;
constexpr int kPlayerParamLine = 5;

// The datagram on a line (counted from 1) of the first recorded player's log.
std::string recorded_message(int line_number) {
  // A log that is too short gives an empty string, which the callers' first assertions turn into a
  // failure. The number must be at least 1, since the index is one less.
  const std::vector<LogLine> lines = ReadRecordedLog("Quorvex_1");
  return line_number <= static_cast<int>(lines.size()) ? lines[line_number - 1].text
                                                       : std::string();
}

// The ExactText object lives until the end of this statement, so the parser may use its pointer
// during the call but has to copy the text it stores.
void parse(const std::string &text) { BaseOption::ParseParamMessage(ExactText(text).begin()); }

class ParamMessage : public ParameterTest {
 protected:
  // Every variable's bytes, in table order.
  static std::vector<std::vector<unsigned char>> Snapshot() {
    std::vector<std::vector<unsigned char>> bytes;
    // A row holds the address and size of its variable, so the same copy works for ints, floats,
    // doubles and text buffers. Two snapshots can be compared by index because both follow the
    // order of ForEachRow.
    ForEachRow([&bytes](const option_t &row) {
      const auto *first = static_cast<const unsigned char *>(row.vptr);
      bytes.emplace_back(first, first + row.vbytes);
    });
    return bytes;
  }
};

TEST_F(ParamMessage, RealServerMessagesSetTheVariablesTheyName) {
  const std::string server_param = recorded_message(kServerParamLine);
  const std::string player_param = recorded_message(kPlayerParamLine);
  // The two prefix checks stop the test if the constants point at the wrong line, before wrong
  // values cause a long list of failures.
  ASSERT_EQ(server_param.rfind("(server_param (audio_cut_dist 50)", 0), 0u);
  ASSERT_EQ(player_param.rfind("(player_param (dash_power_rate_delta_max 0)", 0), 0u);
  SP_back_passes = 0;  // the message says 1, as does the default

  parse(server_param);
  parse(player_param);

  EXPECT_EQ(SP_port, 6200);
  EXPECT_EQ(SP_say_msg_size, 512);
  EXPECT_EQ(SP_game_log_version, 6);
  EXPECT_EQ(SP_simulator_step, 100);  // slow_down_factor 1
  EXPECT_FLOAT_EQ(SP_ball_speed_max, 3.0f);
  EXPECT_FLOAT_EQ(SP_catch_area_l, 1.2f);
  EXPECT_FLOAT_EQ(SP_stamina_max, 8000.0f);
  EXPECT_FLOAT_EQ(SP_min_power, -100.0f);
  EXPECT_FLOAT_EQ(SP_player_speed_max, 1.05f);
  EXPECT_EQ(SP_back_passes, 1);           // flag
  EXPECT_EQ(SP_fullstate_l, 1);           // on/off
  EXPECT_EQ(SP_coach_w_referee_mode, 1);  // on/off
  EXPECT_STREQ(SP_log_date_format, "%Y%m%d%H%M%S-");
  EXPECT_STREQ(SP_game_log_dir, "/tmp/cap2");
  EXPECT_STREQ(SP_text_log_fixed_name, "tour");
  EXPECT_EQ(PP_player_types, 18);
  EXPECT_EQ(PP_random_seed, 1797401657);
  // Player-type reals keep double precision.
  EXPECT_DOUBLE_EQ(PP_kickable_margin_delta_min, -0.1);
  // A value that had passed through a float would be off by far more than the few units in the
  // last place this comparison allows.
  EXPECT_DOUBLE_EQ(PP_new_dash_power_rate_delta_max, 0.0008);
  EXPECT_DOUBLE_EQ(PP_effort_max_delta_factor, -0.004);
  EXPECT_DOUBLE_EQ(PP_new_stamina_inc_max_delta_factor, -6000.0);
}

// Every group of the real messages, checked against the standard conversions of its text.
TEST_F(ParamMessage, RealServerMessagesLeaveNoGroupUnread) {
  for (const int line : {kServerParamLine, kPlayerParamLine}) {
    const std::string message = recorded_message(line);
    ASSERT_FALSE(message.empty());
    parse(message);
    // The parse has already dropped its working rows, so they are built again here to look up each
    // key, and removed after the loop.
    BaseOption::CreateAllOptionTables();
    int groups = 0;
    // The search starts at 1 to skip the message's own parenthesis. In "(port 6200)" the blank and
    // the next ")" then give the key "port" and the value "6200". This simple scan relies on
    // recorded texts without parentheses inside their quotes.
    for (std::size_t open = message.find("(", 1); open != std::string::npos;
         open = message.find('(', open + 1)) {
      const std::size_t blank = message.find(' ', open);
      const std::size_t close = message.find(')', blank);
      const std::string key = message.substr(open + 1, blank - open - 1);
      std::string value = message.substr(blank + 1, close - blank - 1);
      const option_t *const row = BaseOption::FindOption(key.c_str(), key.size());
      ASSERT_NE(row, nullptr) << key;
      ++groups;
      switch (row->vsize) {
        case V_INT:
          EXPECT_EQ(*static_cast<const int *>(row->vptr), std::atoi(value.c_str())) << key;
          break;
        case V_FLOAT:
          // V_FLOAT covers both real types, and only the size tells them apart; reading through
          // the wrong pointer type would give a meaningless number.
          if (row->vbytes == sizeof(double))
            EXPECT_DOUBLE_EQ(*static_cast<const double *>(row->vptr),
                             std::strtod(value.c_str(), nullptr))
                << key;
          else
            EXPECT_FLOAT_EQ(*static_cast<const float *>(row->vptr),
                            std::strtof(value.c_str(), nullptr))
                << key;
          break;
        case V_BOOL:
        // The comparison yields 0 or 1, so a stored flag has to be exactly 1 for any value but
        // "0".
        case V_ONOFF: EXPECT_EQ(*static_cast<const int *>(row->vptr), value != "0") << key; break;
        case V_STRING:
          // At least the two quotes must be there, or size() - 2 below would wrap round.
          ASSERT_GE(value.size(), 2u) << key;
          EXPECT_EQ(static_cast<const char *>(row->vptr), value.substr(1, value.size() - 2)) << key;
          break;
        // A row of another kind fails here, so it cannot pass unchecked.
        default: ADD_FAILURE() << key;
      }
    }
    BaseOption::RemoveAllOptionTables();
    // Without the count, a scan that found no group at all would pass.
    EXPECT_EQ(groups, line == kServerParamLine ? 137 : 23);
  }
}

TEST_F(ParamMessage, TwoGroupsSetTwoVariablesAndNothingElse) {
  std::vector<std::vector<unsigned char>> expected = Snapshot();
  parse("(server_param (goal_width 14.5)(ball_decay 0.5))");
  EXPECT_FLOAT_EQ(SP_goal_width, 14.5f);
  EXPECT_FLOAT_EQ(SP_ball_decay, 0.5f);

  // Put the two expected values into the old snapshot; then nothing else may differ.
  std::vector<std::vector<unsigned char>> after = Snapshot();
  // The index has to advance for every row, changed or not, to stay in step with the snapshots.
  std::size_t index = 0;
  int changed = 0;
  ForEachRow([&](const option_t &row) {
    if (row.vptr == &SP_goal_width || row.vptr == &SP_ball_decay) {
      expected[index] = after[index];
      ++changed;
    }
    ++index;
  });
  // Exactly two rows may be excused. If a variable had no row, or had two, the comparison below
  // would prove less than it seems to.
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(after, expected);
}

// The head does not limit which variables a message can reach: here a player_param message sets
// port, and a server_param message sets subs_max.
TEST_F(ParamMessage, BothKindsReachAllThreeTables) {
  parse("(player_param (port 6100)(player_types 9)(interrupts_per_cycle 4))");
  parse("(server_param (half_time 10)(subs_max 5)(team_name \"Other\"))");
  EXPECT_EQ(SP_port, 6100);
  EXPECT_EQ(PP_player_types, 9);
  EXPECT_EQ(CP_interrupts_per_cycle, 4);
  EXPECT_EQ(SP_half_time, 10);
  EXPECT_EQ(PP_subs_max, 5);
  EXPECT_STREQ(MyTeamName, "Other");
}

// A 2 is stored as 1 and reported, but the program goes on.
TEST_F(ParamMessage, FlagsAndOnOffKeysTakeZeroOrOne) {
  const struct {
    const char *value;
    int stored;
    bool reported;
  } cases[] = {{"0", 0, false}, {"1", 1, false}, {"2", 1, true}};
  for (const auto &c : cases) {
    for (const char *key : {"old_coach_hear", "use_offside"}) {
      // 7 is not among the expected results, so a variable that was never written shows up.
      SP_old_coach_hear = SP_use_offside = 7;
      ErrorCapture capture;
      parse(std::string("(server_param (") + key + " " + c.value + "))");
      const int stored = std::string(key) == "use_offside" ? SP_use_offside : SP_old_coach_hear;
      EXPECT_EQ(stored, c.stored) << key << " " << c.value;
      if (c.reported) {
        ASSERT_EQ(capture.reports().size(), 1u) << key;
        EXPECT_THAT(capture.reports()[0], HasSubstr("bad number in my bool"));
      } else {
        EXPECT_TRUE(capture.reports().empty()) << key << " " << c.value;
      }
    }
  }
}

// A value that is no finite number (as a server whose number went wrong prints it, or a
// flipped bit makes it) is damage: reported, its parameter kept, the next group read.
TEST_F(ParamMessage, AValueThatIsNoFiniteNumberIsReportedAndKept) {
  const struct {
    const char *group;
    const char *key;
  } cases[] = {
      {"(ball_decay nan)", "ball_decay"},
      {"(ball_decay -inf)", "ball_decay"},
      {"(ball_decay 1e999)", "ball_decay"},
      {"(port 1e4)", "port"},
      {"(port -nan)", "port"},
      {"(coach inf)", "coach"},
      {"(player_types Infinity)", "player_types"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.group);
    SP_ball_decay = 0.5f;
    SP_port = 1234;
    // The key of this variable is "coach", without the "_mode" of its name.
    SP_coach_mode = 7;
    PP_player_types = 9;
    // The group after the damaged one sets this to 0.1, which shows that parsing went on.
    SP_ball_rand = 0;
    ErrorCapture capture;
    parse(std::string("(server_param ") + c.group + "(ball_rand 0.1))");
    EXPECT_EQ(SP_ball_decay, 0.5f);
    EXPECT_EQ(SP_port, 1234);
    EXPECT_EQ(SP_coach_mode, 7);
    EXPECT_EQ(PP_player_types, 9);
    EXPECT_FLOAT_EQ(SP_ball_rand, 0.1f);
    // The whole list is compared, so a second report for the same group would fail too.
    EXPECT_EQ(capture.reports(), std::vector<std::string>{"Parameter " + std::string(c.key) +
                                                          " is no finite number: kept"});
  }
}

TEST_F(ParamMessage, TextIsStoredWithoutQuotesAndCutToItsVariable) {
  const struct {
    std::string message;
    // This points at the global buffer itself, so after the parse it shows the new contents.
    const char *variable;
    const char *stored;
  } cases[] = {
      {R"((server_param (log_date_format "%Y%m%d%H%M-")))", SP_log_date_format, "%Y%m%d%H%M-"},
      {R"((player_param (team_name "AVeryLongTeamNameIndeed")))", MyTeamName,
       "AVeryLongTeamNameIn"},
      {R"((server_param (landmark_file "a (b) c")))", SP_landmark_file, "a (b) c"},
      {R"((server_param (log_file "")))", SP_logfile, ""},
      // Whatever follows the closing quote up to the group's ")" is passed over.
      {R"((server_param (replay "x" y z)))", SP_replay, "x"},
  };
  for (const auto &c : cases) {
    // Parentheses inside quotes belong to the text: "a (b) c" is stored whole and does not close
    // its group.
    parse(c.message);
    EXPECT_STREQ(c.variable, c.stored) << c.message;
  }
}

// White space may follow the head, stand between key and value, or come before the last ")", but
// not between two groups, as the syntax faults below show. Reading stops at the last ")".
TEST_F(ParamMessage, WhiteSpaceAfterTheHeadAndBeforeTheEnd) {
  const char *const accepted[] = {
      "(server_param (port 6100))",
      "(server_param \t\n (port 6100) \n)",
      "(server_param (port 6100)) anything after the end",
      "(player_param (port \t 6100))",
  };
  for (const char *message : accepted) {
    // Without the reset, the 6100 of the message before would hide one that stored nothing.
    SP_port = 0;
    parse(message);
    EXPECT_EQ(SP_port, 6100) << message;
  }
  // A message without groups is accepted and changes nothing, so the port of the last loop pass
  // remains.
  parse("(player_param )");  // no group at all
  EXPECT_EQ(SP_port, 6100);
}

TEST_F(ParamMessage, OnlyTheServerMessageScalesTheStepsBySlowDownFactor) {
  parse("(server_param (simulator_step 100)(slow_down_factor 2))");
  EXPECT_EQ(SP_simulator_step, 200);
  EXPECT_EQ(SP_sense_body_step, 200);
  EXPECT_EQ(SP_send_vi_step, 200);
  EXPECT_EQ(SP_send_step, 300);

  // The factor of 2 is still stored at this point; scaling again would make the steps 400 and 600.
  parse("(player_param (player_types 18))");
  EXPECT_EQ(SP_simulator_step, 200);
  EXPECT_EQ(SP_send_step, 300);
}

TEST_F(ParamMessage, WorkingRowsExistOnlyDuringAParse) {
  parse("(server_param (port 6100))");
  // ParseParamMessage builds and drops rows just as GetOptions does, so the same rule is checked
  // for messages.
  for (BaseOption *table = BaseOption::First; table; table = table->Next)
    EXPECT_EQ(table->OptionTabl, nullptr);
}

using ParamMessageDeathTest = ParamMessage;

// All structural faults share this one text, so the tests show that a message was refused but not
// at which character.
constexpr char kSyntaxError[] = "Parse_ParamMessage -> syntax error !";

// A key runs up to white space, so "(port))" asks for a key named "port))". An unknown key is
// fatal here, unlike a damaged number, which costs only its own group.
TEST_F(ParamMessageDeathTest, SyntaxFaultsEndTheProgram) {
  const char *const messages[] = {
      "",
      "(server_param",                                        // head without its blank
      "(server_parameter (port 1))",                          // another head
      "(player_type 0 1 2 3)",                                // another message
      "(server_param (no_such_key 1))",                       // unknown key
      "(server_param (Port 1))",                              // keys are case-sensitive
      "(server_param (port))",                                // the key runs up to white space
      "(server_param ( port 1))",                             // empty key
      "(server_param (goal_width 14.02) (ball_decay 0.94))",  // blank between groups
      "(server_param (port 1 2))",                            // value not followed by ")"
      "(server_param (port 1)",                               // no closing ")"
      "(server_param (port 1)x)",                             // something else than the closing ")"
      "(server_param (log_file abc))",                        // text without quotes
      "(server_param (log_file \"abc))",                      // unterminated quote
      "(server_param (log_file \"abc\"",                      // no ")" after the text
  };
  for (const char *message : messages) {
    // Groups before the fault may already be stored when the program ends, but only in the child
    // process.
    EXPECT_EXIT(parse(message), ExitedWithCode(1), StrEq(FatalOutput(kSyntaxError))) << message;
  }
}

// A datagram cut anywhere must end in the syntax error, never in a read past its end.
TEST_F(ParamMessageDeathTest, RealMessagesCutShortEndTheProgram) {
  const std::string server_param = recorded_message(kServerParamLine);
  const std::string player_param = recorded_message(kPlayerParamLine);
  ASSERT_FALSE(server_param.empty());
  ASSERT_FALSE(player_param.empty());
  // Gives the offset just past the first place where the text occurs; the text has to occur in the
  // message for the offset to mean anything.
  const auto after = [&server_param](const std::string &text) {
    return server_param.find(text) + text.size();
  };
  const struct {
    // A reference is enough, as both messages outlive this array.
    const std::string &message;
    // The number of characters kept: 13 keep "(server_param" without its blank, and 14 keep the
    // blank too.
    std::size_t length;
    const char *where;
  } cuts[] = {
      {server_param, 13, "inside the head"},
      {server_param, 14, "right after the head"},
      {server_param, after("(ball_dec"), "inside a key"},
      {server_param, after("(port"), "after a whole key"},
      {server_param, after("(port 62"), "inside a number"},
      {server_param, after("(game_log_dir \"/tmp"), "inside a quoted text"},
      {server_param, server_param.size() - 1, "before the closing parenthesis"},
      {player_param, player_param.size() - 2, "inside the last group"},
  };
  for (const auto &cut : cuts) {
    // A length equal to the whole message would cut nothing, and the expected error would not
    // come.
    ASSERT_LT(cut.length, cut.message.size()) << cut.where;
    // Only the first cut.length characters are handed over. After "(port 62" the number itself can
    // be read, so it is the missing ")" that has to be noticed.
    EXPECT_EXIT(BaseOption::ParseParamMessage(ExactText(cut.message, cut.length).begin()),
                ExitedWithCode(1), StrEq(FatalOutput(kSyntaxError)))
        << cut.where;
  }
}

}  // namespace
