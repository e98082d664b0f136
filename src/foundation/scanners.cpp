/*
 * Reads numbers and words out of text by moving a cursor through it. The get_ number readers are
 * lenient: they skip ahead to something that looks like a number and return 0 if the text ends
 * first. The read_number forms check the spelling first and change neither cursor nor value on
 * failure. read_field builds on them, stepping over brackets and names to the next field and
 * telling a text that was cut short from a damaged one.
 */
#include "foundation/scanners.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "foundation/diagnostics.h"

namespace {

constexpr bool is_number_end(char c) {
  return c == '\0' || c == ')' || c == ' ' || c == '\n' || c == ',';
}

// The terminator stops the scan whatever the predicate says, so a cursor never runs past the end
// of the text.
template <typename Predicate>
const char *skip_while(const char *p, Predicate keep_going) {
  while (*p != '\0' && keep_going(*p)) ++p;
  return p;
}

const char *skip_to_number_end(const char *p) {
  while (!is_number_end(*p)) ++p;
  return p;
}

// Standard conversion for the exponent form; float and double have their own.
float convert(const char *start, float) { return std::strtof(start, nullptr); }
// The unnamed second parameter serves only to pick the overload by type.
double convert(const char *start, double) { return std::strtod(start, nullptr); }

// One pass over the digits; an exponent sends the number to the standard conversion.
template <typename Real>
Real scan_real(const char **cursor) {
  const char *p = skip_while(*cursor, [](char c) { return !is_digit(c) && c != '-' && c != '.'; });
  const char *const start = p;
  Real value = 0;
  Real divisor = 1;
  bool fraction = false;
  bool negative = false;
  for (; !is_number_end(*p); ++p) {
    const char c = *p;
    // The digits gathered so far are dropped and the whole number is converted again from start;
    // the cursor still moves to the number's end.
    if (c == 'e') {
      *cursor = skip_to_number_end(p);
      return convert(start, Real());
    }
    if (c == '.') {
      fraction = true;
    } else if (c == '-') {
      negative = true;
    } else if (fraction) {
      // The divisor grows tenfold per decimal: "-2.25" builds 2, then 2.2, then 2.25, and is
      // negated at the end.
      divisor *= 10;
      value += (c - '0') / divisor;
    } else {
      value = value * 10 + (c - '0');
    }
  }
  *cursor = p;
  return negative ? -value : value;
}

const char *skip_digits(const char *p) { return skip_while(p, is_digit); }

// Past a minus and at least one digit; null when there is no digit.
const char *past_whole_part(const char *p) {
  if (*p == '-') ++p;
  const char *const digits = p;
  p = skip_digits(p);
  return p == digits ? nullptr : p;
}

bool is_whole_number(const char *p) {
  p = past_whole_part(p);
  return p && is_number_end(*p);
}

// Digits before or after the point, and an exponent with digits of its own.
bool is_real_number(const char *p) {
  if (*p == '-') ++p;
  const char *const start = p;
  p = skip_digits(p);
  bool digits = p != start;
  if (*p == '.') {
    const char *const fraction = ++p;
    p = skip_digits(p);
    digits = digits || p != fraction;
  }
  // Digits on one side of the point are enough: "5." and ".5" pass, "." does not.
  if (!digits) return false;
  if (*p == 'e') {
    ++p;
    if (*p == '+') ++p;
    p = past_whole_part(p);
    if (!p) return false;
  }
  return is_number_end(*p);
}

template <typename Real>
bool read_real(const char **cursor, Real &value) {
  const char *p = skip_while(*cursor, is_space);
  if (!is_real_number(p)) return false;
  const Real read = scan_real<Real>(&p);
  // A well-formed number can still be too large for Real, such as "1e999"; it is refused before
  // value or cursor changes.
  if (!std::isfinite(read)) return false;
  value = read;
  *cursor = p;
  return true;
}

template <typename Number>
FieldRead read_field_as(const char **cursor, Number &value) {
  // The cursor keeps this advance even when the read fails, so it then rests on the refused field.
  advance_to_field(cursor);
  if (read_number(cursor, value)) return FieldRead::kNumber;
  // If the refused field runs up to the end of the text, the rest may be lacking: a final "1e" is
  // kCut, while "1x)" is kDamaged.
  return *skip_to_number_end(*cursor) == '\0' ? FieldRead::kCut : FieldRead::kDamaged;
}

}  // namespace

int get_int(const char **cursor) {
  const char *p = skip_while(*cursor, [](char c) { return !is_digit(c) && c != '-'; });
  // Wide accumulator, held within int's range, so that an overlong run of digits in a
  // datagram saturates instead of overflowing.
  long long value = 0;
  bool negative = false;
  for (; !is_number_end(*p); ++p) {
    if (*p == '-') {
      negative = true;
    } else {
      value = value * 10 + (*p - '0');
      if (value > INT_MAX) value = INT_MAX;
      if (value < -INT_MAX) value = -INT_MAX;
    }
  }
  *cursor = p;
  // The cap holds the magnitude at INT_MAX, so the negation fits an int and the lowest result is
  // -INT_MAX.
  return static_cast<int>(negative ? -value : value);
}

int get_int(const char *text) { return get_int(&text); }

float get_float(const char **cursor) { return scan_real<float>(cursor); }
float get_float(const char *text) { return get_float(&text); }

double get_double(const char **cursor) { return scan_real<double>(cursor); }
double get_double(const char *text) { return get_double(&text); }

bool read_number(const char **cursor, int &value) {
  const char *p = skip_while(*cursor, is_space);
  // Only space is skipped before this check; get_int alone would run over letters and brackets to
  // a later number.
  if (!is_whole_number(p)) return false;
  value = get_int(&p);
  *cursor = p;
  return true;
}

bool read_number(const char **cursor, float &value) { return read_real(cursor, value); }
bool read_number(const char **cursor, double &value) { return read_real(cursor, value); }

// From "(speed 3" the bracket and its name go in one step, then the space, leaving the cursor on
// 3. Closing brackets are passed too, so the search can leave the current list.
void advance_to_field(const char **cursor) {
  const char *p = *cursor;
  for (;;) {
    if (is_space(*p) || *p == ')') {
      ++p;
    } else if (*p == '(') {
      p = skip_while(p + 1, [](char c) { return is_letter(c) || c == '_'; });
    } else {
      break;
    }
  }
  *cursor = p;
}

FieldRead read_field(const char **cursor, int &value) { return read_field_as(cursor, value); }
FieldRead read_field(const char **cursor, float &value) { return read_field_as(cursor, value); }
FieldRead read_field(const char **cursor, double &value) { return read_field_as(cursor, value); }

int get_bool(const char **cursor) {
  // Kept because get_int moves the cursor, and the report should show the text from where reading
  // began.
  const char *const rest = *cursor;
  const int value = get_int(cursor);
  if (value == 0) return 0;
  if (value != 1) my_error("There's an bad number in my bool! %s", rest);
  return 1;
}

int get_bool(const char *text) { return get_bool(&text); }

void get_word(const char **cursor) {
  *cursor = skip_while(*cursor, [](char c) { return !is_letter(c); });
}

// Leaves the current word first, so from "kick (dash" it reaches "dash"; when not on a letter it
// acts like get_word.
void get_next_word(const char **cursor) {
  *cursor = skip_while(*cursor, is_letter);
  get_word(cursor);
}

// Unlike get_word, this stops behind what it finds, on the following space or the terminator.
void get_token(const char **cursor) {
  advance_past_space(cursor);
  *cursor = skip_while(*cursor, [](char c) { return !is_space(c); });
}

// Stops on c itself, or on the terminator when c does not occur.
void advance_to(char c, const char **cursor) {
  *cursor = skip_while(*cursor, [c](char here) { return here != c; });
}

void advance_past_space(const char **cursor) { *cursor = skip_while(*cursor, is_space); }
