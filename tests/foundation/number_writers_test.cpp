/*
 * Checks writers that fill a buffer from its last character backwards and return how many
 * characters they wrote. The shared helper turns that pointer and count back into a string, so the
 * cases list only numbers and texts.
 */
#include "foundation/number_writers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Runs a writer whose last character lands at a fixed spot and returns what it wrote,
// checking that it wrote nothing after that spot and returned its length.
template <typename Write>
std::string written(Write write) {
  // Leaves room for 31 characters up to the end spot and 9 behind it, where a stray write would
  // replace a filler.
  char buffer[40];
  std::fill(std::begin(buffer), std::end(buffer), '#');
  char *const last = buffer + 30;
  const int count = write(last);
  EXPECT_EQ(last[1], '#') << "wrote past its last character";
  EXPECT_GT(count, 0);
  // A count too large pulls filler into the text; one too small cuts its front.
  std::string text(last - count + 1, last + 1);
  EXPECT_EQ(text.find('#'), std::string::npos) << "count does not match the characters written";
  return text;
}

TEST(PutInt, WritesBackwardsEndingAtStr) {
  // INT_MIN matters because its magnitude, 2147483648, does not fit in an int, so a plain negation
  // would overflow.
  const struct {
    int num;
    const char *text;
  } cases[] = {{0, "0"},
               {-45, "-45"},
               {7, "7"},
               {1000, "1000"},
               {INT_MAX, "2147483647"},
               {INT_MIN, "-2147483648"}};
  for (const auto &c : cases)
    EXPECT_EQ(written([&](char *str) { return put_int(str, c.num); }), c.text);
}

TEST(PutFloat, RoundsToPrecisionWithLeadingZero) {
  // -0.004 rounds to zero and must lose its minus sign.
  const struct {
    float num;
    int precision;
    const char *text;
  } cases[] = {
      {1.5f, 1, "1.5"},     {0.05f, 1, "0.1"},     {-0.3f, 1, "-0.3"}, {0.04f, 2, "0.04"},
      {7.0f, 0, "7"},       {-52.49f, 1, "-52.5"}, {0.0f, 1, "0.0"},   {12.345f, 2, "12.35"},
      {-0.004f, 2, "0.00"}, {34.0f, 2, "34.00"},   {2.6f, 0, "3"},     {-2.5f, 0, "-3"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(written([&](char *str) { return put_float(str, c.num, c.precision); }), c.text)
        << c.num << " with precision " << c.precision;
  }
}

}  // namespace
