// The recorded real game replayed through the parser and the model, with each client's side
// and number as recorded, against the server's own record of where everything was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "config/client_params.h"
#include "config/option.h"
#include "config/server_params.h"
#include "runtime/base_player.h"
#include "support/exact_text.h"
#include "support/game_log.h"
#include "support/parameter_fixture.h"
#include "support/recorded_log.h"
#include "support/test_player.h"
#include "world/base_model.h"

namespace {

bool starts_with(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

// Plays one client's received traffic into a fresh player, ticking its clock as the real
// one would, and calls after() once each body sense or sight has been taken in.
void replay_client(const std::string &name,
                   const std::function<void(const std::string &, TestPlayer &)> &after) {
  const std::vector<std::string> received = ReceivedTexts(name);
  ASSERT_GT(received.size(), 2u);
  const std::string team = name.substr(0, name.find('_'));
  std::snprintf(MyTeamName, sizeof MyTeamName, "%s", team.c_str());
  TestPlayer player;
  ASSERT_TRUE(starts_with(received[1], "(server_param"));
  BaseOption::ParseParamMessage(received[1].c_str());
  ASSERT_EQ(player.Join(received[0].c_str()), TRUE);
  for (std::size_t i = 2; i < received.size(); ++i) {
    const std::string &text = received[i];
    const bool sense = starts_with(text, "(sense_body");
    const bool sight = starts_with(text, "(see");
    if (!sense && !sight && !starts_with(text, "(hear")) continue;
    player.Parse(ExactText(text).data());
    if (sense) {
      for (int tick = 0; tick < 3; ++tick) player.TimerCallback();
    } else if (sight) {
      player.TimerCallback();
    }
    if (sense || sight) after(text, player);
  }
}

// The server's frame is the left team's; the right team sees the field turned round.
Vector in_agent_frame(Vector server, char side) { return side == 'r' ? -server : server; }

// The sight was taken in and the agent localised itself from it: a position is fresh only
// until the next body sense decays it. A second sight of the same step is not taken in.
bool localised_by_this_sight(const TestPlayer &player, Time *last_counted) {
  const BaseModel &model = *player.ModelPtr[0];
  if (player.LastSightTime != player.CurrentTime || *last_counted == player.CurrentTime)
    return false;
  *last_counted = player.CurrentTime;
  return model.conf == 1.0f && model.my_pos_time == player.CurrentTime;
}

// The farthest a position seen at distance d can lie from the truth: the server rounds
// the logarithm of the distance to quantize_step and then to 0.1 m, and the direction to
// a degree, and the agent's own heading, taken from a line, to a degree as well.
float quantisation_bound(float d) {
  const float radial = d * (std::exp(SP_qstep_dist / 2) - 1) + 0.05f;
  const float lateral = d * std::sin(1.0f * 3.14159265f / 180);
  return std::hypot(radial, lateral);
}

float median(std::vector<float> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

class RecordedGameTest : public ParameterTest {
 protected:
  static void SetUpTestSuite() { truth_ = new std::map<int, ShowTruth>(ReadRunningCycles()); }
  static void TearDownTestSuite() { delete truth_; }

  static const ShowTruth *TruthAt(const std::string &sight) {
    const int cycle = std::atoi(sight.c_str() + 5);
    const auto found = truth_->find(cycle);
    return found == truth_->end() ? nullptr : &found->second;
  }

  inline static std::map<int, ShowTruth> *truth_ = nullptr;
};

TEST_F(RecordedGameTest, TheGameLogHasRunningCycles) {
  ASSERT_GT(truth_->size(), 150u);
  const ShowTruth &first = truth_->begin()->second;
  EXPECT_EQ(first.players.size(), 22u);
}

// After every sight with a line and a marker, the agent stands where the server has it.
TEST_F(RecordedGameTest, LocalisesFromEverySightWithALineAndAMarker) {
  for (const std::string &name : RecordedClients()) {
    SCOPED_TRACE(name);
    std::vector<float> errors;
    Time counted;
    replay_client(name, [&](const std::string &text, TestPlayer &player) {
      if (!starts_with(text, "(see") || !localised_by_this_sight(player, &counted)) return;
      const ShowTruth *truth = TruthAt(text);
      if (!truth) return;
      const Vector real =
          in_agent_frame(truth->players.at({player.MySide, player.MyNumber}), player.MySide);
      errors.push_back(player.ModelPtr[0]->pos.dist(real));
    });
    ASSERT_GE(errors.size(), 20u);
    const float worst = *std::max_element(errors.begin(), errors.end());
    std::cout << name << ": " << errors.size() << " localisations, median error " << median(errors)
              << " m, largest " << worst << " m\n";
    EXPECT_LE(median(errors), 0.3f);
    EXPECT_LE(worst, 1.5f);
  }
}

// The ball and every player seen with its number and a distance are placed within what the
// quantisation of the sight allows at their distance, beyond the agent's own error.
TEST_F(RecordedGameTest, PlacesTheBallAndNumberedPlayersWithinTheQuantisation) {
  const std::regex numbered("\\(\\(p \"([A-Za-z0-9_]+)\" (\\d+)( goalie)?\\) -?[0-9.]+ -?[0-9.]+");
  for (const std::string &name : RecordedClients()) {
    SCOPED_TRACE(name);
    std::vector<float> ball_errors, player_errors, excess;
    Time counted;
    replay_client(name, [&](const std::string &text, TestPlayer &player) {
      if (!starts_with(text, "(see") || !localised_by_this_sight(player, &counted)) return;
      const ShowTruth *truth = TruthAt(text);
      if (!truth) return;
      const BaseModel &model = *player.ModelPtr[0];
      const Vector me =
          in_agent_frame(truth->players.at({player.MySide, player.MyNumber}), player.MySide);
      const float own_error = model.pos.dist(me);
      const auto check = [&](const MobileObject &object, Vector real, std::vector<float> &out) {
        const float error = object.gpos.dist(real);
        out.push_back(error);
        excess.push_back(error - quantisation_bound(me.dist(real)) - own_error);
      };

      const BallObject &ball = *model.Ball;
      if (ball.gtime == player.LastSightTime && ball.gconf == CP_max_conf)
        check(ball, in_agent_frame(truth->ball, player.MySide), ball_errors);

      for (std::sregex_iterator it(text.begin(), text.end(), numbered), end; it != end; ++it) {
        const std::string team = (*it)[1];
        const int unum = std::stoi((*it)[2]);
        const char side = team == MyTeamName ? player.MySide : player.TheirSide;
        const PlayerObject *object = model.GetPlayer(side, unum);
        ASSERT_NE(object, nullptr) << it->str();
        ASSERT_EQ(object->gtime, player.LastSightTime) << it->str();
        check(*object, in_agent_frame(truth->players.at({side, unum}), player.MySide),
              player_errors);
      }
    });
    ASSERT_FALSE(excess.empty());
    std::cout << name << ": ball " << ball_errors.size() << " sightings, median error "
              << median(ball_errors) << " m; numbered players " << player_errors.size()
              << ", median " << median(player_errors) << " m; largest excess over the bound "
              << *std::max_element(excess.begin(), excess.end()) << " m\n";
    EXPECT_LE(*std::max_element(excess.begin(), excess.end()), 0.01f);
  }
}

// After every sight and body sense: 22 objects in the four lists, at most 11 per side, no
// uniform number twice on a side.
TEST_F(RecordedGameTest, BookkeepingHoldsAfterEveryMessage) {
  for (const std::string &name : RecordedClients()) {
    SCOPED_TRACE(name);
    int checked = 0;
    replay_client(name, [&](const std::string &text, TestPlayer &player) {
      const BaseModel &model = *player.ModelPtr[0];
      ++checked;
      ASSERT_EQ(model.num_my_players + model.num_their_players + model.num_teamless_players +
                    model.num_free_players,
                22)
          << text;
      ASSERT_LE(model.num_my_players, 11) << text;
      ASSERT_LE(model.num_their_players, 11) << text;
      for (const auto &[list, count] : {std::pair{model.MyPlayers, model.num_my_players},
                                        std::pair{model.TheirPlayers, model.num_their_players}}) {
        std::set<int> numbers;
        for (int i = 0; i < count; ++i) {
          if (list[i]->unum == 0) continue;
          ASSERT_TRUE(numbers.insert(list[i]->unum).second)
              << "number " << list[i]->unum << " twice after " << text;
        }
      }
    });
    EXPECT_GT(checked, 500);
  }
}

}  // namespace
