/*
 * Checks the scanners that pull numbers and words out of message text through a cursor. get_int
 * and its siblings skip ahead to a number and give 0 if there is none, read_number accepts one
 * only at the cursor, and read_field skips group names and tells a cut text from a damaged one.
 * After tables of hand-written texts, recorded traffic is replayed: first against strtod as the
 * reference, then with one message of each kind cut at each length to see that no cursor passes
 * the end.
 */
#include "foundation/scanners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/error_capture.h"
#include "support/exact_text.h"
#include "support/recorded_log.h"

namespace {

// Holds the result as double, which takes an int or a float without loss, so one helper serves the
// three number types.
struct Scanned {
  double value;
  std::string rest;  // the text from where the cursor stopped
};

template <typename Scan>
Scanned scan(const std::string &text, Scan scanner) {
  const ExactText exact(text);
  const char *cursor = exact.begin();
  const double value = scanner(&cursor);
  // The rest is copied into a string here, while the text the cursor points into is still alive.
  return {value, cursor};
}

TEST(GetInt, ReadsIntegersAndStopsOnTheTerminator) {
  const struct {
    const char *text;
    int value;
    const char *rest;
  } cases[] = {
      {"view_width 12)", 12, ")"},
      {"abc 7,", 7, ","},
      {"-45 next", -45, " next"},
      {"(init l 2 before", 2, " before"},
      {"6000\n", 6000, "\n"},
      {"17", 17, ""},
      {"", 0, ""},
      {"no number", 0, ""},
      {"0)", 0, ")"},
  };
  for (const auto &c : cases) {
    // The lambda selects the overload that moves the cursor; a form taking the pointer by value
    // exists under the same name.
    const Scanned got = scan(c.text, [](const char **p) { return get_int(p); });
    EXPECT_EQ(got.value, c.value) << c.text;
    EXPECT_EQ(got.rest, c.rest) << c.text;
  }
}

TEST(GetInt, OverlongDigitRunsSaturate) {
  EXPECT_EQ(get_int("99999999999999999999999)"), INT_MAX);
  // The limits are symmetric: the digits are capped at INT_MAX and the sign goes on top, so the
  // result is -INT_MAX and not INT_MIN.
  EXPECT_EQ(get_int("-99999999999999999999999)"), -INT_MAX);
  EXPECT_EQ(get_int("2147483647)"), INT_MAX);
  EXPECT_EQ(get_int("-2147483647)"), -INT_MAX);
}

TEST(GetFloat, ReadsRealsAndStopsOnTheTerminator) {
  const struct {
    const char *text;
    float value;
    const char *rest;
  } cases[] = {
      {"-12.5)", -12.5f, ")"},
      {"1e-05)", 1e-05f, ")"},
      {"3.)", 3.0f, ")"},
      {".5 x", 0.5f, " x"},
      {"(stamina 3999.5 1)", 3999.5f, " 1)"},
      {"-1.31101e-06)", -1.31101e-06f, ")"},
      {"2.5e+02,", 250.0f, ","},
      {"x", 0.0f, ""},
      {"0.05", 0.05f, ""},
  };
  for (const auto &c : cases) {
    const Scanned got = scan(c.text, [](const char **p) { return double(get_float(p)); });
    EXPECT_FLOAT_EQ(float(got.value), c.value) << c.text;
    EXPECT_EQ(got.rest, c.rest) << c.text;
  }
}

TEST(GetDouble, ReadsExponentsThroughTheStandardConversion) {
  // A fullstate carries tiny velocities in exponent form; taking "e" for a digit would
  // turn 9.45e-05 into about -9.45.
  const struct {
    const char *text;
    double value;
    const char *rest;
  } cases[] = {
      {"9.45439e-05 ", 9.45439e-05, " "},
      {"-8.66635e-05)", -8.66635e-05, ")"},
      {"-72.9994 ", -72.9994, " "},
      {"7975.83 0.8", 7975.83, " 0.8"},
  };
  for (const auto &c : cases) {
    const Scanned got = scan(c.text, [](const char **p) { return get_double(p); });
    // The tolerance is relative and far below the precision of a float, about 6e-8, so a detour
    // through float would fail here.
    EXPECT_NEAR(got.value, c.value, std::abs(c.value) * 1e-12) << c.text;
    EXPECT_EQ(got.rest, c.rest) << c.text;
  }
}

// The strict forms take a number only where one stands, whole and finite; anything else
// leaves the value and the cursor alone.
TEST(ReadNumber, TakesOnlyAFiniteNumberStandingAfterBlanks) {
  // 400 nines exceed the largest double, about 1.8e308, so the real form refuses them, while the
  // whole form accepts the run and saturates.
  const std::string overlong(400, '9');
  // A dot or an exponent rules out the whole form, even in "5." and "2.5e+02" whose values are
  // whole. Unfinished or run-on tokens such as "1e" and "1x)" are refused entirely instead of
  // being read as 1.
  const struct {
    const char *text;
    bool is_real;
    double real;
    bool is_whole;
    int whole;
    const char *rest;  // after a number read
  } cases[] = {
      {" -12.5)", true, -12.5, false, 0, ")"},
      {"7 8", true, 7, true, 7, " 8"},
      {"\t-3,", true, -3, true, -3, ","},
      {"5.", true, 5, false, 0, ""},
      {"-.5 ", true, -0.5, false, 0, " "},
      {"2.5e+02)", true, 250, false, 0, ")"},
      {"9.45e-05 ", true, 9.45e-05, false, 0, " "},
      {"99999999999", true, 99999999999.0, true, INT_MAX, ""},
      {"nan)", false, 0, false, 0, nullptr},
      {"-nan)", false, 0, false, 0, nullptr},
      {"inf ", false, 0, false, 0, nullptr},
      {"-inf ", false, 0, false, 0, nullptr},
      {"1e999)", false, 0, false, 0, nullptr},
      {overlong.c_str(), false, 0, true, INT_MAX, ""},
      {"1e", false, 0, false, 0, nullptr},
      {"-", false, 0, false, 0, nullptr},
      {".", false, 0, false, 0, nullptr},
      {"1x)", false, 0, false, 0, nullptr},
      {"1.2.3 ", false, 0, false, 0, nullptr},
      {"(stamina 5)", false, 0, false, 0, nullptr},
      {"", false, 0, false, 0, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const ExactText exact(c.text);
    const char *cursor = exact.begin();
    // 42 is not among the expected values, so it shows whether a refused read wrote to its output.
    double real = 42;
    EXPECT_EQ(read_number(&cursor, real), c.is_real);
    EXPECT_EQ(real, c.is_real ? c.real : 42);
    if (c.is_real) {
      EXPECT_STREQ(cursor, c.rest);
    } else {
      EXPECT_EQ(cursor, exact.begin());
    }
    cursor = exact.begin();
    int whole = 42;
    EXPECT_EQ(read_number(&cursor, whole), c.is_whole);
    EXPECT_EQ(whole, c.is_whole ? c.whole : 42);
    // For a whole number that is read only the value is compared; where the cursor stops is
    // checked for the real form above.
    if (!c.is_whole) {
      EXPECT_EQ(cursor, exact.begin());
    }
  }
  // Beyond float's range, within double's.
  const char *text = "1e39";
  float single = 42;
  EXPECT_FALSE(read_number(&text, single));
  EXPECT_EQ(single, 42);
  double twice = 0;
  // Reads through the same pointer, which works only because the refused float read left it in
  // place.
  EXPECT_TRUE(read_number(&text, twice));
  EXPECT_EQ(twice, 1e39);
}

// The fields of a message of named groups: past the group names to each number; a text
// that ends first is cut, a field that is no finite number is damaged.
TEST(ReadField, TellsNumbersFromCutsAndDamage) {
  // Cut and damaged differ by what follows the bad token: "1e" at the end of the text may be a
  // number whose rest is lost, but "1e999" followed by a blank is complete and out of range. In
  // both cases the cursor stays at the token, or at the end of the text if there is none.
  const struct {
    const char *text;
    FieldRead read;
    float value;
    const char *rest;  // where the cursor stands after
  } cases[] = {
      {") (stamina 7612.5 0.95)", FieldRead::kNumber, 7612.5f, " 0.95)"},
      {" 0.95) (speed 0.42", FieldRead::kNumber, 0.95f, ") (speed 0.42"},
      {")) (arm (movable 0)", FieldRead::kNumber, 0, ")"},
      {") (speed inf 0)", FieldRead::kDamaged, 0, "inf 0)"},
      {") (speed -nan 0)", FieldRead::kDamaged, 0, "-nan 0)"},
      {") (speed 1e999 0)", FieldRead::kDamaged, 0, "1e999 0)"},
      {") (focus (target none)", FieldRead::kDamaged, 0, "none)"},
      {") (speed", FieldRead::kCut, 0, ""},
      {") (speed 1e", FieldRead::kCut, 0, "1e"},
      {") (speed -", FieldRead::kCut, 0, "-"},
      {"", FieldRead::kCut, 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const ExactText exact(c.text);
    const char *cursor = exact.begin();
    float value = 0;
    EXPECT_EQ(read_field(&cursor, value), c.read);
    EXPECT_EQ(value, c.value);
    EXPECT_STREQ(cursor, c.rest);
  }
}

TEST(GetBool, ZeroOneAndReportedOthers) {
  ErrorCapture capture;
  EXPECT_EQ(get_bool("0)"), 0);
  EXPECT_EQ(get_bool("1)"), 1);
  EXPECT_TRUE(capture.reports().empty());
  // The 2 still counts as true, and the report quotes the text from there on.
  EXPECT_EQ(get_bool("2)"), 1);
  EXPECT_EQ(capture.reports(), std::vector<std::string>{"There's an bad number in my bool! 2)"});
}

TEST(ByValueForms, LeaveTheCallersPointerAlone) {
  const char *const text = "(sense_body 12 (stamina 3999.5 1))";
  const char *cursor = text;
  EXPECT_EQ(get_int(cursor), 12);
  EXPECT_FLOAT_EQ(get_float(cursor), 12.0f);
  EXPECT_EQ(get_double(cursor), 12.0);
  // Compares the addresses, not the characters.
  EXPECT_EQ(cursor, text);
}

TEST(WordScanners, MoveTheCursorAsDescribed) {
  using Move = void (*)(const char **);
  // get_word stays put when it already stands on a letter, so repeating it makes no progress;
  // get_next_word leaves the current word first. An underscore ends a word, which is why
  // "view_mode" goes on at "mode". A scanner that does not find what it looks for stops at the
  // terminating null.
  const struct {
    const char *name;
    Move move;
    const char *text;
    const char *rest;
  } cases[] = {
      {"get_word", get_word, " 12 (view_mode high", "view_mode high"},
      {"get_word on a letter", get_word, "high normal", "high normal"},
      {"get_word without letters", get_word, "12 (3)", ""},
      {"get_next_word", get_next_word, "view_mode high", "mode high"},
      {"get_next_word", get_next_word, "high normal)", "normal)"},
      {"get_next_word at the end", get_next_word, "last", ""},
      {"get_token", get_token, "  (see 12 ((b) 1)", " 12 ((b) 1)"},
      {"get_token on blanks only", get_token, " \t\n", ""},
      {"advance_past_space", advance_past_space, " \t\r\n\v\fx", "x"},
      {"advance_to", [](const char **p) { advance_to(')', p); }, "(b) 1", ") 1"},
      {"advance_to missing", [](const char **p) { advance_to('"', p); }, "(b) 1", ""},
  };
  for (const auto &c : cases) {
    const ExactText exact(c.text);
    const char *cursor = exact.begin();
    c.move(&cursor);
    EXPECT_STREQ(cursor, c.rest) << c.name << " on \"" << c.text << "\"";
  }
}

// The datagrams of the recorded games, sent and received.
std::vector<std::string> recorded_traffic() {
  std::vector<std::string> messages;
  std::vector<std::string> names = RecordedClients();
  names.push_back("trainer");
  for (const std::string &name : names) {
    const std::vector<LogLine> lines = ReadRecordedLog(name);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void.
    EXPECT_FALSE(lines.empty()) << name;
    for (const LogLine &line : lines) messages.push_back(line.text);
  }
  return messages;
}

// The characters a number may end on in the replay below; a token that runs into something else is
// left out there.
bool is_terminator(char c) { return c == '\0' || c == ')' || c == ' ' || c == '\n' || c == ','; }

TEST(Scanners, ReadEveryNumberOfRecordedServerTraffic) {
  const std::vector<std::string> traffic = recorded_traffic();
  ASSERT_GT(traffic.size(), 10000u);
  int integers = 0, negatives = 0, reals = 0, exponents = 0;
  for (const std::string &message : traffic) {
    const ExactText exact(message);
    // Starts one character in, because the test for a number start looks at the character before.
    for (const char *p = exact.begin() + 1; p < exact.end(); ++p) {
      const bool starts_number =
          (p[-1] == ' ' || p[-1] == '(') && (is_digit(*p) || *p == '-' || *p == '.');
      if (!starts_number) continue;
      char *number_end = nullptr;
      const double expected = std::strtod(p, &number_end);
      // Passes over a lone sign or dot, where strtod converts nothing, and tokens such as "1x"
      // whose number runs on into other characters.
      if (number_end == p || !is_terminator(*number_end)) continue;
      const std::string token(p, static_cast<const char *>(number_end));

      const char *cursor = p;
      // The tolerance is absolute below 1 and relative above it: for 3999.5 it is about 0.04.
      EXPECT_NEAR(get_float(&cursor), expected, 1e-5 * std::max(1.0, std::abs(expected))) << token;
      EXPECT_EQ(cursor, number_end) << token;
      cursor = p;
      EXPECT_NEAR(get_double(&cursor), expected, 1e-12 * std::max(1.0, std::abs(expected)))
          << token;
      EXPECT_EQ(cursor, number_end) << token;
      // The strict form takes every number the server writes.
      cursor = p;
      double strict = 0;
      EXPECT_TRUE(read_number(&cursor, strict)) << token;
      EXPECT_EQ(strict, get_double(p)) << token;
      EXPECT_EQ(cursor, number_end) << token;

      const bool exponent = token.find('e') != std::string::npos;
      const bool real = exponent || token.find('.') != std::string::npos;
      // Longer integers would saturate in get_int, and casting them to int would be undefined.
      if (!real && std::abs(expected) <= INT_MAX) {
        cursor = p;
        EXPECT_EQ(get_int(&cursor), static_cast<int>(expected)) << token;
        EXPECT_EQ(cursor, number_end) << token;
        cursor = p;
        int whole = 0;
        EXPECT_TRUE(read_number(&cursor, whole)) << token;
        EXPECT_EQ(whole, static_cast<int>(expected)) << token;
        ++integers;
      }
      negatives += expected < 0;
      reals += real && !exponent;
      exponents += exponent;
    }
  }
  // The recording holds every form the scanners must handle.
  EXPECT_GT(integers, 0);
  EXPECT_GT(negatives, 0);
  EXPECT_GT(reals, 0);
  EXPECT_GT(exponents, 0);
}

// One message of each kind in the recording.
std::vector<std::string> one_of_each_kind(const std::vector<std::string> &traffic) {
  std::vector<std::string> samples;
  std::vector<std::string> kinds;
  for (const std::string &message : traffic) {
    // A message without a blank is its own kind, since find then gives npos and substr takes the
    // whole text.
    const std::string kind = message.substr(0, message.find(' '));
    if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) continue;
    kinds.push_back(kind);
    samples.push_back(message);
  }
  return samples;
}

TEST(Scanners, NeverReadPastTheEndOfTruncatedText) {
  using Scan = void (*)(const char **);
  const Scan scanners[] = {
      [](const char **p) { get_int(p); },
      [](const char **p) { get_float(p); },
      [](const char **p) { get_double(p); },
      [](const char **p) { get_bool(p); },
      get_word,
      get_next_word,
      get_token,
      advance_past_space,
      [](const char **p) { advance_to('(', p); },
  };
  ErrorCapture quiet;  // get_bool reports the odd numbers it meets
  const std::vector<std::string> samples = one_of_each_kind(recorded_traffic());
  ASSERT_GT(samples.size(), 10u);
  for (const std::string &message : samples) {
    // The full length is included, so the uncut message is scanned too, and the cuts fall inside
    // names as well as numbers.
    for (std::size_t length = 0; length <= message.size(); ++length) {
      const ExactText truncated(message.substr(0, length));
      for (const Scan scanner : scanners) {
        const char *cursor = truncated.begin();
        // Restarts the scanner from wherever it stopped until the text is used up, so it can meet
        // the cut end from many positions.
        while (*cursor != '\0') {
          scanner(&cursor);
          ASSERT_LE(cursor, truncated.end());
          // The extra step keeps the loop going for scanners that may not move, such as get_word
          // on a letter. The check before it keeps the step from jumping over the terminating
          // null.
          if (*cursor != '\0') ++cursor;
        }
      }
    }
  }
}

}  // namespace
