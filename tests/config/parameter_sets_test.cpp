/*
 * Holds the parameter tables to fixed expectations: their order in the chain, their row counts,
 * keys that are unique across them, the built-in values, and lookup of the keys found in recorded
 * server messages. Two tests build the tables first and remove them at the end, while the defaults
 * are read straight from the variables. The fixture restores those variables after each test, so
 * no test depends on another's settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "config/client_params.h"
#include "config/player_type_params.h"
#include "config/server_params.h"
#include "support/parameter_fixture.h"
#include "support/recorded_log.h"

namespace {

using ParameterSets = ParameterTest;

std::vector<const option_t *> rows_of(const BaseOption &table) {
  // The row with a null vptr ends the table and is not counted. The pointers lead into the table
  // itself, so the table must be built before the call and outlive the result.
  std::vector<const option_t *> rows;
  for (const option_t *row = table.OptionTabl; row->vptr; ++row) rows.push_back(row);
  return rows;
}

TEST_F(ParameterSets, TablesHoldEveryKeyOnceInServerPlayerTypeClientOrder) {
  BaseOption::CreateAllOptionTables();
  ASSERT_EQ(BaseOption::First, &SP_OPTION);
  ASSERT_EQ(SP_OPTION.Next, &PP_OPTION);
  ASSERT_EQ(PP_OPTION.Next, &CP_OPTION);
  EXPECT_EQ(rows_of(SP_OPTION).size(),
            154u);  // back_dash_rate, stamina_capacity and the catch angles included
  EXPECT_EQ(rows_of(PP_OPTION).size(), 23u);
  // belief_log, event_clock, strong_play and the stronger play's numbers included
  EXPECT_EQ(rows_of(CP_OPTION).size(), 49u);

  // Both sets span the three tables, so a key or variable shared by two tables fails just as a
  // repeat within one does.
  std::set<std::string> keys;
  std::set<const void *> variables;
  for (const BaseOption *table :
       {static_cast<BaseOption *>(&SP_OPTION), static_cast<BaseOption *>(&PP_OPTION),
        static_cast<BaseOption *>(&CP_OPTION)}) {
    for (const option_t *row : rows_of(*table)) {
      EXPECT_TRUE(keys.insert(row->optname).second) << "key twice: " << row->optname;
      EXPECT_TRUE(variables.insert(row->vptr).second) << "variable twice: " << row->optname;
      if (row->vsize == V_FLOAT) {
        // Player-type reals are double precision, all others single.
        EXPECT_EQ(row->vbytes, table == &PP_OPTION ? 8 : 4) << row->optname;
      }
    }
  }
  BaseOption::RemoveAllOptionTables();
}

TEST_F(ParameterSets, DefaultsAreTheBuiltInValues) {
  EXPECT_EQ(SP_simulator_step, 100);
  EXPECT_EQ(SP_sense_body_step, 100);
  EXPECT_EQ(SP_send_step, 150);
  EXPECT_EQ(SP_send_vi_step, 100);
  EXPECT_EQ(SP_port, 6000);
  EXPECT_FLOAT_EQ(SP_goal_width, 14.02f);
  EXPECT_FLOAT_EQ(SP_min_power, -100.0f);
  EXPECT_STREQ(SP_landmark_file, "~/.rcssserver-landmark.xml");
  EXPECT_STREQ(SP_log_date_format, "%Y%m%d%H%M-");
  EXPECT_STREQ(SP_logfile, "");
  EXPECT_STREQ(CP_belief_log, "");  // no belief log unless asked for
  EXPECT_EQ(CP_event_clock, 0);     // the tick clock unless asked for
  EXPECT_EQ(CP_strong_play, 0);     // the described play unless asked for
  EXPECT_FLOAT_EQ(SP_stamina_capacity, 130600.0f);
  EXPECT_FLOAT_EQ(SP_max_catch_angle, 90.0f);  // the server's, which protocol 8 is not told
  EXPECT_STREQ(CP_host, "localhost");
  EXPECT_STREQ(MyTeamName, "Quorvex");
  EXPECT_FLOAT_EQ(CP_version, 8.05f);
  EXPECT_EQ(PP_player_types, 7);
  EXPECT_EQ(PP_random_seed, -1);
  // Exact comparison suits these doubles: a default that had passed through a float would no
  // longer equal a literal such as -0.002.
  EXPECT_EQ(PP_new_stamina_inc_max_delta_factor, -10000.0);
  EXPECT_EQ(PP_player_size_delta_factor, -100.0);
  EXPECT_EQ(PP_effort_max_delta_factor, -0.002);  // stored at double precision
  EXPECT_EQ(CP_use_new_position_based_vel, 1);
  EXPECT_EQ(SP_text_logging, 1);
  EXPECT_EQ(SP_old_coach_hear, 0);
}

TEST_F(ParameterSets, OnlyThreeOnOffKeysDefaultToOn) {
  const std::set<std::string> on_by_default{"use_offside", "forbid_kick_off_offside", "send_log"};
  ForEachRow([&](const option_t &row) {
    if (row.vsize != V_ONOFF) return;
    EXPECT_EQ(*static_cast<const int *>(row.vptr), on_by_default.count(row.optname) ? 1 : 0)
        << row.optname;
  });
}

// The server refuses nothing it sends: every key of its parameter messages must be known.
TEST_F(ParameterSets, KnowEveryKeyTheServerSends) {
  BaseOption::CreateAllOptionTables();
  int messages = 0;
  for (const std::string &message : ReceivedTexts("Quorvex_1")) {
    if (message.rfind("(server_param ", 0) != 0 && message.rfind("(player_param ", 0) != 0)
      continue;
    ++messages;
    // In "(server_param (goal_width 14.02)(port 6000))" open starts at 14 and the next space is at
    // 25, so the key is the 10 characters from 15, goal_width. The search then finds ")(" at 31
    // and steps to the parenthesis at 32, giving port; the closing "))" does not match and ends
    // the loop.
    for (std::size_t open = message.find('(', 1); open != std::string::npos;
         open = message.find(")(", open)) {
      if (message[open] == ')') ++open;
      const std::size_t key_end = message.find(' ', open);
      const std::string key = message.substr(open + 1, key_end - open - 1);
      EXPECT_NE(BaseOption::FindOption(key.c_str(), key.size()), nullptr) << key;
      open = key_end;
    }
  }
  BaseOption::RemoveAllOptionTables();
  // Without this count the test would pass on a log in which no parameter message was found.
  EXPECT_EQ(messages, 2);
}

}  // namespace
