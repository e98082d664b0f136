#pragma once

// Game time: the server's cycle plus the steps taken while the server's clock stood
// still at that cycle (before kick-off and other stoppages). (0, 0) means "never".
class Time {
 public:
  int t = 0;  // server cycle
  int s = 0;  // steps since the clock stopped at t; 0 while it runs

  constexpr Time() = default;
  constexpr Time(int cycle, int stopped) : t(cycle), s(stopped) {}

  Time &operator=(int cycle) { return *this = Time(cycle, 0); }

  constexpr bool operator==(const Time &o) const { return t == o.t && s == o.s; }
  constexpr bool operator!=(const Time &o) const { return !(*this == o); }
  // Against a plain cycle number only the cycle counts.
  constexpr bool operator!=(int cycle) const { return t != cycle; }
  constexpr bool operator!() const { return t == 0 && s == 0; }

  constexpr bool operator<(const Time &o) const { return t < o.t || (t == o.t && s < o.s); }
  constexpr bool operator>(const Time &o) const { return o < *this; }
  constexpr bool operator<=(const Time &o) const { return !(o < *this); }
  constexpr bool operator>=(const Time &o) const { return !(*this < o); }

  // Going forward always lands on a running clock.
  constexpr Time operator+(int n) const { return Time(t + n, 0); }
  Time &operator+=(int n) { return *this = *this + n; }
  Time &operator++() { return *this += 1; }

  // Going back walks through the stopped stretch first.
  Time operator-(int n) const;
  // Steps between two times.
  constexpr int operator-(const Time &o) const { return (t - o.t) + (s - o.s); }
};
