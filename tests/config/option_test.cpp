/*
 * Drives BaseOption::GetOptions with command lines, a single text line and configuration files,
 * and checks the global parameter variables it writes. Tests of accepted input call get_options
 * and then read those variables, so a value written by one call stays visible to the checks and
 * calls that follow in the same test. Input that must be refused runs inside EXPECT_EXIT, where a
 * child process has to end with status 1 and exactly the expected error text. The ConfigFile tests
 * first write their files into a temporary directory and pass the path through the -file option.
 */
#include "config/option.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "config/client_params.h"
#include "config/player_type_params.h"
#include "config/server_params.h"
#include "support/fatal_output.h"
#include "support/parameter_fixture.h"
#include "support/temp_dir.h"

namespace {

using ::testing::ExitedWithCode;
using ::testing::StrEq;

// A command line with the program name in front.
void get_options(std::initializer_list<std::string> arguments) {
  // The pointers borrow the characters of the argument strings, which are only sure to live until
  // this call returns, so a text option has to be copied into its own buffer by then.
  std::vector<const char *> argv{"quorvex_player"};
  for (const std::string &argument : arguments) argv.push_back(argument.c_str());
  BaseOption::GetOptions(static_cast<int>(argv.size()), argv.data());
}

// Adds nothing to ParameterTest but a suite name of its own.
class CommandLine : public ParameterTest {};

// The word after an on/off option is used up only if it does not look like an option. Without such
// a word the result is 1, with "on" it is 1, and with another word, even "yes" or "1", it is 0.
TEST_F(CommandLine, OnOffTakesOnlyAWordThatIsNotAnOption) {
  const struct {
    // A list only refers to its strings. They live as long as cases because the rows are
    // brace-initialized in place.
    std::initializer_list<std::string> arguments;
    int goalie;
  } cases[] = {
      {{"-goalie"}, 1},        {{"-goalie", "on"}, 1},  {{"-goalie", "-version", "8"}, 1},
      {{"-goalie", "off"}, 0}, {{"-goalie", "yes"}, 0}, {{"-goalie", "1"}, 0},
  };
  for (const auto &c : cases) {
    // 7 is neither result, so a parse that leaves the variable alone is noticed.
    CP_goalie = 7;
    get_options(c.arguments);
    EXPECT_EQ(CP_goalie, c.goalie)
        << *c.arguments.begin() << " ... (" << c.arguments.size() << " words)";
  }
  // Only the third case names this option; the value is still here because the later calls do not
  // reset it.
  EXPECT_FLOAT_EQ(CP_version, 8.0f);  // "-goalie -version 8" left -version to be read
}

TEST_F(CommandLine, SetsEachKindOfValue) {
  get_options({"-port", "6010", "-ball_decay", "0.5", "-host", "10.0.0.1",
               "-use_new_position_based_vel", "-player_decay_delta_max", "0.123456789",
               "-synch_mode"});
  EXPECT_EQ(SP_port, 6010);
  EXPECT_FLOAT_EQ(SP_ball_decay, 0.5f);
  EXPECT_STREQ(CP_host, "10.0.0.1");
  EXPECT_EQ(CP_use_new_position_based_vel, 1);
  // The comparison is exact: 0.123456789 passed through a float would come back as about
  // 0.123456791.
  EXPECT_EQ(PP_player_decay_delta_max, 0.123456789);  // double precision kept
  EXPECT_EQ(SP_synch_mode, 1);
}

// Conversion stops at the first character that does not fit, so "12abc" gives 12 and "abc" gives
// 0. The same "port abc" in a configuration file ends the program.
TEST_F(CommandLine, ValuesWithoutANumberReadAsZero) {
  get_options({"-port", "abc", "-ball_decay", "x1", "-half_time", "12abc"});
  EXPECT_EQ(SP_port, 0);
  EXPECT_FLOAT_EQ(SP_ball_decay, 0.0f);
  EXPECT_EQ(SP_half_time, 12);
}

// The name has 23 characters; the last four are dropped without an error.
TEST_F(CommandLine, TextIsCutToItsBuffer) {
  get_options({"-team_name", "AVeryLongTeamNameIndeed"});
  EXPECT_STREQ(MyTeamName, "AVeryLongTeamNameIn");  // 19 characters and the terminator
}

// Only one character is dropped, which is why "--port" is refused below: it leaves "-port", and no
// table has that key.
TEST_F(CommandLine, FirstCharacterIsDroppedWhateverItIs) {
  get_options({"+port", "6010"});
  EXPECT_EQ(SP_port, 6010);
}

TEST_F(CommandLine, LastRepeatedOptionWins) {
  get_options({"-port", "1", "-port", "2"});
  EXPECT_EQ(SP_port, 2);
}

// The factor multiplies steps that were not given as well: 100 becomes 200, and send_step goes
// from 150 to 300.
TEST_F(CommandLine, StepParametersAreScaledBySlowDownFactor) {
  get_options({"-slow_down_factor", "2"});
  EXPECT_EQ(SP_simulator_step, 200);
  EXPECT_EQ(SP_sense_body_step, 200);
  EXPECT_EQ(SP_send_vi_step, 200);
  EXPECT_EQ(SP_send_step, 300);
}

TEST_F(CommandLine, ClockOptionsAtTheirLimitsAreTaken) {
  get_options({"-interrupts_per_cycle", "100", "-slow_down_factor", "14316557"});
  EXPECT_EQ(CP_interrupts_per_cycle, 100);
  // 150 * 14316557 is 2147483550, which still fits a 32-bit int; a factor one higher would give
  // 2147483700, above the maximum of 2147483647.
  EXPECT_EQ(SP_send_step, 150 * 14316557);
}

// This form has no program name in front, so the first word is already an option. Runs of white
// space and the blank at the end must not produce empty words, since an empty word is an
// unrecognized option.
TEST_F(CommandLine, TextFormSplitsAtWhiteSpace) {
  BaseOption::GetOptions("-port 6010\t-goalie\n -team_name  Rival ");
  EXPECT_EQ(SP_port, 6010);
  EXPECT_EQ(CP_goalie, 1);
  EXPECT_STREQ(MyTeamName, "Rival");
}

TEST_F(CommandLine, WorkingRowsExistOnlyDuringAParse) {
  get_options({"-port", "6010"});
  // The tables stay linked between parses; only their rows are gone.
  for (BaseOption *table = BaseOption::First; table; table = table->Next)
    EXPECT_EQ(table->OptionTabl, nullptr);
}

// A key in two tables belongs to the first: a table appended after the client table
// never sees "port".
TEST_F(CommandLine, KeyInTwoTablesIsSetInTheFirstOnly) {
  // A local class can name only static variables of the function around it, hence static here.
  static int shadow_port = 0;
  static int only_here = 0;
  class ExtraOption : public BaseOption {
   public:
    void CreateOptionTable() override {
      using namespace option_rows;
      static const option_t rows[] = {Int("port", shadow_port), Int("only_here", only_here), End()};
      // The count of 3 includes the End() row.
      CopyRows(rows, 3, "ExtraOption");
    }
  };
  {
    // Construction appends the table to the list, and the inner block ends its life before the
    // list is checked again.
    ExtraOption extra;
    ASSERT_EQ(BaseOption::Last, &extra);
    get_options({"-port", "7001", "-only_here", "5"});
    EXPECT_EQ(SP_port, 7001);
    EXPECT_EQ(shadow_port, 0);
    EXPECT_EQ(only_here, 5);
  }
  EXPECT_EQ(BaseOption::Last, &CP_OPTION);  // the destructor unlinked it
  // A pointer left here would lead the next walk through the list into a destroyed object.
  EXPECT_EQ(CP_OPTION.Next, nullptr);
}

using CommandLineDeathTest = CommandLine;

// A flag takes no value, so the "0" after it is read as an option of its own. In "-goalie
// -team_name" the second word is left for the next step, which then finds no value for it. A final
// "-file" counts as an empty path, not as a missing value.
TEST_F(CommandLineDeathTest, BadArgumentsEndTheProgram) {
  const struct {
    std::initializer_list<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"-use_new_position_based_vel", "0"}, "Unrecognized option : 0"},
      {{"--port", "6010"}, "Unrecognized option : --port"},
      {{"-nosuchkey"}, "Unrecognized option : -nosuchkey"},
      {{"-Port", "1"}, "Unrecognized option : -Port"},
      {{""}, "Unrecognized option : "},
      {{"-port"}, "Missing value for option : -port"},
      {{"-goalie", "-team_name"}, "Missing value for option : -team_name"},
      {{"-file"}, "Can't open config file \"\""},
      {{"-file", "/nonexistent/quorvex.conf"},
       "Can't open config file \"/nonexistent/quorvex.conf\""},
      // The clock: a tick per interrupt, of a millisecond at least, in a step an int holds.
      {{"-interrupts_per_cycle", "0"}, "interrupts_per_cycle must lie in 1..100 (simulator_step)"},
      {{"-interrupts_per_cycle", "101"},
       "interrupts_per_cycle must lie in 1..100 (simulator_step)"},
      {{"-simulator_step", "5"}, "interrupts_per_cycle must lie in 1..5 (simulator_step)"},
      {{"-event_clock", "on", "-use_external_timer", "on"},
       "event_clock and use_external_timer are two clocks: choose one"},
      {{"-slow_down_factor", "0"}, "slow_down_factor must lie in 1..14316557"},
      {{"-slow_down_factor", "14316558"}, "slow_down_factor must lie in 1..14316557"},
  };
  for (const auto &c : cases) {
    // Each case runs in a child process, so what it stores before failing does not reach the next
    // case.
    EXPECT_EXIT(get_options(c.arguments), ExitedWithCode(1), StrEq(FatalOutput(c.message)))
        << c.message;
  }
}

// Configuration files in a directory of the test's own.
class ConfigFile : public ParameterTest {
 protected:
  void SetUp() override {
    // The base class comes first. If the directory could not be made, the assertion keeps gtest
    // from running the test body.
    ParameterTest::SetUp();
    ASSERT_TRUE(dir_.made());
  }

  std::string WriteFile(const std::string &name, const std::string &contents) const {
    const std::string path = dir_ / name;
    // The temporary stream is closed at the end of this statement, so the contents are on file
    // before the path is returned. Writing to the same name again replaces the old contents.
    std::ofstream(path) << contents;
    return path;
  }

 private:
  const TempDir dir_{"quorvex-config"};
};

// A key ends at a blank or a colon, and a value is the first word after it; further words are
// ignored. Unlike on the command line, a "0" after a flag is therefore no error.
TEST_F(ConfigFile, ReadsKeysWithBlankOrColon) {
  const std::string path = WriteFile("keys.conf",
                                     "# a comment\n"
                                     "\n"
                                     "host: 10.0.0.1\n"
                                     "port:6001\n"
                                     "ball_decay 0.5 trailing words\n"
                                     "team_name Rival extra\n"
                                     "goalie\n"
                                     "use_new_position_based_vel 0\n"
                                     "synch_mode\n"
                                     "player_decay_delta_max 0.123456789\n"
                                     "use_offside off");  // no newline at the end
  get_options({"-file", path});
  EXPECT_STREQ(CP_host, "10.0.0.1");
  EXPECT_EQ(SP_port, 6001);
  EXPECT_FLOAT_EQ(SP_ball_decay, 0.5f);
  EXPECT_STREQ(MyTeamName, "Rival");
  EXPECT_EQ(CP_goalie, 1);
  EXPECT_EQ(CP_use_new_position_based_vel, 1);  // a flag is set by naming it
  EXPECT_EQ(SP_synch_mode, 1);
  EXPECT_EQ(PP_player_decay_delta_max, 0.123456789);
  EXPECT_EQ(SP_use_offside, 0);
}

// The carriage return must not count as part of the word, or "on\r" would store 0.
TEST_F(ConfigFile, OnOffIsOnOnlyForTheWordOn) {
  const struct {
    const char *line;
    int goalie;
  } cases[] = {{"goalie\n", 1},
               {"goalie on\n", 1},
               {"goalie 1\n", 0},
               {"goalie off\n", 0},
               {"goalie on\r\n", 1}};
  for (const auto &c : cases) {
    CP_goalie = 7;
    get_options({"-file", WriteFile("goalie.conf", c.line)});
    EXPECT_EQ(CP_goalie, c.goalie) << c.line;
  }
}

// Files are applied first, in their order, and the command line after them, wherever -file stands:
// coach_port stays 9 although it comes before the file that says 5.
TEST_F(ConfigFile, CommandLineOverridesFilesAndLaterFilesOverrideEarlier) {
  const std::string first = WriteFile("first.conf", "port 1\nhalf_time 10\ncoach_port 5\n");
  const std::string second = WriteFile("second.conf", "port 2\nhalf_time 20\n");
  get_options({"-coach_port", "9", "-file", first, "-file", second, "-half_time", "30"});
  EXPECT_EQ(SP_port, 2);
  EXPECT_EQ(SP_half_time, 30);
  EXPECT_EQ(SP_coach_port, 9);
}

// Scaling waits until everything is read: the factor stands before simulator_step, yet 50 becomes
// 150.
TEST_F(ConfigFile, SlowDownFactorFromAFileScalesSteps) {
  get_options({"-file", WriteFile("slow.conf", "slow_down_factor 3\nsimulator_step 50\n")});
  EXPECT_EQ(SP_simulator_step, 150);
  EXPECT_EQ(SP_send_step, 450);
}

using ConfigFileDeathTest = ConfigFile;

TEST_F(ConfigFileDeathTest, BadLinesEndTheProgram) {
  const struct {
    const char *name;
    std::string contents;
    std::string message;  // "%s" stands for the file's path
  } cases[] = {
      {"indented_comment.conf", "port 1\n  # comment\n", "In file %s:2  Illegal line"},
      {"unknown_key.conf", "# ok\nport 1\nnosuchkey 1\n", "In file %s:3  Illegal line"},
      {"missing_int.conf", "port\n", "In file %s:1  Illegal line"},
      {"bad_int.conf", "port abc\n", "In file %s:1  Illegal line"},
      {"missing_real.conf", "ball_decay\n", "In file %s:1  Illegal line"},
      {"missing_text.conf", "host:\n", "In file %s:1  Illegal line"},
      {"blank_line.conf", "port 1\n   \n", "Illegal line :    "},
      {"wrong_case.conf", "Port 1\n", "In file %s:1  Illegal line"},
      // Lines longer than 99 characters are read in pieces: the rest of the line is
      // taken as a second line of its own.
      {"long_line.conf", "team_name " + std::string(120, 'x') + "\n", "In file %s:2  Illegal line"},
  };
  for (const auto &c : cases) {
    const std::string path = WriteFile(c.name, c.contents);
    std::string message = c.message;
    // The blank-line message names no file, so it has nothing to replace.
    if (const std::size_t at = message.find("%s"); at != std::string::npos)
      message.replace(at, 2, path);
    EXPECT_EXIT(get_options({"-file", path}), ExitedWithCode(1), StrEq(FatalOutput(message)))
        << c.name;
  }
}

}  // namespace
