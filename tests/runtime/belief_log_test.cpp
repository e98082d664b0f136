// The belief log: its header, one exact line per decision, and a file it cannot write.
#include "runtime/belief_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"
#include "support/test_player.h"
#include "world/base_model.h"

namespace {

std::string Contents(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr char kHeader[] =
    "# quorvex beliefs: team Quorvex side r unum 7\n"
    "# cycle substep x y pos_conf body body_conf neck neck_conf ball_x ball_y ball_conf "
    "ball_seen heard\n";

class BeliefLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.made());
    player_.Join("(init r 7 play_on)");
  }
  void TearDown() override { player_.Beliefs.Close(); }
  BaseModel &model() { return *player_.ModelPtr[0]; }

  const TempDir dir_{"quorvex-beliefs"};
  const std::string path_ = dir_ / "beliefs.txt";
  TestPlayer player_;
};

// The raw estimates go out, in the agent's own frame: a confidence below the localisation
// threshold is written as it is, not as 0.
TEST_F(BeliefLogTest, WritesTheHeaderAndTheRawEstimates) {
  BeliefLog log;
  ASSERT_EQ(log.Open(path_.c_str(), "Quorvex", 'r', 7), 0);
  model().SetMyPos(Vector(-10.5f, 3.25f), Time(42, 0));
  model().conf = 0.4f;
  model().SetMyBodyAng(170);
  model().SetMyNeckRelAng(45);  // the global neck direction wraps to −145
  BallObject &ball = *model().Ball;
  ball.gpos = Vector(1.5f, -2.25f);
  ball.gconf = 0.81f;
  ball.seen_time = Time(41, 0);
  log.Write(Time(42, 3), model(), 5);
  log.Close();
  EXPECT_EQ(Contents(path_), std::string(kHeader) +
                                 "42 3 -10.50 3.25 0.400 170.0 0.400 -145.0 0.400 "
                                 "1.50 -2.25 0.810 41 5\n");
}

// The player writes one line before each decision, with the step it decides in and the
// count of teammates' messages it has decoded; nothing when it does not decide.
TEST_F(BeliefLogTest, ThePlayerWritesOneLinePerDecision) {
  ASSERT_EQ(player_.Beliefs.Open(path_.c_str(), "Quorvex", 'r', 7), 0);
  player_.HeardSays = 2;
  player_.SenseAndTick(5, 10);
  player_.SenseAndTick(6, 2);  // too early in the step to decide
  player_.SenseAndTick(7, 10);
  std::istringstream lines(Contents(path_));
  std::string line;
  int cycles[2] = {}, substeps[2] = {}, heard[2] = {}, count = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    ASSERT_LT(count, 2) << line;
    std::istringstream fields(line);
    fields >> cycles[count] >> substeps[count];
    for (int skip = 0; skip < 11; ++skip) fields >> line;
    fields >> heard[count];
    ++count;
  }
  ASSERT_EQ(count, 2);
  EXPECT_EQ(cycles[0], 5);
  EXPECT_EQ(cycles[1], 7);
  EXPECT_EQ(substeps[0], 0);
  EXPECT_EQ(heard[1], 2);
  EXPECT_EQ(player_.behaviour->decisions, 2);
}

TEST_F(BeliefLogTest, AFileThatCannotBeWrittenIsRefusedAndNothingIsWritten) {
  BeliefLog log;
  EXPECT_EQ(log.Open((dir_ / "no/such/dir/beliefs.txt").c_str(), "Quorvex", 'r', 7), -1);
  EXPECT_FALSE(log.IsOpen());
  log.Write(Time(1, 0), model(), 0);  // no file: harmless
  // Without a log the player decides as before.
  player_.SenseAndTick(5, 10);
  EXPECT_EQ(player_.behaviour->decisions, 1);
}

}  // namespace
