// The say messages: the record encoders, the check character, and the three composers on
// a model the test fills in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "action/behaviour_fixture.h"
#include "action/say_codec.h"
#include "config/server_params.h"
#include "foundation/scanners.h"
#include "world/player_object.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// --- Encoders ---

// Runs one encoder into the middle of a guarded buffer; the text it wrote, or a note
// when it wrote outside its span or miscounted.
std::string encoded(const std::function<int(char *)> &encode) {
  char buffer[256];
  std::memset(buffer, '#', sizeof(buffer));
  char *const str = buffer + 200;
  const int n = encode(str);
  if (n <= 0 || n > 200) return "bad count";
  if (str[1] != '#' || str[-n] != '#') return "wrote outside its span";
  if (std::memchr(str - n + 1, '#', n)) return "count larger than the text";
  return std::string(str - n + 1, n);
}

TEST(SayEncoders, WriteTheirFieldsInOrderEndingAtTheGivenPosition) {
  struct Case {
    const char *what;
    std::function<int(char *)> encode;
    const char *text;
  };
  const Case cases[] = {
      {"position, one decimal rounded half away from zero",
       [](char *s) { return code_position(s, 1.5f, -0.04f, 0.05f, 12.25f); }, "1.5 0.0 0.1 12.3"},
      {"position, negatives", [](char *s) { return code_position(s, -52.5f, -0.06f, 1, 0); },
       "-52.5 -0.1 1.0 0.0"},
      {"ball A", [](char *s) { return code_ball_position(s, -10, 3.45f, 1, 0); },
       " A-10.0 3.5 1.0 0.0"},
      {"ball B with velocity",
       [](char *s) { return code_ball_position(s, 1, 2, 0.9f, 3, -0.04f, 0.05f, 0.85f); },
       " B1.0 2.0 0.9 3.0 0.0 0.1 0.9"},
      {"player C", [](char *s) { return code_player_position(s, 52.5f, -34, 1, 60.24f, 'r', 11); },
       " C52.5 -34.0 1.0 60.2 r 11"},
      {"player D with velocity",
       [](char *s) { return code_player_position(s, 0, 0, 0.7f, 4, 'l', 3, 1.2f, -0.3f, 0.6f); },
       " D0.0 0.0 0.7 4.0 l 3 1.2 -0.3 0.6"},
      {"player E with angles to two decimals",
       [](char *s) {
         return code_player_position(s, 1, 2, 1, 0, 'l', 2, 0, 0, 1, -3.456f, 1, 0.004f, 0.95f);
       },
       " E1.0 2.0 1.0 0.0 l 2 0.0 0.0 1.0 -3.46 1.0 0.00 1.0"},
      {"header", [](char *s) { return code_header(s, 100, 2, 12); }, " 100 2 12"},
      {"header, negative and zero", [](char *s) { return code_header(s, -5, 0, 1); }, " -5 0 1"},
      {"pass point F", [](char *s) { return code_ball_passed_to(s, 'a', 12.34f, -5.06f); },
       " Fa 12.3 -5.1"},
  };
  for (const Case &c : cases) EXPECT_EQ(encoded(c.encode), c.text) << c.what;
}

// --- The check character ---

bool server_allows(char c) {
  return is_letter(c) || is_digit(c) || c == ' ' || std::strchr("().+-*/?<>_", c) != nullptr;
}

TEST(SayCheckCharacter, IsTheByteSumMappedOntoTheAlphabet) {
  EXPECT_EQ(count_ctrl(""), kSayCheckAlphabet[0]);
  // ' ' + '1' = 32 + 49 = 81, which is 35 past a whole number of alphabets.
  ASSERT_EQ(kSayCheckModulus, 46);
  EXPECT_EQ(count_ctrl(" 1"), 'p');
  EXPECT_EQ(count_ctrl(" 1"), count_ctrl("1 "));
  EXPECT_NE(count_ctrl(" 1"), count_ctrl(" 2"));
}

TEST(SayCheckCharacter, EverySumGivesADistinctLetterTheReaderCannotMistake) {
  std::set<char> seen;
  for (unsigned sum = 0; sum < static_cast<unsigned>(kSayCheckModulus); ++sum) {
    const char c = say_check_character(sum);
    EXPECT_TRUE(is_letter(c)) << sum;
    EXPECT_TRUE(server_allows(c)) << sum;
    EXPECT_FALSE(is_say_record_letter(c)) << c;
    EXPECT_EQ(say_check_character(sum + kSayCheckModulus), c) << sum;
    seen.insert(c);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kSayCheckModulus));
  EXPECT_EQ(std::strlen(kSayTeamTag), 3u);
  for (const char c : std::string(kSayTeamTag)) EXPECT_TRUE(is_letter(c)) << c;
}

// --- Composers ---

class SayTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    SP_say_msg_size = 512;
  }

  // The player (side, num), known as of now; one the model already holds is moved.
  PlayerObject &Hold(char side, Unum num, Vector pos, float conf, Vector vel = Vector(),
                     float vel_conf = 0) {
    PlayerObject *p = model().GetPlayer(side, num);
    if (!p) p = model().GetNewPlayer(side, num);
    EXPECT_NE(p, nullptr) << side << num;
    p->gpos = pos;
    p->gconf = conf;
    p->gtime = player().CurrentTime;
    p->gvel = vel;
    p->gvconf = vel_conf;
    p->gvtime = player().CurrentTime;
    return *p;
  }

  // Every teammate but the agent and every opponent, at the field's far corners and
  // moving, so that their records are as long as they get.
  void FillTheField() {
    for (Unum n = kFirstUnum; n <= kLastUnum; ++n) {
      if (n != player().MyNumber)
        Hold('l', n, Vector(-52.45f, -33.95f), 0.95f, Vector(-1.05f, -1.05f), 0.95f);
      Hold('r', n, Vector(52.45f, 33.95f), 0.95f, Vector(-1.05f, -1.05f), 0.95f);
    }
  }

  static std::string text(const char *m) { return m ? m : "(none)"; }
  std::string Say2() { return text(behaviour().compose_message_2()); }
};

// The letters of the records in a message, in order.
std::string record_letters(const std::string &m) {
  std::string letters;
  for (std::size_t i = 0; i + 1 < m.size(); ++i)
    if (m[i] == ' ' && is_say_record_letter(m[i + 1])) letters += m[i + 1];
  return letters;
}

// The message with the check character and closing the writer must have put there.
std::string closed(const std::string &open) {
  const std::string span = open.substr(kSayOpeningLength);
  const unsigned sum = std::accumulate(span.begin(), span.end(), 0u, [](unsigned s, char c) {
    return s + static_cast<unsigned char>(c);
  });
  return open + " " + kSayCheckAlphabet[sum % kSayCheckModulus] + ")";
}

// The agent (l 2) at the centre, standing; the ball 10 m ahead and rolling; teammate 5
// known without a velocity, teammate 7 no longer valid, opponent 9 moving.
TEST_F(SayTest, TheFullMessageTellsBallSelfTeammatesAndOpponentsInOrder) {
  Localise(Vector(0, 0), 0);
  PlaceBall(Vector(10, 0), 0.9f, Vector(1.5f, -0.5f), 0.8f);
  Hold('l', 5, Vector(3, 4), 0.8f);
  Hold('l', 7, Vector(20, 20), 0.3f);
  Hold('r', 9, Vector(-6, 8), 1, Vector(0.5f, -0.5f), 0.7f);

  char *const said = behaviour().compose_message_2();
  ASSERT_NE(said, nullptr);
  EXPECT_EQ(said, message);
  EXPECT_EQ(std::string(said), closed("(say Qvx 10 2 12"
                                      " B10.0 0.0 0.9 10.0 1.5 -0.5 0.8"
                                      " D0.0 0.0 1.0 0.0 l 2 0.0 0.0 1.0"
                                      " C3.0 4.0 0.8 5.0 l 5"
                                      " D-6.0 8.0 1.0 10.0 r 9 0.5 -0.5 0.7"));
}

TEST_F(SayTest, BallAndSelfRecordsFollowWhatIsValid) {
  struct Case {
    const char *what;
    float ball_conf, ball_vel_conf, my_conf, my_vel_conf;
    const char *letters;
  };
  const Case cases[] = {
      {"both moving", 1, 1, 1, 1, "BD"},
      {"velocities unknown", 1, 0, 1, 0, "AC"},
      {"ball unknown", 0, 1, 1, 1, "D"},
      {"self unknown", 1, 1, 0, 1, "B"},
  };
  for (const Case &c : cases) {
    Localise(Vector(-20, 5), 0);
    model().conf = c.my_conf;
    model().vel_conf = c.my_vel_conf;
    PlaceBall(Vector(-10, 5), c.ball_conf, Vector(1, 0), c.ball_vel_conf);
    EXPECT_EQ(record_letters(Say2()), c.letters) << c.what;
  }
}

TEST_F(SayTest, NothingIsSaidWithoutARecordWorthSaying) {
  // Only the header: the agent is lost and knows of no ball.
  EXPECT_EQ(behaviour().compose_message_2(), nullptr);
  // One teammate is enough.
  Hold('l', 4, Vector(3, 4), 1);
  EXPECT_EQ(record_letters(Say2()), "C");
}

// Teammate 3 moves (a long record), teammate 4 and opponent 6 do not (short ones); the
// size lets the short records in but not the long one.
TEST_F(SayTest, ATeamsListEndsAtItsFirstRecordThatDoesNotFit) {
  Localise(Vector(0, 0), 0);
  PlaceBall(Vector(5, 0), 1);
  const std::string base = Say2();
  const int base_length = static_cast<int>(base.size()) - 3;  // without " x)"
  char scratch[128];
  char *const end = scratch + sizeof(scratch) - 1;
  const int long_record =
      code_player_position(end, 10, 10, 1, 14.1f, 'l', 3, 0.5f, 0.5f, 1);  // " D10.0 ... 1.0"
  ASSERT_EQ(long_record, static_cast<int>(std::strlen(" D10.0 10.0 1.0 14.1 l 3 0.5 0.5 1.0")));

  Hold('l', 3, Vector(10, 10), 1, Vector(0.5f, 0.5f), 1);
  Hold('l', 4, Vector(3, 4), 1);
  Hold('r', 6, Vector(-3, -4), 1);
  struct Case {
    int say_msg_size;
    const char *letters;
  };
  // The rule: a record goes in only while length + record < say_msg_size - 4.
  const Case cases[] = {
      {base_length + long_record + 4, "ADC"},  // teammate 3 misses, 4 is not tried, 6 fits
      {base_length + long_record + 5, "ADD"},  // teammate 3 just fits, then nobody
      {512, "ADDCC"},
      {10, "AD"},  // the server's default: ball and self only
  };
  for (const Case &c : cases) {
    SP_say_msg_size = c.say_msg_size;
    const std::string said = Say2();
    EXPECT_EQ(record_letters(said), c.letters) << c.say_msg_size << ": " << said;
  }
  SP_say_msg_size = base_length + long_record + 4;
  EXPECT_THAT(Say2(), Not(HasSubstr(" l 4")));
  EXPECT_THAT(Say2(), HasSubstr(" r 6"));
}

// Every composed message: the server's characters only, within say_msg_size 512, and
// within the buffer whatever size the server announces.
TEST_F(SayTest, EveryMessageStaysInTheServersCharactersAndSizes) {
  struct World {
    const char *what;
    std::function<void()> set_up;
  };
  const float huge = 3e9f;
  const World worlds[] = {
      {"a full field",
       [&] {
         Localise(Vector(-52.45f, 33.95f), -179.996f, -89.994f);
         model().vel = Vector(-1.05f, 1.05f);
         PlaceBall(Vector(52.45f, -33.95f), 0.95f, Vector(-2.65f, 0.05f), 0.95f);
         FillTheField();
       }},
      {"numbers beyond any field",
       [&] {
         Localise(Vector(-huge, huge), 0);
         model().vel = Vector(huge, -huge);
         PlaceBall(Vector(huge, -huge), 1, Vector(-huge, huge), 1);
         FillTheField();
       }},
  };
  for (const World &world : worlds) {
    world.set_up();
    for (const int size : {512, 10, 100000, std::numeric_limits<int>::max()}) {
      SP_say_msg_size = size;
      for (const std::string &said :
           {Say2(), text(behaviour().compose_message()),
            text(behaviour().compose_message_1(7, 'a', Vector(-huge, huge)))}) {
        SCOPED_TRACE(std::string(world.what) + ", say_msg_size " + std::to_string(size) + ": " +
                     said);
        ASSERT_GE(said.size(), 6u);
        EXPECT_EQ(said.compare(0, kSayOpeningLength, "(say Qvx"), 0);
        EXPECT_EQ(said.back(), ')');
        EXPECT_LT(said.size(), static_cast<std::size_t>(kSayMessageSize));
        for (const char c : said) EXPECT_TRUE(server_allows(c)) << "'" << c << "'";
        // What the server measures: the text between "(say " and ")".
        if (size == 512) {
          EXPECT_LE(said.size() - kSayCommandLength - 1, 512u);
        }
      }
    }
    // Ball, self and as many players as fit.
    SP_say_msg_size = 512;
    EXPECT_GT(record_letters(Say2()).size(), 8u) << world.what;
  }
}

TEST_F(SayTest, TheShortMessageTellsSelfWithAnglesAndTheBallStanding) {
  Localise(Vector(1, 2), 30, 15);
  PlaceBall(Vector(10, 0), 0.9f, Vector(2, 0), 1);
  EXPECT_EQ(text(behaviour().compose_message()),
            closed("(say Qvx 10 2 1 E1.0 2.0 1.0 0.0 l 2 0.0 0.0 1.0 30.00 1.0 45.00 1.0"
                   " B10.0 0.0 0.9 9.2 0.0 0.0 0.0"));

  player().MyNumber = 1;
  EXPECT_THAT(text(behaviour().compose_message()), HasSubstr("(say Qvx 10 1 2 E"));
}

TEST_F(SayTest, TheShortMessageNeedsSelfVelocityAndBall) {
  struct Case {
    const char *what;
    float my_conf, my_vel_conf, ball_conf;
  };
  const Case cases[] = {
      {"self unknown", 0, 1, 1},
      {"velocity unknown", 1, 0, 1},
      {"ball unknown", 1, 1, 0},
  };
  for (const Case &c : cases) {
    Localise(Vector(1, 2), 30);
    model().conf = c.my_conf;
    model().vel_conf = c.my_vel_conf;
    PlaceBall(Vector(10, 0), c.ball_conf);
    EXPECT_EQ(behaviour().compose_message(), nullptr) << c.what;
  }
}

// The writers would say 0 for NaN and their largest number for infinity: a record with a
// number that is not finite is left out, or said without its velocity, and the others
// still go.
TEST_F(SayTest, ANumberThatIsNotFiniteIsNeverSaid) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char *what;
    std::function<void()> damage;
    const char *letters;
  };
  const Case cases[] = {
      {"nothing damaged", [] {}, "BDCD"},
      {"ball position", [this] { model().Ball->gpos.y = kNaN; }, "DCD"},
      {"ball velocity", [this] { model().Ball->gvel.x = kInf; }, "ADCD"},
      {"ball confidence", [this] { model().Ball->gconf = kInf; }, "DCD"},
      {"own velocity", [this] { model().vel.y = -kInf; }, "BCCD"},
      {"a teammate's position", [this] { Hold('l', 5, Vector(kInf, 4), 0.8f); }, "BDD"},
      {"an opponent's velocity",
       [this] { Hold('r', 9, Vector(-6, 8), 1, Vector(kNaN, -0.5f), 0.7f); }, "BDCC"},
  };
  for (const Case &c : cases) {
    Localise(Vector(0, 0), 0);
    PlaceBall(Vector(10, 0), 0.9f, Vector(1.5f, -0.5f), 0.8f);
    Hold('l', 5, Vector(3, 4), 0.8f);
    Hold('r', 9, Vector(-6, 8), 1, Vector(0.5f, -0.5f), 0.7f);
    c.damage();
    EXPECT_EQ(record_letters(Say2()), c.letters) << c.what;
  }

  PlaceBall(Vector(kNaN, 0), 0.9f);
  EXPECT_EQ(behaviour().compose_message(), nullptr);
  EXPECT_EQ(behaviour().compose_message_1(7, 'a', Vector(1, kInf)), nullptr);
}

TEST_F(SayTest, ThePassMessageNamesReceiverTypeAndPoint) {
  EXPECT_EQ(text(behaviour().compose_message_1(7, 'a', Vector(12.34f, -5.06f))),
            closed("(say Qvx 10 2 7 Fa 12.3 -5.1"));
  // A type the server would refuse in a say is not sent at all.
  for (const char type : {' ', '"', ')', '\0', '\n'})
    EXPECT_EQ(behaviour().compose_message_1(7, type, Vector(1, 1)), nullptr) << int(type);
}

}  // namespace
