// Every recorded sight, and damaged copies of a selection of them, through the dispatcher
// and the world model: nothing may crash or read outside the text, and the model's player
// lists must stay consistent after each sight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "config/client_params.h"
#include "support/error_capture.h"
#include "support/exact_text.h"
#include "support/parameter_fixture.h"
#include "support/recorded_log.h"
#include "support/test_player.h"
#include "world/base_model.h"

namespace {

// What the parser reports only for text it cannot read; real traffic never draws them.
const std::vector<std::string> kParseFaults = {
    "Unknown flag in see message - parsing broken",
    "Unknown line in see message - parsing broken",
    "Unknown ball in see message - parsing broken",
    "Unknown player in see message - parsing broken",
    "See message with unknown object",
    "Bad uniform number in see message",
};

// Each position of a damaged sight gets each of these in turn, then its lowest bit flipped.
constexpr char kReplacements[] = {')', '(', ' ', '"', '5', 'e', 'p', '\xff'};

std::vector<std::string> damaged_copies(const std::string &sight, std::size_t at) {
  std::vector<std::string> copies;
  for (const char replacement : kReplacements) {
    copies.push_back(sight);
    copies.back()[at] = replacement;
  }
  copies.push_back(sight);
  copies.back()[at] ^= 1;
  if (copies.back()[at] == '\0') copies.pop_back();
  return copies;
}

bool starts_with(const std::string &text, const char *prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::vector<std::string> recorded_sights(const std::string &client) {
  std::vector<std::string> sights;
  for (const std::string &text : ReceivedTexts(client))
    if (starts_with(text, "(see ")) sights.push_back(text);
  return sights;
}

bool number_twice(PlayerObject *const *list, int count) {
  bool taken[kTeamSize + 1] = {};
  for (int i = 0; i < count; ++i) {
    const Unum num = list[i]->unum;
    if (num == 0) continue;
    if (num < 0 || num > kTeamSize || taken[num]) return true;
    taken[num] = true;
  }
  return false;
}

// What is wrong with a model's player lists; empty when nothing is.
std::string bookkeeping_fault(const BaseModel &model) {
  const int listed = model.num_my_players + model.num_their_players + model.num_teamless_players +
                     model.num_free_players;
  if (listed != kModelPlayers) return "the lists hold " + std::to_string(listed) + " players";
  if (model.num_my_players > kTeamSize) return "too many teammates";
  if (model.num_their_players > kTeamSize) return "too many opponents";
  if (number_twice(model.MyPlayers, model.num_my_players)) return "a teammate's number twice";
  if (number_twice(model.TheirPlayers, model.num_their_players))
    return "an opponent's number twice";
  return {};
}

// One recorded client: its team and side as the handshake gives them; every sight goes
// through the dispatcher in a new step.
class RecordedClient {
 public:
  explicit RecordedClient(const std::string &client) {
    const bool rival = starts_with(client, "Rival");
    std::snprintf(MyTeamName, sizeof MyTeamName, "%s", rival ? "Rival" : "Quorvex");
    player_.Join(rival ? "(init r 2 play_on)" : "(init l 2 play_on)");
    player_.SenseAndTick(1, 3);
    // Localised from the start, so the sightings without a number are matched too.
    model().SetMyPos(Vector(rival ? 10.0f : -10.0f, 0), player_.CurrentTime);
    model().SetMyVel(Vector(), player_.CurrentTime);
  }

  // A body sense opens the next step, then the sight, each in a block of exactly its size.
  void Deliver(const std::string &sight) {
    ExactText sense("(sense_body " + std::to_string(++cycle_) +
                    " (view_mode high normal) (stamina 8000 1) (speed 0 0) (head_angle 0) "
                    "(kick 0) (dash 0) (turn 0) (say 0) (turn_neck 0))");
    player_.Parse(sense.data());
    ExactText text(sight);
    player_.Parse(text.data());
  }

  BaseModel &model() { return *player_.ModelPtr[0]; }
  const TestPlayer &player() const { return player_; }

 private:
  TestPlayer player_;
  int cycle_ = 1;
};

class SightRobustnessTest : public ParameterTest {};

TEST_F(SightRobustnessTest, EveryRecordedSightIsReadWhole) {
  int sights = 0;
  for (const std::string &client : RecordedClients()) {
    SCOPED_TRACE(client);
    RecordedClient receiver(client);
    for (const std::string &sight : recorded_sights(client)) {
      ErrorCapture errors;
      receiver.Deliver(sight);
      ASSERT_EQ(receiver.player().LastSightTime, receiver.player().CurrentTime) << sight;
      for (const std::string &report : errors.reports()) {
        ASSERT_EQ(std::count(kParseFaults.begin(), kParseFaults.end(), report), 0)
            << report << " in " << sight;
      }
      const std::string fault = bookkeeping_fault(receiver.model());
      ASSERT_EQ(fault, "") << sight;
      ++sights;
    }
  }
  // All six logs were there.
  EXPECT_GT(sights, 2000);
}

// A dozen recorded sights of varied content: the client, and a piece of the sight.
struct Pick {
  const char *client;
  const char *piece;
};

constexpr Pick kPicks[] = {
    {"Quorvex_2", "((P) 3 180)"},               // before kick-off, goalie marks
    {"Quorvex_1", "((p \"Quorvex\" 3) 17)"},    // low quality
    {"Quorvex_2", "((b) 13.5 49 -0.27 -1.1)"},  // in play, rates of change
    {"Rival_2", "((p \"Quorvex\" 2) 4.5 7"},    // right side, opponent close by
    {"Quorvex_1", "((F)"},                      // a flag behind
    {"Rival_3", "((F)"},                        // right side, a flag behind
    {"Quorvex_3", "((p) "},                     // a player of no known team
    {"Rival_1", "((l b)"},                      // the bottom line
    {"Quorvex_3", "goalie) 2.5"},               // the goalie at arm's length
    {"Rival_3", "((b)"},                        // the ball, from the right
    {"Rival_1", "((p \"Quorvex\" "},            // a numbered opponent
    {"Rival_3", "(see 115)"},                   // no objects at all
};

std::string picked_sight(const Pick &pick) {
  for (const std::string &sight : recorded_sights(pick.client))
    if (sight.find(pick.piece) != std::string::npos) return sight;
  return {};
}

TEST_F(SightRobustnessTest, CutAndDamagedSightsStayInsideTheText) {
  for (const Pick &pick : kPicks) {
    const std::string sight = picked_sight(pick);
    SCOPED_TRACE(std::string(pick.client) + ": " + sight);
    ASSERT_FALSE(sight.empty());
    RecordedClient receiver(pick.client);

    for (std::size_t length = 0; length <= sight.size(); ++length) {
      receiver.Deliver(sight.substr(0, length));
      const std::string fault = bookkeeping_fault(receiver.model());
      ASSERT_EQ(fault, "") << "cut at " << length;
    }
    for (std::size_t at = 0; at < sight.size(); ++at) {
      for (const std::string &damaged : damaged_copies(sight, at)) {
        receiver.Deliver(damaged);
        const std::string fault = bookkeeping_fault(receiver.model());
        ASSERT_EQ(fault, "") << damaged;
      }
    }
  }
}

}  // namespace
