/*
 * Pins the arithmetic and ordering of Time, a pair of a running cycle and a count of stopped
 * steps. Going back uses up the stopped steps before it lowers the cycle, while going forward
 * drops them, so the two directions do not undo each other. The pair of zeros doubles as the unset
 * value.
 */
#include "foundation/game_time.h"

#include <gtest/gtest.h>

#include "support/error_capture.h"

namespace {

TEST(Time, SteppingBackWalksThroughTheStoppedStretchFirst) {
  const struct {
    Time from;
    int steps;
    Time expected;
  } cases[] = {
      {{10, 3}, 2, {10, 1}}, {{10, 3}, 3, {10, 0}}, {{10, 3}, 5, {8, 0}},
      {{10, 0}, 5, {5, 0}},  {{10, 3}, 0, {10, 3}},
  };
  for (const auto &c : cases) {
    // For (10, 3) - 5, three steps use up the stopped part and the other two lower the cycle to 8.
    const Time got = c.from - c.steps;
    EXPECT_EQ(got, c.expected) << "(" << c.from.t << "," << c.from.s << ") - " << c.steps
                               << " gave (" << got.t << "," << got.s << ")";
  }
}

TEST(Time, NegativeStoppedStepsAreReported) {
  ErrorCapture capture;
  const Time got = Time(10, -2) - 3;
  // The negative count still enters the sum, 10 - 2 - 3 = 5.
  EXPECT_EQ(got, Time(5, 0));
  EXPECT_EQ(capture.reports(), std::vector<std::string>{"Stopped time is negative"});
}

TEST(Time, ForwardAlwaysLandsOnARunningClock) {
  EXPECT_EQ(Time(10, 3) + 1, Time(11, 0));
  Time t(10, 3);
  ++t;
  EXPECT_EQ(t, Time(11, 0));
  t += 4;
  EXPECT_EQ(t, Time(15, 0));
  t = 42;
  EXPECT_EQ(t, Time(42, 0));
}

TEST(Time, DifferenceCountsSteps) {
  EXPECT_EQ(Time(10, 3) - Time(10, 0), 3);
  // Two cycles on but three stopped steps fewer: 2 - 3 = -1, so the sign does not tell which time
  // is later.
  EXPECT_EQ(Time(12, 0) - Time(10, 3), -1);
  EXPECT_EQ(Time(12, 1) - Time(12, 1), 0);
}

TEST(Time, ComparisonsAreLexicographic) {
  EXPECT_FALSE(Time(10, 3) != 10);  // only the cycle is compared with a number
  EXPECT_TRUE(Time(11, 0) != 10);
  EXPECT_FALSE(Time(10, 3) == Time(10, 0));
  EXPECT_TRUE(Time(10, 3) != Time(10, 0));
  EXPECT_TRUE(Time(10, 0) < Time(10, 3));
  EXPECT_TRUE(Time(9, 7) < Time(10, 0));
  EXPECT_TRUE(Time(10, 3) <= Time(10, 3));
  EXPECT_TRUE(Time(10, 3) >= Time(10, 3));
  EXPECT_TRUE(Time(10, 4) > Time(10, 3));
  EXPECT_FALSE(Time(10, 3) > Time(10, 3));
}

TEST(Time, NeverSetIsZeroZero) {
  EXPECT_TRUE(!Time());
  EXPECT_TRUE(!Time(0, 0));
  EXPECT_FALSE(!Time(0, 1));
  EXPECT_FALSE(!Time(1, 0));
}

}  // namespace
