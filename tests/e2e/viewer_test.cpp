// The viewer program watching the real player on the timer's ticks: what the player
// believes and the view cone it draws reach the log and the pictures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/player_run.h"
#include "e2e/timer_run.h"
#include "foundation/vector.h"
#include "support/sight_composer.h"
#include "support/svg_reader.h"
#include "support/temp_dir.h"
#include "test_server/scripted_server.h"

namespace {

using e2e::Args;
using e2e::Eventually;
using e2e::FileText;
using e2e::kFormationDir;
using e2e::kPlayer;
using e2e::kRunTimeout;
using e2e::kStartTimeout;
using e2e::kTimer;
using e2e::RecordedStart;
using e2e::RequestSenseBodies;
using e2e::StartServerNamingItsPort;
using e2e::TestKey;
using sight_composer::ComposeSight;
using sight_composer::Pose;
using sight_composer::Scene;
using test_server::Scenario;
using test_server::ScriptedServer;
using test_server::Step;

namespace fs = std::filesystem;

const std::string kViewer = std::string(QUORVEX_BIN_DIR) + "/quorvex_viewer";
// Each sight leaves 5 ms into its step, and the timer ticks the player every 10 ms.
constexpr int kSightDelayMs = 5;  // the sight comes well before the decision's tick
constexpr int kSteps = 10;

// The server's sights are composed from this pose and ball, and the same values are what the log
// is checked against.
const Vector kMe(-20, 10);
constexpr float kFacing = 30;
// The offset from the player is (10, 2): 10.2 m away at 11.3 degrees. That is 18.7 degrees off the
// facing direction, so the ball lies inside even the narrowest cone accepted below, 22.5 degrees
// either side.
const Vector kBall(-10, 12);

// Sight quantisation: a tenth of a metre per ten metres, about a degree.
constexpr float kPlaceTolerance = 1;
constexpr float kAngleTolerance = 3;
// The log's two decimals.
constexpr float kLogTolerance = 0.02f;
constexpr float kConeEdge = 20;

// Signed turn from b to a, within -180 to 180. fmod keeps the sign and leaves less than one full
// turn, so a single correction is enough: 350 against 10 gives 340, then -20.
float angle_between(float a, float b) {
  float d = std::fmod(a - b, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

struct ConeEdge {
  Vector from, to;
  int colour;
};

// One frame's block of the log, as far as this test reads it.
struct LoggedFrame {
  int index = 0;
  std::string header;
  // Empty when the block has no self line; the checks on belief skip such a frame.
  std::optional<Vector> self;
  float neck = 0;
  std::optional<Vector> ball;
  // Kept in the order logged, which the test relies on when it subtracts one edge's direction from
  // the other's.
  std::vector<ConeEdge> lines;
};

// A header line opens a new block, and each recognised line after it fills the newest one. The
// count sscanf returns tells whether a line matched in full; lines of other kinds are passed over.
std::vector<LoggedFrame> read_log(const std::string &text) {
  std::vector<LoggedFrame> frames;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    float x = 0, y = 0, x2 = 0, y2 = 0;
    int number = 0;
    if (line.rfind("frame ", 0) == 0) {
      frames.emplace_back();
      frames.back().header = line;
      std::sscanf(line.c_str(), "frame %d", &frames.back().index);
    } else if (frames.empty()) {
      // The failure is recorded and the loop goes on, so back() is never called on an empty
      // vector.
      ADD_FAILURE() << "before any frame: " << line;
    } else if (std::sscanf(line.c_str(), "  self at (%f, %f)", &x, &y) == 2) {
      frames.back().self = Vector(x, y);
      const std::size_t neck = line.find(" neck ");
      // The 6 is the length of " neck ", so stof starts at the number itself and stops at the
      // first character that is not part of it.
      if (neck != std::string::npos) frames.back().neck = std::stof(line.substr(neck + 6));
    } else if (std::sscanf(line.c_str(), "  ball at (%f, %f)", &x, &y) == 2) {
      frames.back().ball = Vector(x, y);
    } else if (std::sscanf(line.c_str(), "  line from (%f, %f) to (%f, %f) colour %d", &x, &y, &x2,
                           &y2, &number) == 5) {
      frames.back().lines.push_back({Vector(x, y), Vector(x2, y2), number});
    }
  }
  return frames;
}

TEST(Viewer, ShowsThePlayersBeliefsAndViewConeFromTheTimersQueue) {
  Scenario scenario = RecordedStart();
  RequestSenseBodies(scenario);
  // This number comes back in the frame headers as "player 7" and in the picture names as "l7_".
  scenario.unum = 7;
  const Pose pose{kMe, kFacing, 0, {}};
  const Scene scene{sight_composer::Ball{kBall, Vector()}, {}};
  for (int cycle = 1; cycle <= kSteps; ++cycle)
    scenario.steps.push_back(
        Step{cycle, {}, {{kSightDelayMs, ComposeSight(cycle, pose, scene)}}, true});
  // The player keys its queue by the port the server's parameters name, so they name ours.
  const std::unique_ptr<ScriptedServer> started = StartServerNamingItsPort(scenario);
  ASSERT_NE(started, nullptr);
  ScriptedServer &server = *started;
  const TestKey queue(server.port());
  ASSERT_NE(queue.key(), 0) << "a queue keyed " << server.port() << " exists already";

  const TempDir run_dir("quorvex-viewer-e2e");
  ASSERT_TRUE(run_dir.made());
  const fs::path &dir = run_dir.path();
  for (const char *file : {"obrona.frm", "atak.frm"})
    fs::copy_file(fs::path(kFormationDir) / file, dir / file);

  const std::string port = std::to_string(server.port());
  ChildProcess timer;
  // Timer and player share this working directory, since the player looks for the timer's PID file
  // in its own.
  ASSERT_TRUE(timer.Start(kTimer, {"-p", port}, dir.string()));
  // The PID file shows that the timer is up. The player has to come later, because the timer drops
  // announcements that were queued before it started.
  ASSERT_TRUE(Eventually([&] { return fs::exists(dir / "PID.soccertimer"); }, kStartTimeout))
      << timer.Stderr();
  ChildProcess viewer;
  ASSERT_TRUE(viewer.Start(
      kViewer, {"-p", port, "-o", (dir / "viewer.log").string(), "-svg", (dir / "svg").string()}));
  ChildProcess player;
  ASSERT_TRUE(player.Start(kPlayer, Args(server, {"-use_external_timer", "on"}), dir.string()));
  // The player ends by itself when the server has run out of steps and falls silent.
  const std::optional<int> played = player.Wait(kRunTimeout);
  server.Stop();
  ASSERT_EQ(played, 0) << player.Stdout() << player.Stderr();
  EXPECT_TRUE(server.finished());

  // The timer takes its queue along, which ends the viewer.
  timer.Signal(SIGTERM);
  EXPECT_EQ(timer.Wait(kStartTimeout), 0);
  EXPECT_EQ(viewer.Wait(kStartTimeout), 0);
  EXPECT_EQ(viewer.Stderr(), "");

  // Read only after the viewer has exited, so the log and the pictures are complete.
  const std::vector<LoggedFrame> frames = read_log(FileText(dir / "viewer.log"));
  int believed = 0;
  for (const LoggedFrame &frame : frames) {
    SCOPED_TRACE(frame.header);
    // Comparing the position with 0 makes this a prefix check: a header such as "frame 12 player 7
    // side l" may carry more text after it.
    EXPECT_EQ(frame.header.find("frame " + std::to_string(frame.index) + " player 7 side l"), 0u);
    if (!frame.self) continue;
    ++believed;
    EXPECT_LT((*frame.self - kMe).mod(), kPlaceTolerance);
    EXPECT_LT(std::fabs(angle_between(frame.neck, kFacing)), kAngleTolerance);
    // Fatal, because the next line dereferences the ball.
    ASSERT_TRUE(frame.ball.has_value());
    EXPECT_LT((*frame.ball - kBall).mod(), kPlaceTolerance);
    // Two 20 m edges from where it believes it stands, as wide either side of its neck.
    ASSERT_EQ(frame.lines.size(), 2u);
    float directions[2];
    for (int i = 0; i < 2; ++i) {
      const ConeEdge &edge = frame.lines[i];
      // Rounding to two decimals moves a coordinate by at most 0.005, so two points logged from
      // one place differ by at most 0.01 on each axis, 0.014 in all.
      EXPECT_LT((edge.from - *frame.self).mod(), kLogTolerance);
      EXPECT_NEAR((edge.to - edge.from).mod(), kConeEdge, kLogTolerance * 2);
      EXPECT_TRUE(edge.colour == 4 || edge.colour == 5) << edge.colour;
      directions[i] = (edge.to - edge.from).dir();
    }
    // With the neck at 30 and edges at 75 and -15, half is 45 and the middle is -15 + 45 = 30, the
    // neck again. Edges logged the other way round would make half negative and fail the width
    // check.
    const float half = angle_between(directions[0], directions[1]) / 2;
    EXPECT_LT(std::fabs(angle_between(directions[1] + half, frame.neck)), 0.5f);
    EXPECT_TRUE(std::fabs(half - 22.5f) < 0.5f || std::fabs(half - 45) < 0.5f ||
                std::fabs(half - 90) < 0.5f)
        << half;
  }
  // One decision a step, each after the step's sight.
  EXPECT_GE(believed, kSteps / 2) << FileText(dir / "viewer.log");

  // Guards the calls to frames.back() below.
  ASSERT_FALSE(frames.empty());
  const std::string last = "l7_" + [&] {
    char digits[8];
    // Six digits with leading zeros: index 12 gives "l7_000012.svg".
    std::snprintf(digits, sizeof digits, "%06d", frames.back().index);
    return std::string(digits);
  }() + ".svg";
  int pictures = 0;
  for (const auto &entry : fs::directory_iterator(dir / "svg")) {
    (void)entry;
    ++pictures;
  }
  // One picture for each logged frame; any other file in the directory would upset the count.
  EXPECT_EQ(pictures, static_cast<int>(frames.size()));
  const viewer_test::Document svg = viewer_test::ReadSvg(FileText(dir / "svg" / last));
  ASSERT_EQ(svg.error, "") << last;
  // The last picture has to agree with the last block of the log, whether or not the player knew
  // its place by then.
  EXPECT_EQ(svg.All("ellipse", "self").size(), frames.back().self ? 1u : 0u);
  EXPECT_EQ(svg.All("line", "drawing").size(), frames.back().lines.size());
}

}  // namespace
