#pragma once

// Truth values of the agent's interfaces: an enumeration rather than bool, so that
// flags read from the server's text (0/1) and interface results share one type.
enum Bool { FALSE = 0, TRUE = 1 };

// A uniform number, 1 to 11; 0 stands for "none".
using Unum = int;
constexpr Unum kFirstUnum = 1;
constexpr Unum kLastUnum = 11;
constexpr int kTeamSize = kLastUnum;  // players a side
