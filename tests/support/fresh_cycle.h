#pragma once

// The interception answers (action/prediction.cpp) are kept per cycle for the whole
// process, shared by every behaviour: a question asked on a cycle that an earlier test
// used gets that test's answer. A test that asks them takes its cycles from here.

// The first of count consecutive cycles that no earlier call has handed out. They lie
// far above the cycles tests pick by hand.
inline int FreshCycles(int count) {
  static int next = 1000000;
  const int first = next;
  next += count;
  return first;
}

inline int FreshCycle() { return FreshCycles(1); }
