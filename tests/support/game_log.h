#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "foundation/vector.h"

// The server's truth for one cycle of the recorded game, in the server's frame (the left
// team's frame; negate both coordinates for the right team).
struct ShowTruth {
  Vector ball;
  std::map<std::pair<char, int>, Vector> players;  // (side letter, uniform number)
};

inline std::string GameLogPath() {
  return std::string(QUORVEX_TEST_DATA) + "/rcssserver-19/tour/tour.rcg";
}

// One show line: "(show N ((b) x y vx vy) ((l 1) type state x y vx vy body neck ...) ...)".
inline bool ReadShowLine(const std::string &line, int *cycle, ShowTruth *truth) {
  if (line.rfind("(show ", 0) != 0) return false;
  std::istringstream in(line.substr(6));
  if (!(in >> *cycle)) return false;
  const std::size_t ball = line.find("((b) ");
  if (ball == std::string::npos) return false;
  std::istringstream ball_in(line.substr(ball + 5));
  ball_in >> truth->ball.x >> truth->ball.y;
  for (std::size_t at = line.find("(("); at != std::string::npos; at = line.find("((", at + 2)) {
    const char side = line[at + 2];
    if ((side != 'l' && side != 'r') || line[at + 3] != ' ') continue;
    std::istringstream player_in(line.substr(at + 4));
    int unum = 0;
    std::string close, type, state;
    Vector pos;
    player_in >> unum >> close >> type >> state >> pos.x >> pos.y;
    if (player_in) truth->players[{side, unum}] = pos;
  }
  return true;
}

// The truth of every cycle that occurs once in the game log: the cycles where the clock
// ran, so that a cycle number names one state of the game.
inline std::map<int, ShowTruth> ReadRunningCycles() {
  std::map<int, ShowTruth> shows;
  std::map<int, int> occurrences;
  std::ifstream log(GameLogPath());
  for (std::string line; std::getline(log, line);) {
    int cycle = 0;
    ShowTruth truth;
    if (!ReadShowLine(line, &cycle, &truth)) continue;
    if (++occurrences[cycle] == 1) shows[cycle] = truth;
  }
  for (const auto &[cycle, count] : occurrences)
    if (count > 1) shows.erase(cycle);
  return shows;
}
