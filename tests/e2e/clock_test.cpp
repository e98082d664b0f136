// The player program on each of its clocks, fed the same traffic: the tick clock (the
// interval timer ticks ten times a cycle), the event clock (it wakes only for input and for
// the tick at which it acts) and a synchronous server's thinks. Cycle by cycle all three
// must decide alike: before the kick-off with the clock standing, in play with a sight every
// second and then every third cycle, when a call stops the clock in the middle of a step,
// and all three end by themselves when the server falls silent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "e2e/player_run.h"
#include "foundation/vector.h"
#include "support/sight_composer.h"
#include "test_server/scripted_server.h"

namespace {

using e2e::ByStep;
using e2e::kPlayer;
using e2e::RecordedStart;
using e2e::RunToEnd;
using sight_composer::ComposeSight;
using sight_composer::Pose;
using sight_composer::Scene;
using test_server::Received;
using test_server::Scenario;
using test_server::Sent;
using test_server::Step;

// Player 8, the left centre midfielder, stands still in the scripted world; the ball rolls
// at it from the opponents' half, slowing as the server's ball does.
const Pose kPose{Vector(-6, -20), 0, 0, {}};
const Vector kBallStart(12, -8);
const Vector kBallVelocity(-1.4f, -0.9f);
constexpr float kBallDecay = 0.94f;
// Synchronous sights are wider: two thirds of the visible angle per cycle between them.
constexpr float kNormalHalfView = 60;

constexpr int kSubSteps = 4;     // before the kick-off, the clock standing
constexpr int kEveryOther = 12;  // cycles 1..12: a sight every second cycle
constexpr int kEveryThird = 12;  // then a sight every third cycle
constexpr int kCycles = kEveryOther + kEveryThird;
constexpr int kOffsideSteps = 4;  // then an offside, called late in its step
constexpr int kLateCallMs = 5;
// The player gives up a silent server after 20 cycles (2 s), a synchronous one after
// 2.5 s; it also needs time to start.
constexpr double kRunTimeout = 20;

Scene SceneAt(int cycle) {
  const float rolled = (1 - std::pow(kBallDecay, static_cast<float>(cycle))) / (1 - kBallDecay);
  const Vector position = kBallStart + kBallVelocity * rolled;
  const Vector velocity = kBallVelocity * std::pow(kBallDecay, static_cast<float>(cycle));
  return Scene{sight_composer::Ball{position, velocity}, {}};
}

Step StepAt(int cycle, bool sight, const std::string &call = "") {
  Step step{cycle, {}, {}, true};
  if (!call.empty())
    step.extras.push_back({0, "(hear " + std::to_string(cycle) + " referee " + call + ")"});
  if (sight)
    step.extras.push_back({1, ComposeSight(cycle, kPose, SceneAt(cycle), kNormalHalfView)});
  // Each answer stays within its own step, however slow the player is to give it.
  step.awaits_answer = true;
  return step;
}

// The traffic, in real time or as a synchronous server sends it. The server confirmed
// synch_see in both, so that both players see alike.
Scenario Traffic(bool synchronous) {
  Scenario scenario = RecordedStart("before_kick_off");
  scenario.side = 'l';
  scenario.unum = 8;
  scenario.synchronous = synchronous;
  if (synchronous) scenario.step_ms = 0;  // as fast as the player answers
  if (synchronous) {
    std::string &params = scenario.handshake.at(0);
    const std::string from = "(synch_mode 0)";
    params.replace(params.find(from), from.size(), "(synch_mode 1)");
  }
  scenario.handshake.push_back("(ok synch_see)");
  for (int sub_step = 1; sub_step <= kSubSteps; ++sub_step)
    scenario.steps.push_back(StepAt(0, true, sub_step == kSubSteps ? "kick_off_l" : ""));
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    const int every = cycle <= kEveryOther ? 2 : 3;
    scenario.steps.push_back(StepAt(cycle, cycle % every == 0, cycle == 1 ? "play_on" : ""));
  }
  // An offside called after the step's sight stops the clock before the step is decided:
  // the tick clock then decides on the next tick, before its third. Two sub-steps stand
  // still, and play goes on.
  const int offside = kCycles + 1;
  Step called = StepAt(offside, true);
  called.extras.push_back(
      {kLateCallMs, "(hear " + std::to_string(offside) + " referee offside_r)"});
  scenario.steps.push_back(called);
  scenario.steps.push_back(StepAt(offside, true));
  scenario.steps.push_back(StepAt(offside, false, "play_on"));
  scenario.steps.push_back(StepAt(offside + 1, true));
  return scenario;
}

// What the player sent in each step, the clock's own words (done, synch_see) left out.
std::vector<std::vector<std::string>> Decisions(const std::vector<Sent> &sent,
                                                const std::vector<Received> &received) {
  std::vector<std::vector<std::string>> steps = ByStep(sent, received);
  for (std::vector<std::string> &step : steps)
    step.erase(std::remove_if(step.begin(), step.end(),
                              [](const std::string &text) {
                                return text == "(done)" || text == "(synch_see)";
                              }),
               step.end());
  return steps;
}

// One run through the traffic, each step's commands taken out.
struct ClockRun {
  e2e::Outcome outcome;
  std::vector<std::vector<std::string>> steps;
};

ClockRun Play(const Scenario &scenario, const std::vector<std::string> &options = {}) {
  ClockRun run{RunToEnd(kPlayer, scenario, kRunTimeout, options), {}};
  EXPECT_TRUE(run.outcome.finished);
  run.steps = Decisions(run.outcome.sent, run.outcome.received);
  return run;
}

std::string Describe(const std::vector<std::string> &step) {
  std::string text;
  for (const std::string &command : step) text += command + " ";
  return text;
}

// What sets the event clock's and the synchronous run's decisions apart from the tick
// clock's, or "" when all three decided alike, in the same steps and with the expected wake-ups.
std::string Disagreement(const ClockRun &tick, const ClockRun &event, const ClockRun &synchronous) {
  const std::size_t steps = kSubSteps + kCycles + kOffsideSteps;
  for (const ClockRun *run : {&tick, &event, &synchronous})
    if (run->steps.size() != steps)
      return std::to_string(run->steps.size()) + " steps instead of " + std::to_string(steps);
  for (std::size_t k = 0; k < steps; ++k) {
    const std::string step =
        "step " + std::to_string(k) + ": tick clock " + Describe(tick.steps[k]);
    if (event.steps[k] != tick.steps[k]) return step + "/ event clock " + Describe(event.steps[k]);
    if (synchronous.steps[k] != tick.steps[k])
      return step + "/ synchronous " + Describe(synchronous.steps[k]);
  }
  // The tick clock wakes at each of its ten ticks a cycle and at every datagram; the event
  // clock for a step's first datagram and for its decision, taking in what came between
  // at the decision.
  if (tick.outcome.wake_ups <= 8 * static_cast<long>(steps))
    return "the tick clock woke only " + std::to_string(tick.outcome.wake_ups) + " times";
  if (event.outcome.wake_ups >= 3 * static_cast<long>(steps))
    return "the event clock woke " + std::to_string(event.outcome.wake_ups) + " times";
  return "";
}

TEST(Clocks, TheEventClockAndASynchronousServerGetTheTickClocksDecisions) {
  // Real time on a busy machine can deliver the late call after the decision it must come
  // before, or merge the tick clock's signals; such a run is played again. A rule that makes
  // the clocks differ does so every time.
  constexpr int kAttempts = 3;
  std::vector<std::string> disagreements;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    const ClockRun tick = Play(Traffic(false));
    const ClockRun event = Play(Traffic(false), {"-event_clock", "on"});
    const ClockRun synchronous = Play(Traffic(true));
    for (const ClockRun *run : {&tick, &event, &synchronous}) {
      ASSERT_EQ(run->outcome.status, 0) << "the player did not end by itself in the silence";
      ASSERT_EQ(run->outcome.error_output, "");
    }
    // The run decides something worth comparing: it moves before the kick-off, then turns,
    // dashes and looks round as the ball comes, and kicks it.
    std::vector<std::string> words;
    for (const auto &step : tick.steps)
      for (const std::string &command : step) words.push_back(command.substr(0, command.find(' ')));
    ASSERT_THAT(words, ::testing::IsSupersetOf({"(move", "(turn", "(dash", "(kick", "(turn_neck"}));

    disagreements.push_back(Disagreement(tick, event, synchronous));
    if (disagreements.back().empty()) return;
    std::cout << "attempt " << attempt << ": " << disagreements.back() << std::endl;
  }
  ADD_FAILURE() << "the clocks decided apart in every attempt; the first: " << disagreements[0];
}

}  // namespace
