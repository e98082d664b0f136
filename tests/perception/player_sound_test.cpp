// Teammates' say messages, heard: a message one player's behaviour composes, as the server
// hands it to a teammate, decoded into the teammate's model; and everything that must not
// be used: opponents' messages, other formats, damaged, cut or old ones.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "action/base_behaviour.h"
#include "action/say_codec.h"
#include "config/server_params.h"
#include "foundation/scanners.h"
#include "runtime/base_player.h"
#include "support/error_capture.h"
#include "support/exact_text.h"
#include "support/parameter_fixture.h"
#include "support/recorded_log.h"
#include "support/test_player.h"
#include "world/base_model.h"
#include "world/player_object.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Written with one decimal (angles two), so a value comes back within half a unit of it.
constexpr float kOneDecimal = 0.05f + 1e-4f;
constexpr float kTwoDecimals = 0.005f + 1e-4f;

void expect_near(Vector actual, Vector expected, float tol, const std::string &what) {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
}

// The say command's text as the server hands it on in a hear message.
std::string said_text(const char *say) {
  const std::string command(say);
  return command.substr(kSayCommandLength, command.size() - kSayCommandLength - 1);
}

std::string hear(int cycle, const std::string &sender, const std::string &text) {
  return "(hear " + std::to_string(cycle) + " " + sender + " \"" + text + "\")";
}

// A text of our format around the given header and records, with its check character.
std::string our_text(const std::string &body) {
  return std::string(kSayTeamTag) + body + " " + count_ctrl(body.c_str());
}

// A player on the left that has decided once, so it reads what it hears, at cycle t.
std::unique_ptr<TestPlayer> listener(Unum num, int t) {
  auto player = std::make_unique<TestPlayer>();
  player->Join(("(init l " + std::to_string(num) + " play_on)").c_str());
  player->LastActionOpTime = Time(1, 0);
  player->CurrentTime = Time(t, 0);
  return player;
}

// Whether anything heard reached the model.
bool heard_anything(const BaseModel &model) {
  if (model.Ball->heard) return true;
  for (int i = 0; i < model.num_players; ++i)
    if (model.Players[i].heard) return true;
  return false;
}

// The speaker (l 2) composes at cycle 100; the hearer (l 5) hears at cycle 101.
class PlayerSoundTest : public ParameterTest {
 protected:
  void SetUp() override {
    ParameterTest::SetUp();
    SP_say_msg_size = 512;
    speaker_ = listener(2, 100);
    speaker_->behaviour->SetActiveModel(0);
    hearer_ = listener(5, 101);
    SpeakerKnowsTheField();
  }

  BaseModel &said() { return *speaker_->ModelPtr[0]; }
  BaseModel &heard() { return *hearer_->ModelPtr[0]; }
  BaseBehaviour &speaker() { return *speaker_->behaviour; }

  PlayerObject &Hold(char side, Unum num, Vector pos, float conf, Vector vel = Vector(),
                     float vel_conf = 0) {
    PlayerObject *const p = said().GetNewPlayer(side, num);
    EXPECT_NE(p, nullptr);
    p->gpos = pos;
    p->gconf = conf;
    p->gtime = speaker_->CurrentTime;
    p->gvel = vel;
    p->gvconf = vel_conf;
    p->gvtime = speaker_->CurrentTime;
    return *p;
  }

  // The speaker: localised and moving; the ball rolling; teammates 3 (moving), 5 (the
  // hearer) and 9; opponents 4 (moving) and 11.
  void SpeakerKnowsTheField() {
    BaseModel &m = said();
    m.SetMyPos(Vector(-20.04f, 5.06f), speaker_->CurrentTime);
    m.SetMyVel(Vector(0.35f, -0.12f), speaker_->CurrentTime);
    m.SetMyBodyAng(30.504f);
    m.SetMyNeckRelAng(-10.25f);
    m.Players[0].update_self(m);
    BallObject &ball = *m.Ball;
    ball.gpos = Vector(-10.25f, 3.96f);
    ball.gconf = 0.95f;
    ball.gtime = speaker_->CurrentTime;
    ball.gvel = Vector(1.04f, -0.56f);
    ball.gvconf = 0.85f;
    ball.gvtime = speaker_->CurrentTime;
    Hold('l', 3, Vector(-30.5f, -10.44f), 0.9f, Vector(0.21f, 0), 0.8f);
    Hold('l', 5, Vector(0.5f, 0.5f), 1);
    Hold('l', 9, Vector(10.3f, 20.7f), 0.7f);
    Hold('r', 4, Vector(15.55f, -3.33f), 0.9f, Vector(-0.4f, 0.3f), 0.6f);
    Hold('r', 11, Vector(40, 0), 0.75f);
  }

  // The speaker's full message, as a teammate's say of number 2.
  std::string Heard() {
    const char *const say = speaker().compose_message_2();
    EXPECT_NE(say, nullptr);
    return say ? hear(101, "-45 our 2", said_text(say)) : "";
  }

  void Parse(TestPlayer &player, const std::string &text) { player.Parse(ExactText(text).data()); }

  // What the hearer's model holds about a player the speaker told it of.
  void ExpectHeardPlayer(char side, Unum num, const PlayerObject &told, bool moving) {
    const std::string what = std::string(1, side) + std::to_string(num);
    const PlayerObject *const p = heard().GetPlayer(side, num);
    ASSERT_NE(p, nullptr) << what;
    EXPECT_TRUE(p->heard) << what;
    expect_near(p->hpos, told.gpos, kOneDecimal, what);
    EXPECT_NEAR(p->hpconf, told.gconf, kOneDecimal) << what;
    EXPECT_NEAR(p->hpdist, (told.gpos - said().MyPos()).mod(), kOneDecimal) << what;
    EXPECT_EQ(p->hptime, Time(101, 0)) << what;
    EXPECT_EQ(p->heard_moving, moving ? TRUE : FALSE) << what;
    if (moving) {
      expect_near(p->hvel, told.gvel, kOneDecimal, what);
      EXPECT_NEAR(p->hvconf, told.gvconf, kOneDecimal) << what;
    }
  }

  std::unique_ptr<TestPlayer> speaker_;
  std::unique_ptr<TestPlayer> hearer_;
};

TEST_F(PlayerSoundTest, ATeammatesMessageReachesTheModelWithinTheWrittenPrecision) {
  ErrorCapture errors;
  Parse(*hearer_, Heard());
  EXPECT_THAT(errors.reports(), IsEmpty());

  const BallObject &ball = *heard().Ball;
  EXPECT_TRUE(ball.heard);
  EXPECT_TRUE(ball.heard_moving);
  expect_near(ball.hpos, Vector(-10.25f, 3.96f), kOneDecimal, "ball");
  expect_near(ball.hvel, Vector(1.04f, -0.56f), kOneDecimal, "ball");
  EXPECT_NEAR(ball.hpconf, 0.95f, kOneDecimal);
  EXPECT_NEAR(ball.hvconf, 0.85f, kOneDecimal);
  EXPECT_NEAR(ball.hpdist, (Vector(-10.25f, 3.96f) - said().MyPos()).mod(), kOneDecimal);
  // The time of hearing, not the time the message names.
  EXPECT_EQ(ball.hptime, Time(101, 0));
  EXPECT_EQ(hearer_->LastSoundTime, Time(101, 0));

  // The speaker itself, told with its velocity and at distance 0.
  const PlayerObject *const speaker_self = heard().GetTeammate(2);
  ASSERT_NE(speaker_self, nullptr);
  expect_near(speaker_self->hpos, Vector(-20.04f, 5.06f), kOneDecimal, "speaker");
  expect_near(speaker_self->hvel, Vector(0.35f, -0.12f), kOneDecimal, "speaker");
  EXPECT_EQ(speaker_self->hpdist, 0);

  ExpectHeardPlayer('l', 3, *said().GetTeammate(3), true);
  ExpectHeardPlayer('l', 9, *said().GetTeammate(9), false);
  ExpectHeardPlayer('r', 4, *said().GetOpponent(4), true);
  ExpectHeardPlayer('r', 11, *said().GetOpponent(11), false);
}

TEST_F(PlayerSoundTest, WhatATeammateTellsAboutTheHearerLeavesItsOwnStateAlone) {
  BaseModel &m = heard();
  m.SetMyPos(Vector(7, 7), hearer_->CurrentTime);
  m.SetMyVel(Vector(0.1f, 0), hearer_->CurrentTime);
  Parse(*hearer_, Heard());
  ASSERT_TRUE(heard().Ball->heard);
  EXPECT_EQ(m.MyPos(), Vector(7, 7));
  EXPECT_EQ(m.MyVel(), Vector(0.1f, 0));
  EXPECT_FALSE(m.Players[0].heard);
  // The hearer itself, teammates 2, 3 and 9; no second object for number 5.
  EXPECT_EQ(m.NumTeammates(), 4);
  EXPECT_EQ(m.GetTeammate(5), &m.Players[0]);
}

TEST_F(PlayerSoundTest, TheHeaderGoesToTheCallersHolders) {
  const std::string text = said_text(speaker().compose_message_2());
  Time stime;
  int sender = 0;
  int receiver = 0;
  const ExactText rest(" -45 our 2 \"" + text + "\")");
  hearer_->Parse_Player_Sound(Time(101, 0), stime, sender, receiver, rest.begin());
  EXPECT_EQ(stime, Time(100, 0));
  EXPECT_EQ(sender, 2);
  EXPECT_EQ(receiver, 12);
}

TEST_F(PlayerSoundTest, AMessageIsUsedUpToThreeCyclesAfterItWasComposed) {
  const std::string message = Heard();
  struct Case {
    Time when;
    bool used;
  };
  const Case cases[] = {{Time(100, 0), true},
                        {Time(101, 0), true},
                        {Time(103, 0), true},
                        {Time(104, 0), false},
                        {Time(150, 0), false},
                        // While the clock stands, each step counts too.
                        {Time(102, 1), true},
                        {Time(103, 1), false}};
  for (const Case &c : cases) {
    auto player = listener(5, 0);
    player->CurrentTime = c.when;
    Parse(*player, message);
    EXPECT_EQ(heard_anything(*player->ModelPtr[0]), c.used) << c.when.t << "," << c.when.s;
    EXPECT_EQ(player->HeardSays, c.used ? 1 : 0) << c.when.t << "," << c.when.s;
  }
}

// Whole, checked texts of ours whose cycle the server cannot have sent: from before the
// game, from after the hearing, or at the ends of the integers. Each is reported and
// dropped.
TEST_F(PlayerSoundTest, ASayFromACycleNotYetReachedIsDropped) {
  for (const std::string cycle : {"-2147483647", "-1", "102", "2147483647"}) {
    const std::string body = " " + cycle + " 2 12";
    const std::string text =
        std::string(kSayTeamTag) + body + " " +
        say_check_character(say_byte_sum(body.data(), body.data() + body.size()));
    auto player = listener(5, 101);
    ErrorCapture errors;
    Parse(*player, hear(101, "-45 our 2", text));
    EXPECT_EQ(player->HeardSays, 0) << cycle;
    EXPECT_EQ(errors.reports().size(), 1u) << cycle;
  }
}

TEST_F(PlayerSoundTest, OnlyOurWholeTextsFromTeammatesAreUsed) {
  const std::string text = said_text(speaker().compose_message_2());
  std::string other_tag = text;
  other_tag[2] = other_tag[2] == 'x' ? 'y' : 'x';
  std::string other_check = text;
  other_check.back() =
      say_check_character(0) == text.back() ? say_check_character(1) : say_check_character(0);
  struct Case {
    const char *what;
    std::string message;
    bool used;
  };
  const Case cases[] = {
      {"a teammate's", hear(101, "-45 our 2", text), true},
      {"without the sender's mark", hear(101, "-45", text), true},
      {"an opponent's, though of our format", hear(101, "-45 opp", text), false},
      {"the player's own", hear(101, "self", text), false},
      {"another tag", hear(101, "-45 our 2", other_tag), false},
      {"another check character", hear(101, "-45 our 2", other_check), false},
      {"without quotes", "(hear 101 -45 our 2 " + text + ")", false},
      {"text after the check character", hear(101, "-45 our 2", text + " A1.0 1.0 1.0 1.0"), false},
      {"nothing after the tag", hear(101, "-45 our 2", kSayTeamTag), false},
  };
  for (const Case &c : cases) {
    auto player = listener(5, 101);
    ErrorCapture errors;
    Parse(*player, c.message);
    EXPECT_EQ(heard_anything(*player->ModelPtr[0]), c.used) << c.what;
    EXPECT_EQ(player->HeardSays, c.used ? 1 : 0) << c.what;
    EXPECT_THAT(errors.reports(), IsEmpty()) << c.what;
  }
}

// Any one character between the tag and the end changed by one: the sum changes, and
// the message is dropped whole.
TEST_F(PlayerSoundTest, AnyChangedCharacterDropsTheMessage) {
  const std::string text = said_text(speaker().compose_message_2());
  for (std::size_t i = kSayTeamTagLength; i < text.size(); ++i) {
    std::string damaged = text;
    ++damaged[i];
    auto player = listener(5, 101);
    Parse(*player, hear(101, "-45 our 2", damaged));
    EXPECT_FALSE(heard_anything(*player->ModelPtr[0])) << i << ": " << damaged;
  }
}

TEST_F(PlayerSoundTest, RecordsAreReadInOrderUntilOneIsNotOurs) {
  struct Case {
    const char *what;
    std::string body;
    bool ball;
    bool teammate3;
  };
  const std::string header = " 100 2 12";
  const std::string ball = " A1.0 2.0 1.0 3.0";
  const std::string mate3 = " C4.0 5.0 1.0 6.0 l 3";
  const Case cases[] = {
      {"ball and teammate", header + ball + mate3, true, true},
      {"a pass point is read past", header + " Fa 10.0 -5.0" + ball + mate3, true, true},
      {"another pass type ends the records", header + " Fb 10.0 -5.0" + ball, false, false},
      {"an unknown letter ends the records", header + ball + " Z5" + mate3, true, false},
      {"a record missing fields takes none from the next",
       header + " C4.0 5.0 1.0 6.0 l" + ball + mate3, true, true},
      {"a ball record missing its distance", header + " A1.0 2.0 1.0" + mate3, false, true},
      {"a side that is neither team's", header + " C4.0 5.0 1.0 6.0 x 3" + ball, true, false},
      {"a header without its numbers", " 100 2" + ball, false, false},
  };
  for (const Case &c : cases) {
    auto player = listener(5, 101);
    Parse(*player, hear(101, "-45 our 2", our_text(c.body)));
    const BaseModel &m = *player->ModelPtr[0];
    EXPECT_EQ(bool(m.Ball->heard), c.ball) << c.what;
    const PlayerObject *const mate = m.GetTeammate(3);
    EXPECT_EQ(mate != nullptr && mate->heard, c.teammate3) << c.what;
    EXPECT_EQ(m.NumTeammates(), c.teammate3 ? 2 : 1) << c.what;
    if (c.ball) expect_near(m.Ball->hpos, Vector(1, 2), kOneDecimal, c.what);
  }
}

TEST_F(PlayerSoundTest, AUniformNumberOutOfRangeIsReportedAndDropped) {
  ErrorCapture errors;
  Parse(*hearer_, hear(101, "-45 our 2", our_text(" 100 2 12 C4.0 5.0 1.0 6.0 l 12")));
  EXPECT_THAT(errors.reports(), ElementsAre("HearPlayer: uniform number 12 out of range"));
  EXPECT_FALSE(heard_anything(heard()));
}

TEST_F(PlayerSoundTest, TheShortMessageCarriesBodyAndNeckAngles) {
  const char *const say = speaker().compose_message();
  ASSERT_NE(say, nullptr);
  Parse(*hearer_, hear(101, "-45 our 2", said_text(say)));
  const PlayerObject *const p = heard().GetTeammate(2);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->heard_body_ang);
  EXPECT_NEAR(p->hbang, 30.504f, kTwoDecimals);
  EXPECT_NEAR(p->hnang, 20.254f, kTwoDecimals);
  EXPECT_NEAR(p->hbaconf, 1, kOneDecimal);
  // The ball comes without a velocity worth anything.
  EXPECT_TRUE(heard().Ball->heard);
  EXPECT_NEAR(heard().Ball->hvconf, 0, kOneDecimal);

  // The pass message decodes without touching the model.
  auto player = listener(5, 101);
  Parse(*player,
        hear(101, "-45 our 2", said_text(speaker().compose_message_1(5, 'a', Vector(3, 4)))));
  EXPECT_FALSE(heard_anything(*player->ModelPtr[0]));
}

// The recorded game's say messages are of another format: none is used, none reported,
// and the header's holders stay as they were.
TEST_F(PlayerSoundTest, TheRecordedSaysOfAnotherFormatAreIgnored) {
  int says = 0;
  for (const std::string &name : RecordedClients()) {
    auto player = listener(2, 50);
    ErrorCapture errors;
    for (const std::string &text : ReceivedTexts(name)) {
      if (text.rfind("(hear ", 0) != 0) continue;
      const char *rest = text.c_str() + 6;
      while (*rest && *rest != ' ') ++rest;  // past the cycle
      if (rest[0] != ' ' || (rest[1] != '-' && !is_digit(rest[1]))) continue;
      ++says;
      Parse(*player, text);
      Time stime(-1, -1);
      int sender = -1;
      int receiver = -1;
      const ExactText copy(rest);
      player->Parse_Player_Sound(Time(50, 0), stime, sender, receiver, copy.begin());
      EXPECT_EQ(stime, Time(-1, -1)) << text;
      EXPECT_EQ(sender, -1) << text;
    }
    EXPECT_FALSE(heard_anything(*player->ModelPtr[0])) << name;
    EXPECT_THAT(errors.reports(), IsEmpty()) << name;
  }
  EXPECT_GT(says, 800);
}

// Cut anywhere, a message is read no further than its end, and it is used only once its
// closing quote arrived.
TEST_F(PlayerSoundTest, ACutMessageIsReadWithinItsEnd) {
  const std::string message = Heard();
  const std::size_t closing_quote = message.rfind('"');
  for (std::size_t length = 0; length <= message.size(); ++length) {
    auto player = listener(5, 101);
    player->Parse(ExactText(message, length).data());
    EXPECT_EQ(heard_anything(*player->ModelPtr[0]), length > closing_quote) << length;
  }

  // The decoders alone, on records cut anywhere.
  const std::string records[] = {
      "E1.0 2.0 1.0 0.0 l 2 0.3 -0.1 1.0 30.50 1.0 20.25 1.0",
      "D-30.5 -10.4 0.9 11.9 r 3 0.2 0.0 0.8",
      "B-10.3 4.0 1.0 9.8 1.0 -0.6 0.9",
      "Fa 3.0 4.0",
  };
  for (const std::string &record : records) {
    for (std::size_t length = 0; length <= record.size(); ++length) {
      const ExactText cut(record, length);
      const char *const after =
          record[0] == kSayPassPoint
              ? hearer_->Parse_Player_Sound_Strategy(Time(101, 0), cut.begin())
              : hearer_->Parse_Player_Sound_Position(Time(101, 0), cut.begin());
      EXPECT_GE(after, cut.begin()) << record << " cut at " << length;
      EXPECT_LE(after, cut.end()) << record << " cut at " << length;
    }
  }
}

}  // namespace
