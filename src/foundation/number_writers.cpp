/*
 * Formats numbers from the last digit to the first, so no digit count is needed beforehand. The
 * caller must leave enough room before str.
 */
#include "foundation/number_writers.h"

#include "foundation/numeric.h"

namespace {

// Magnitude as unsigned, so that INT_MIN has one too.
unsigned magnitude(int num) {
  return num < 0 ? 0u - static_cast<unsigned>(num) : static_cast<unsigned>(num);
}

}  // namespace

int put_int(char *str, int num) {
  char *p = str;
  unsigned rest = magnitude(num);
  // The body runs once even for 0, which is therefore written as "0".
  do {
    *p-- = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  if (num < 0) *p-- = '-';
  return static_cast<int>(str - p);
}

int put_float(char *str, float fnum, int precision) {
  for (int i = 0; i < precision; ++i) fnum *= 10;
  const int scaled = closest_int(fnum);
  if (precision <= 0) return put_int(str, scaled);

  // With precision 2, 0.05 is scaled to 5: the loop writes 5, pads with 0, then adds the point and
  // a leading 0, returning 4.
  char *p = str;
  unsigned rest = magnitude(scaled);
  int digits = 0;
  do {
    *p-- = static_cast<char>('0' + rest % 10);
    rest /= 10;
    if (++digits == precision) {
      *p-- = '.';
      if (rest == 0) *p-- = '0';
    }
  } while (rest > 0 || digits < precision);
  if (scaled < 0) *p-- = '-';
  return static_cast<int>(str - p);
}
