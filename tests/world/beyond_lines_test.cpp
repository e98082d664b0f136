// Real sights of two players a trainer put beyond each of the field's lines, and at the
// goalie's start, replayed through the parser and the localisation against where the
// trainer put them (tests/data/rcssserver-19/beyond_lines).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config/client_params.h"
#include "config/option.h"
#include "runtime/base_player.h"
#include "support/exact_text.h"
#include "support/parameter_fixture.h"
#include "support/recorded_log.h"
#include "support/test_player.h"
#include "world/base_model.h"

namespace {

const std::string kRecording = "beyond_lines";
const char *const kLeftClient = "Quorvex_1";
const char *const kRightClient = "Rival_1";

bool starts_with(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

// Where the trainer put a client and while it stood there, in the server's frame.
struct Placement {
  std::string client;
  double from = 0, to = 0;
  Vector pos;
  float body = 0;
};

std::vector<Placement> ReadPlacements() {
  std::vector<Placement> placements;
  std::ifstream file(RecordingPath(kRecording) + "/placements.txt");
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    Placement p;
    if (in >> p.client >> p.from >> p.to >> p.pos.x >> p.pos.y >> p.body) placements.push_back(p);
  }
  return placements;
}

// The line of the server's frame the position lies beyond, or "inside".
std::string BeyondWhich(Vector pos) {
  if (pos.x < -52.5f) return "left";
  if (pos.x > 52.5f) return "right";
  if (pos.y < -34) return "top";
  if (pos.y > 34) return "bottom";
  return "inside";
}

// One client's recorded traffic played into a fresh player, message by message, with its
// clock ticked as the real one would be.
class Replay {
 public:
  explicit Replay(const std::string &client) : lines_(ReadRecordedLog(client, kRecording)) {
    std::snprintf(MyTeamName, sizeof MyTeamName, "%s", client.substr(0, client.find('_')).c_str());
    std::vector<const LogLine *> received;
    for (const LogLine &line : lines_)
      if (line.received) received.push_back(&line);
    if (received.size() < 3 || !starts_with(received[1]->text, "(server_param")) {
      ADD_FAILURE() << client << ": no recorded handshake";
      next_ = lines_.size();
      return;
    }
    BaseOption::ParseParamMessage(received[1]->text.c_str());
    EXPECT_EQ(player.Join(received[0]->text.c_str()), TRUE);
  }

  // The next body sense or sight, not yet taken in; null at the end of the recording.
  const LogLine *Peek() {
    for (; next_ < lines_.size(); ++next_) {
      const LogLine &line = lines_[next_];
      if (line.received && (Sense(line) || starts_with(line.text, "(see"))) return &line;
    }
    return nullptr;
  }

  // Takes in the next body sense or sight; null at the end of the recording.
  const LogLine *Next() {
    const LogLine *const line = Peek();
    if (!line) return nullptr;
    ++next_;
    player.Parse(ExactText(line->text).data());
    for (int tick = 0; tick < (Sense(*line) ? 3 : 1); ++tick) player.TimerCallback();
    return line;
  }

  // Whether the message just taken in was a sight the agent localised itself from.
  bool LocalisedBySight(const LogLine &line) const {
    const BaseModel &model = *player.ModelPtr[0];
    return starts_with(line.text, "(see") && player.LastSightTime == player.CurrentTime &&
           model.conf == 1.0f && model.my_pos_time == player.CurrentTime;
  }

  TestPlayer player;

 private:
  static bool Sense(const LogLine &line) { return starts_with(line.text, "(sense_body"); }

  std::vector<LogLine> lines_;
  std::size_t next_ = 0;
};

// The truth in the agent's frame: a right-side player sees the field turned round.
Vector TruePos(const Placement &p, char side) { return side == 'r' ? -p.pos : p.pos; }
AngleDeg TrueBody(const Placement &p, char side) {
  return GetNormalizeAngleDeg(side == 'r' ? p.body + 180 : p.body);
}

class BeyondLinesTest : public ParameterTest {
 protected:
  static std::vector<Placement> PlacementsOf(const std::string &client) {
    std::vector<Placement> of;
    for (const Placement &p : ReadPlacements())
      if (p.client == client) of.push_back(p);
    return of;
  }
};

// Beyond any line, facing into the field or aslant, the heading comes out right, and with
// it the position; facing out no line is seen and nothing is localised.
TEST_F(BeyondLinesTest, HeadingAndPositionRightBeyondEachLineOnBothSides) {
  for (const char *client : {kLeftClient, kRightClient}) {
    SCOPED_TRACE(client);
    const std::vector<Placement> placements = PlacementsOf(client);
    ASSERT_GE(placements.size(), 20u);
    Replay replay(client);
    std::map<std::string, int> checked;  // localising sights per line beyond
    std::size_t at = 0;
    while (const LogLine *line = replay.Next()) {
      while (at < placements.size() && line->seconds > placements[at].to) ++at;
      if (at == placements.size()) break;
      const Placement &p = placements[at];
      if (line->seconds < p.from || !replay.LocalisedBySight(*line)) continue;
      const BaseModel &model = *replay.player.ModelPtr[0];
      const char side = replay.player.MySide;
      const std::string where = BeyondWhich(p.pos);
      SCOPED_TRACE(where + " at (" + std::to_string(p.pos.x) + ", " + std::to_string(p.pos.y) +
                   ") body " + std::to_string(p.body) + ": " + line->text.substr(0, 40));
      EXPECT_LT(std::fabs(GetNormalizeAngleDeg(model.body_ang - TrueBody(p, side))), 5.0f);
      EXPECT_LT(model.pos.dist(TruePos(p, side)), 0.5f);
      ++checked[where];
    }
    for (const char *where : {"left", "right", "top", "bottom", "inside"})
      EXPECT_GE(checked[where], 6) << "localising sights beyond the " << where << " line";
  }
}

// At the goalie's start its own goal, 3 m behind it, is sensed without a name; the first
// sight must place it at its own goal, and so must every later one, whatever it believed.
TEST_F(BeyondLinesTest, AGoalSensedWithoutItsNameNeverPlacesThePlayerAtTheOtherGoal) {
  const struct {
    const char *label;
    bool believed;  // else not localised before the sight
    Vector belief;  // in the agent's frame, facing the field
  } cases[] = {
      {"not localised", false, {}},
      {"believed at the other goal", true, {55.5f, 0}},
      {"believed at its own goal", true, {-49.5f, 0}},
  };
  for (const char *client : {kLeftClient, kRightClient}) {
    const Placement start = PlacementsOf(client).at(0);
    ASSERT_EQ(start.pos.dist(Vector(start.pos.x < 0 ? -49.5f : 49.5f, 0)), 0);
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(client) + ", " + c.label);
      Replay replay(client);
      BaseModel &model = *replay.player.ModelPtr[0];
      const char side = replay.player.MySide;
      int sights = 0;
      while (const LogLine *line = replay.Peek()) {
        if (line->seconds > start.to) break;
        // The trainer put the players there before their first sight.
        const bool sight = starts_with(line->text, "(see");
        if (sight && sights == 0) {
          ASSERT_NE(line->text.find("((G) 3 "), std::string::npos) << line->text;
          ASSERT_EQ(model.MyConf(), 0) << "localised before the goalie's start";
          if (c.believed) {
            model.SetMyPos(c.belief, replay.player.CurrentTime);
            model.SetMyBodyAng(0);
          }
        }
        replay.Next();
        if (!sight) continue;
        ++sights;
        ASSERT_TRUE(replay.LocalisedBySight(*line));
        EXPECT_LT(model.pos.dist(TruePos(start, side)), 0.5f) << "sight " << sights;
        EXPECT_LT(std::fabs(GetNormalizeAngleDeg(model.body_ang - TrueBody(start, side))), 5.0f);
      }
      EXPECT_GE(sights, 2);
    }
  }
}

}  // namespace
