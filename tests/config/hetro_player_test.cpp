#include "config/hetro_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/player_type_params.h"
#include "config/server_params.h"
#include "support/error_capture.h"
#include "support/exact_text.h"
#include "support/fatal_output.h"
#include "support/parameter_fixture.h"
#include "support/recorded_log.h"

namespace {

using ::testing::ExitedWithCode;
using ::testing::StrEq;

// The fields a player_type message names, in message order.
const struct {
  const char *key;
  double HetroPlayer::*field;
} kMessageFields[] = {
    {"player_speed_max", &HetroPlayer::player_speed_max},
    {"stamina_inc_max", &HetroPlayer::stamina_inc_max},
    {"player_decay", &HetroPlayer::player_decay},
    {"inertia_moment", &HetroPlayer::inertia_moment},
    {"dash_power_rate", &HetroPlayer::dash_power_rate},
    {"player_size", &HetroPlayer::player_size},
    {"kickable_margin", &HetroPlayer::kickable_margin},
    {"kick_rand", &HetroPlayer::kick_rand},
    {"extra_stamina", &HetroPlayer::extra_stamina},
    {"effort_max", &HetroPlayer::effort_max},
    {"effort_min", &HetroPlayer::effort_min},
};

std::vector<double> fields_of(const HetroPlayer &type) {
  std::vector<double> values;
  for (const auto &f : kMessageFields) values.push_back(type.*f.field);
  values.push_back(type.kickable_area);
  return values;
}

// Every datagram of one kind the first recorded player received, in order.
std::vector<std::string> recorded_messages(const std::string &head) {
  std::vector<std::string> messages;
  for (const std::string &text : ReceivedTexts("Quorvex_1"))
    if (text.rfind(head, 0) == 0) messages.push_back(text);
  return messages;
}

void parse_type(const std::string &text) { Parse_PlayerType(ExactText(text).begin()); }

// The value a real message gives a key, read by the standard conversion.
double value_in(const std::string &message, const std::string &key) {
  const std::size_t at = message.find("(" + key + " ");
  return at == std::string::npos ? -999.0
                                 : std::strtod(message.c_str() + at + key.size() + 2, nullptr);
}

// One type, bare and in named groups; its values are the defaults'.
constexpr char kBareType[] = "(player_type 0 1.2 45 0.4 5 0.006 0.3 0.7 0 0 1 0.6)";
constexpr char kNamedType[] =
    "(player_type (id 0)(player_speed_max 1.2)(stamina_inc_max 45)(player_decay "
    "0.4)(inertia_moment 5)"
    "(dash_power_rate 0.006)(player_size 0.3)(kickable_margin 0.7)(kick_rand 0)(extra_stamina 0)"
    "(effort_max 1)(effort_min 0.6))";

// Every test that changes them restores them, so this holds in any test order.
TEST(HetroPlayerTable, ProcessStartsWithoutATableAndInStoreMode) {
  EXPECT_EQ(HP, nullptr);
  EXPECT_EQ(HP_count, 0);
  EXPECT_EQ(ParseFirstTime, 1);
}

// Each test starts as the process does: no table, the first handshake to come.
class HetroPlayers : public ParameterTest {
 protected:
  void SetUp() override {
    ParameterTest::SetUp();
    StartWithoutPlayerTypes();
  }

  // Every field of a record set to a value no message in these tests carries.
  static void Scramble(HetroPlayer &type) {
    for (const auto &f : kMessageFields) type.*f.field = -7.0;
    type.kickable_area = -7.0;
  }
};

TEST_F(HetroPlayers, InitTakesTheCurrentServerParameters) {
  SP_player_speed_max = 1.1f;
  SP_stamina_inc_max = 40.0f;
  SP_player_decay = 0.5f;
  SP_inertia_moment = 6.0f;
  SP_dash_power_rate = 0.007f;
  SP_player_size = 0.4f;
  SP_kickable_margin = 0.8f;
  SP_kick_rand = 0.2f;
  PP_extra_stamina_delta_min = 10.0;
  SP_effort_min = 0.5f;
  SP_ball_size = 0.1f;

  const HetroPlayer type;
  EXPECT_FLOAT_EQ(type.player_speed_max, 1.1f);
  EXPECT_FLOAT_EQ(type.stamina_inc_max, 40.0f);
  EXPECT_FLOAT_EQ(type.player_decay, 0.5f);
  EXPECT_FLOAT_EQ(type.inertia_moment, 6.0f);
  EXPECT_FLOAT_EQ(type.dash_power_rate, 0.007f);
  EXPECT_FLOAT_EQ(type.player_size, 0.4f);
  EXPECT_FLOAT_EQ(type.kickable_margin, 0.8f);
  EXPECT_FLOAT_EQ(type.kick_rand, 0.2f);
  EXPECT_EQ(type.extra_stamina, 10.0);
  EXPECT_EQ(type.effort_max, 1.0);
  EXPECT_FLOAT_EQ(type.effort_min, 0.5f);
  EXPECT_NEAR(type.kickable_area, 1.3, 1e-6);

  // Init again follows later changes.
  HetroPlayer again = type;
  SP_player_size = 0.2f;
  again.Init();
  EXPECT_FLOAT_EQ(again.player_size, 0.2f);
  EXPECT_NEAR(again.kickable_area, 1.1, 1e-6);
}

TEST_F(HetroPlayers, CreateMakesAtLeastOneRecordFromTheCurrentParameters) {
  SP_player_size = 0.45f;
  const std::vector<double> fresh = fields_of(HetroPlayer());
  const struct {
    int count;
    int records;
  } cases[] = {{18, 18}, {7, 7}, {1, 1}, {0, 1}, {-3, 1}, {kMostPlayerTypes, kMostPlayerTypes}};
  for (const auto &c : cases) {
    if (HP) Scramble(HP[0]);  // re-creating must replace the old table, not keep it
    CreateHetroPlayers(c.count);
    ASSERT_NE(HP, nullptr) << c.count;
    ASSERT_EQ(HP_count, c.records) << c.count;
    for (int i = 0; i < HP_count; ++i)
      EXPECT_EQ(fields_of(HP[i]), fresh) << c.count << " record " << i;
  }
}

TEST_F(HetroPlayers, BareAndNamedNumbersGiveTheSameRecord) {
  CreateHetroPlayers(PP_player_types);
  Scramble(HP[0]);
  Scramble(HP[1]);
  parse_type(kBareType);
  const std::vector<double> bare = fields_of(HP[0]);

  Scramble(HP[0]);
  parse_type(kNamedType);
  EXPECT_EQ(fields_of(HP[0]), bare);

  EXPECT_EQ(HP[0].player_speed_max, 1.2);
  EXPECT_EQ(HP[0].stamina_inc_max, 45.0);
  EXPECT_EQ(HP[0].dash_power_rate, 0.006);
  EXPECT_EQ(HP[0].extra_stamina, 0.0);
  EXPECT_EQ(HP[0].effort_max, 1.0);
  EXPECT_EQ(HP[0].effort_min, 0.6);
  EXPECT_NEAR(HP[0].kickable_area, 1.085, 1e-6);  // ball_size 0.085 + 0.7 + 0.3
  EXPECT_EQ(HP[1].kickable_area, -7.0);           // only the named record changes
}

TEST_F(HetroPlayers, KickableAreaUsesTheCurrentBallSize) {
  CreateHetroPlayers(1);
  SP_ball_size = 0.2f;
  parse_type(kBareType);
  EXPECT_NEAR(HP[0].kickable_area, 1.2, 1e-6);
}

// The real server announces 18 types, more than the default 7: the table is created
// after the player_param message, from its count.
TEST_F(HetroPlayers, AllRealPlayerTypesAreStoredThenCompared) {
  const std::vector<std::string> player_params = recorded_messages("(player_param ");
  const std::vector<std::string> types = recorded_messages("(player_type ");
  ASSERT_EQ(player_params.size(), 1u);
  BaseOption::ParseParamMessage(ExactText(player_params[0]).begin());
  ASSERT_EQ(PP_player_types, 18);
  ASSERT_EQ(types.size(), 18u);
  CreateHetroPlayers(PP_player_types);

  for (const std::string &message : types) parse_type(message);
  for (int id = 0; id < 18; ++id) {
    const std::string &message = types[static_cast<std::size_t>(id)];
    ASSERT_EQ(value_in(message, "id"), id);
    for (const auto &f : kMessageFields)
      EXPECT_DOUBLE_EQ(HP[id].*f.field, value_in(message, f.key)) << id << " " << f.key;
    EXPECT_DOUBLE_EQ(HP[id].kickable_area,
                     SP_ball_size + HP[id].kickable_margin + HP[id].player_size)
        << id;
  }

  // A later handshake brings the same types: they are compared and left as they are.
  std::vector<std::vector<double>> stored;
  for (int id = 0; id < HP_count; ++id) stored.push_back(fields_of(HP[id]));
  ParseFirstTime = 0;
  for (const std::string &message : types) parse_type(message);
  for (int id = 0; id < HP_count; ++id)
    EXPECT_EQ(fields_of(HP[id]), stored[static_cast<std::size_t>(id)]) << id;
}

// A field that is there but no finite number is damage: the type is reported and its record
// left as it was, whether it would be stored or compared.
TEST_F(HetroPlayers, ATypeWithAFieldThatIsNoFiniteNumberIsIgnored) {
  const std::string named = kNamedType;
  const auto damaged = [&named](const std::string &group, const std::string &value) {
    std::string text = named;
    const std::size_t at = text.find(group) + group.size();
    return text.replace(at, text.find(')', at) - at, value);
  };
  const std::string cases[] = {
      "(player_type 0 1.2 nan 0.4 5 0.006 0.3 0.7 0 0 1 0.6)",
      "(player_type 0 1.2 45 0.4 5 0.006 0.3 0.7 0 0 1 -inf)",
      damaged("(player_speed_max ", "1e999"),
      damaged("(kick_rand ", "-nan"),
  };
  for (const int first_time : {1, 0}) {
    for (const std::string &message : cases) {
      SCOPED_TRACE(message);
      CreateHetroPlayers(1);
      Scramble(HP[0]);
      ParseFirstTime = first_time;
      ErrorCapture capture;
      parse_type(message);
      EXPECT_EQ(fields_of(HP[0]), std::vector<double>(12, -7.0));
      EXPECT_EQ(
          capture.reports(),
          std::vector<std::string>{"Player type 0 with a field that is no finite number: ignored"});
    }
  }
}

using HetroPlayersDeathTest = HetroPlayers;

constexpr char kSyntaxError[] = "Parse_PlayerType -> syntax error !";
constexpr char kDifferent[] = "P&C -> roznice !";

// A damaged player_param could ask for billions of records.
TEST_F(HetroPlayersDeathTest, MoreTypesThanAServerCanAnnounceEndTheProgram) {
  for (const int count : {kMostPlayerTypes + 1, 2000000000}) {
    EXPECT_EXIT(
        CreateHetroPlayers(count), ExitedWithCode(1),
        StrEq(FatalOutput("Can't create a table of " + std::to_string(count) + " player types !")));
  }
}

TEST_F(HetroPlayersDeathTest, FaultsAndDifferencesEndTheProgram) {
  const std::vector<std::string> types = recorded_messages("(player_type ");
  ASSERT_EQ(types.size(), 18u);
  const std::string &real = types[3];
  std::string id_18 = types[17];
  id_18.replace(id_18.find("(id 17)"), 7, "(id 18)");
  const auto cut_after = [&real](const std::string &text) {
    return real.substr(0, real.find(text) + text.size());
  };
  const struct {
    const char *what;
    int player_types;
    int table;  // records in HP; 0 for no table
    int first_time;
    std::string message;
    const char *output;
  } cases[] = {
      {"id equal to player_types", 7, 18, 1, "(player_type 7 1.2 45 0.4 5 0.006 0.3 0.7 0 0 1 0.6)",
       kSyntaxError},
      {"id beyond the real 18", 18, 18, 1, id_18, kSyntaxError},
      {"id beyond the table", 7, 3, 1, "(player_type 3 1.2 45 0.4 5 0.006 0.3 0.7 0 0 1 0.6)",
       kSyntaxError},
      {"negative id", 7, 7, 1, "(player_type -1 1.2 45 0.4 5 0.006 0.3 0.7 0 0 1 0.6)",
       kSyntaxError},
      {"no table", 7, 0, 1, kBareType, kSyntaxError},
      {"another head", 7, 7, 1, "(player_typ 0 1.2 45 0.4 5 0.006 0.3 0.7 0 0 1 0.6)",
       kSyntaxError},
      {"blank before the end", 7, 7, 1, "(player_type 0 1.2 45 0.4 5 0.006 0.3 0.7 0 0 1 0.6 )",
       kSyntaxError},
      {"ten numbers", 7, 7, 1, "(player_type 0 1.2 45 0.4 5 0.006 0.3 0.7 0 0 1)", kSyntaxError},
      {"cut inside the head", 18, 18, 1, real.substr(0, 12), kSyntaxError},
      {"cut after the head", 18, 18, 1, real.substr(0, 13), kSyntaxError},
      {"cut after a key", 18, 18, 1, cut_after("(kick_rand "), kSyntaxError},
      {"cut inside the last number", 18, 18, 1, real.substr(0, real.size() - 4), kSyntaxError},
      {"cut before both parentheses", 18, 18, 1, real.substr(0, real.size() - 2), kSyntaxError},
      {"compare: a number differs", 7, 7, 0,
       "(player_type 0 1.2 45 0.4 5 0.006 0.3 0.7 0 0 1 0.61)", kDifferent},
      // Numbers are compared as they are read: a cut one that differs is a difference.
      {"compare: cut inside a number", 7, 7, 0,
       "(player_type 0 1.2 45 0.4 5 0.006 0.3 0.7 0 0 1 0.", kDifferent},
      {"compare: equal but not closed", 7, 7, 0,
       "(player_type 0 1.2 45 0.4 5 0.006 0.3 0.7 0 0 1 0.6", kSyntaxError},
  };
  for (const auto &c : cases) {
    PP_player_types = c.player_types;
    if (c.table > 0) CreateHetroPlayers(c.table);
    // A later handshake compares with what the first one stored from the same text.
    ParseFirstTime = 1;
    if (c.first_time == 0) parse_type(kBareType);
    ParseFirstTime = c.first_time;
    EXPECT_EXIT(parse_type(c.message), ExitedWithCode(1), StrEq(FatalOutput(c.output))) << c.what;
    StartWithoutPlayerTypes();
  }
}

}  // namespace
