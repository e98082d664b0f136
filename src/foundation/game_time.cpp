/*
 * Steps a Time backwards: (10, 3) minus 5 uses up the 3 stopped steps, then 2 cycles, giving (8,
 * 0).
 */
#include "foundation/game_time.h"

#include "foundation/diagnostics.h"

Time Time::operator-(int n) const {
  if (s < 0) {
    my_error("Stopped time is negative");
    return Time(t - n + s, 0);
  }
  if (s == 0) return Time(t - n, 0);
  if (n <= s) return Time(t, s - n);
  return Time(t - (n - s), 0);
}
