// The one-cycle predictions of a dash and a turn against what the real server made of those
// commands in the recorded game: the model is set to the server's own record of the player at
// the cycle the command arrived, its type to what the server told it, and its prediction is
// compared with the record one cycle later. (No kick of the recording reached the ball, so kicks
// are checked by hand-worked cases only.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "action/base_behaviour.h"
#include "config/hetro_player.h"
#include "config/option.h"
#include "config/player_type_params.h"
#include "config/server_params.h"
#include "foundation/field_geometry.h"
#include "support/exact_text.h"
#include "support/game_log.h"
#include "support/parameter_fixture.h"
#include "support/recorded_log.h"
#include "support/test_player.h"
#include "world/base_model.h"

namespace {

// The show records print positions and velocities to 4 decimals: each recorded vector lies
// within 0.00005 * sqrt(2) of the server's, and a one-cycle comparison reads three of them
// (position and velocity before, position after).
constexpr float kPositionRounding = 3 * 0.00005f * 1.4143f;
// Body directions are printed to 3 decimals and read twice.
constexpr float kAngleRounding = 2 * 0.0005f;
// Closer than this, another player or the ball may have touched the player.
constexpr float kClearance = 2;

bool starts_with(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

char other_side(char side) { return side == 'l' ? 'r' : 'l'; }

// The right team's frame is the server's turned round.
Vector in_frame(Vector v, char side) { return side == 'r' ? -v : v; }
AngleDeg in_frame(AngleDeg a, char side) { return side == 'r' ? GetNormalizeAngleDeg(a + 180) : a; }

// The referee keeps the side that does not take a set piece away from the ball or out of
// the centre circle, moving its players. The side a mode names takes the kick, but for a
// fault or an offside it names the side at fault.
bool opponents_set_piece(const std::string &mode, char side) {
  if (mode.size() < 2 || mode[mode.size() - 2] != '_') return false;
  const char named = mode.back();
  if (named != 'l' && named != 'r') return false;
  const bool fault = starts_with(mode, "offside") || starts_with(mode, "foul_") ||
                     starts_with(mode, "free_kick_fault") || starts_with(mode, "back_pass");
  return (fault ? other_side(named) : named) != side;
}

bool on_the_field(Vector p) {
  return std::fabs(p.x) <= kFieldHalfLength && std::fabs(p.y) <= kFieldHalfWidth;
}

// Whether any player but `me` stands within `distance` of p.
bool anyone_near(const ShowTruth &show, std::pair<char, int> me, Vector p, float distance) {
  return std::any_of(show.states.begin(), show.states.end(), [&](const auto &entry) {
    return entry.first != me && entry.second.pos.dist(p) < distance;
  });
}

float median(std::vector<float> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// One body command the server executed, alone in its cycle, with the records around it.
struct Executed {
  std::string client;
  char side = 'l';
  int unum = 0;
  int cycle = 0;
  std::vector<float> args;
  const ShowTruth *before = nullptr;
  const ShowTruth *after = nullptr;

  std::pair<char, int> who() const { return {side, unum}; }
  const PlayerTruth &me_before() const { return before->states.at(who()); }
  const PlayerTruth &me_after() const { return after->states.at(who()); }
};

// One prediction checked: how far off, and how far off the server's noise may take it.
struct Checked {
  float error = 0;
  float bound = 0;
};

class RecordedMotionTest : public ParameterTest {
 protected:
  static void SetUpTestSuite() {
    shows_ = new std::map<int, ShowTruth>(ReadRunningCycles());
    modes_ = new std::map<int, std::string>(ReadPlayModes());
    commands_ = new std::vector<ReceivedCommand>(ReadReceivedCommands());
  }
  static void TearDownTestSuite() {
    delete shows_;
    delete modes_;
    delete commands_;
  }

  // The parameters and player types as the handshake delivered them, and one player per
  // recorded client, with the side and number the server gave it.
  void SetUp() override {
    ParameterTest::SetUp();
    StartWithoutPlayerTypes();

    const std::vector<std::string> received = ReceivedTexts(RecordedClients().front());
    ASSERT_GT(received.size(), 2u);
    int types_read = 0;
    for (const std::string &text : received) {
      if (starts_with(text, "(sense_body")) break;
      if (starts_with(text, "(server_param") || starts_with(text, "(player_param"))
        BaseOption::ParseParamMessage(text.c_str());
      if (!starts_with(text, "(player_type")) continue;
      if (!HP) CreateHetroPlayers(PP_player_types);
      Parse_PlayerType(text.c_str());
      ++types_read;
    }
    ASSERT_EQ(types_read, PP_player_types);

    // Each player takes its type from what the server told it at kick-off.
    for (const std::string &name : RecordedClients()) {
      auto player = std::make_unique<TestPlayer>();
      const std::vector<std::string> texts = ReceivedTexts(name);
      ASSERT_EQ(player->Join(texts.front().c_str()), TRUE) << name;
      for (const std::string &text : texts)
        if (starts_with(text, "(change_player_type")) player->Parse(ExactText(text).data());
      player->behaviour->SetActiveModel(0);
      players_[name] = std::move(player);
    }
  }
  void TearDown() override {
    players_.clear();
    ParameterTest::TearDown();
  }

  // The commands named `name` the server executed at a running cycle, where the client
  // sent no other body command and the next cycle ran too, so that its counter for them
  // rose by one.
  std::vector<Executed> ExecutedCommands(const char *name, ShowCount counter) const {
    static const std::set<std::string> body = {"dash", "turn", "kick", "catch", "move", "tackle"};
    std::map<std::pair<int, std::string>, std::vector<const ReceivedCommand *>> by_cycle;
    for (const ReceivedCommand &command : *commands_)
      if (command.sub == 0) by_cycle[{command.cycle, command.client}].push_back(&command);

    std::vector<Executed> found;
    for (const auto &[key, sent] : by_cycle) {
      const auto &[cycle, client] = key;
      std::vector<const ReceivedCommand *> body_commands;
      std::copy_if(sent.begin(), sent.end(), std::back_inserter(body_commands),
                   [](const ReceivedCommand *c) {
                     return body.count(c->command.substr(0, c->command.find(' '))) > 0;
                   });
      if (body_commands.size() != 1) continue;
      std::istringstream in(body_commands.front()->command);
      std::string word;
      in >> word;
      if (word != name) continue;
      const auto before = shows_->find(cycle);
      const auto after = shows_->find(cycle + 1);
      if (before == shows_->end() || after == shows_->end()) continue;

      Executed command;
      command.client = client;
      command.side = players_.at(client)->MySide;
      command.unum = players_.at(client)->MyNumber;
      command.cycle = cycle;
      for (float arg = 0; in >> arg;) command.args.push_back(arg);
      command.before = &before->second;
      command.after = &after->second;
      if (command.me_after().counts.at(counter) != command.me_before().counts.at(counter) + 1)
        continue;
      found.push_back(command);
    }
    return found;
  }

  // Nothing but the command moved the player: no referee call in between, no set piece
  // that keeps its side away, inside the field lines, nobody near.
  static bool LeftAlone(const Executed &c) {
    const std::string mode = PlayModeAt(*modes_, c.cycle);
    if (mode != PlayModeAt(*modes_, c.cycle + 1) || opponents_set_piece(mode, c.side)) return false;
    for (const Vector p : {c.me_before().pos, c.me_after().pos})
      if (!on_the_field(p)) return false;
    return !anyone_near(*c.before, c.who(), c.me_before().pos, kClearance) &&
           !anyone_near(*c.after, c.who(), c.me_after().pos, kClearance);
  }

  // ... and the ball stayed away from it.
  static bool LeftAloneByTheBall(const Executed &c) {
    return LeftAlone(c) && c.before->ball.dist(c.me_before().pos) > kClearance &&
           c.after->ball.dist(c.me_after().pos) > kClearance;
  }

  // The client's model holds the server's record of the player at the command's cycle, in
  // the client's frame; the ball too.
  BaseBehaviour &ModelAtCommand(const Executed &c) {
    TestPlayer &player = *players_.at(c.client);
    const PlayerTruth &truth = c.me_before();
    const Time now(c.cycle, 0);
    player.LastTime = player.CurrentTime;
    player.CurrentTime = now;
    EXPECT_EQ(player.HPType, truth.type) << c.client << " at cycle " << c.cycle;
    BaseModel &model = *player.ModelPtr[0];
    model.SetMyPos(in_frame(truth.pos, c.side), now);
    model.SetMyVel(in_frame(truth.vel, c.side), now);
    model.SetMyBodyAng(in_frame(truth.body, c.side));
    model.SetMyNeckRelAng(truth.neck);
    model.stamina = truth.stamina;
    model.effort = truth.effort;
    model.recovery = truth.recovery;
    model.Players[0].update_self(model);
    BallObject &ball = *model.Ball;
    ball.gpos = in_frame(c.before->ball, c.side);
    ball.gvel = in_frame(c.before->ball_vel, c.side);
    ball.gconf = ball.gvconf = 1;
    ball.gtime = ball.gvtime = now;
    ball.ektime = Time();
    return *player.behaviour;
  }

  // Prints the figures of one command kind and checks every error against its bound.
  static void Report(const char *kind, const char *unit, const std::vector<Checked> &checked,
                     const std::vector<Executed> &cases) {
    std::vector<float> errors;
    for (const Checked &c : checked) errors.push_back(c.error);
    const float largest = errors.empty() ? 0 : *std::max_element(errors.begin(), errors.end());
    float closest = 0;  // the largest share of its bound an error used
    for (std::size_t i = 0; i < checked.size(); ++i) {
      closest = std::max(closest, checked[i].error / checked[i].bound);
      EXPECT_LE(checked[i].error, checked[i].bound)
          << kind << " by " << cases[i].client << " at cycle " << cases[i].cycle;
    }
    std::cout << kind << ": " << checked.size() << " clean cases, median error " << median(errors)
              << ' ' << unit << ", largest " << largest << ' ' << unit
              << ", largest share of the noise bound " << closest << '\n';
  }

  inline static std::map<int, ShowTruth> *shows_ = nullptr;
  inline static std::map<int, std::string> *modes_ = nullptr;
  inline static std::vector<ReceivedCommand> *commands_ = nullptr;

  std::map<std::string, std::unique_ptr<TestPlayer>> players_;
};

// The server adds to the velocity a step moves by a random vector whose components are each
// at most player_rand times that velocity's length, so the position one cycle later lies
// within sqrt(2) * player_rand * |predicted displacement| of the prediction, plus the
// records' rounding.
TEST_F(RecordedMotionTest, DashMatchesTheServer) {
  std::vector<Executed> cases;
  std::vector<Checked> checked;
  for (const Executed &c : ExecutedCommands("dash", kDashCount)) {
    if (!LeftAloneByTheBall(c)) continue;
    const float power = c.args.at(0);
    BaseBehaviour &me = ModelAtCommand(c);
    // Where the agent's forecast keeps a stamina reserve the server does not.
    if (me.CorrectDashPowerForStamina(power) != power) continue;
    const Vector start = me.MyPos();
    const Vector predicted = me.MyPredictedPosition(1, power);
    const Vector actual = in_frame(c.me_after().pos, c.side);
    cases.push_back(c);
    checked.push_back(
        {predicted.dist(actual),
         std::sqrt(2.0f) * SP_player_rand * predicted.dist(start) + kPositionRounding});
  }
  ASSERT_GE(cases.size(), 100u);
  Report("dash", "m", checked, cases);
}

// The server multiplies a turn by 1 + a random number of at most player_rand in size, so the
// body direction one cycle later lies within player_rand * |effective turn| of the
// prediction, plus the records' rounding.
TEST_F(RecordedMotionTest, TurnMatchesTheServer) {
  std::vector<Executed> cases;
  std::vector<Checked> checked;
  for (const Executed &c : ExecutedCommands("turn", kTurnCount)) {
    if (!LeftAloneByTheBall(c)) continue;
    const float moment = c.args.at(0);
    BaseBehaviour &me = ModelAtCommand(c);
    const AngleDeg turn = me.EffectiveTurn(moment);
    const AngleDeg predicted = me.MyBodyAng() + turn;
    const AngleDeg actual = in_frame(c.me_after().body, c.side);
    cases.push_back(c);
    checked.push_back({std::fabs(GetNormalizeAngleDeg(predicted - actual)),
                       SP_player_rand * std::fabs(turn) + kAngleRounding});
  }
  ASSERT_GE(cases.size(), 50u);
  Report("turn", "deg", checked, cases);
}

}  // namespace
