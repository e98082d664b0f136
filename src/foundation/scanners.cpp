#include "foundation/scanners.h"

#include <climits>
#include <cstdlib>

#include "foundation/diagnostics.h"

namespace {

constexpr bool is_number_end(char c) {
  return c == '\0' || c == ')' || c == ' ' || c == '\n' || c == ',';
}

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
    if (c == 'e') {
      *cursor = skip_to_number_end(p);
      return convert(start, Real());
    }
    if (c == '.') {
      fraction = true;
    } else if (c == '-') {
      negative = true;
    } else if (fraction) {
      divisor *= 10;
      value += (c - '0') / divisor;
    } else {
      value = value * 10 + (c - '0');
    }
  }
  *cursor = p;
  return negative ? -value : value;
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
  return static_cast<int>(negative ? -value : value);
}

int get_int(const char *text) { return get_int(&text); }

float get_float(const char **cursor) { return scan_real<float>(cursor); }
float get_float(const char *text) { return get_float(&text); }

double get_double(const char **cursor) { return scan_real<double>(cursor); }
double get_double(const char *text) { return get_double(&text); }

int get_bool(const char **cursor) {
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

void get_next_word(const char **cursor) {
  *cursor = skip_while(*cursor, is_letter);
  get_word(cursor);
}

void get_token(const char **cursor) {
  advance_past_space(cursor);
  *cursor = skip_while(*cursor, [](char c) { return !is_space(c); });
}

void advance_to(char c, const char **cursor) {
  *cursor = skip_while(*cursor, [c](char here) { return here != c; });
}

void advance_past_space(const char **cursor) { *cursor = skip_while(*cursor, is_space); }
