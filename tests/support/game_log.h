#pragma once

#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/vector.h"

// Where the server's command counters of a player stand in its show record.
enum ShowCount {
  kKickCount = 0,
  kDashCount = 1,
  kTurnCount = 2,
  kCatchCount = 3,
  kMoveCount = 4,
  kTurnNeckCount = 5,
  kChangeViewCount = 6,
  kSayCount = 7,
  kTackleCount = 8,
};

// Everything the show record tells of one player: "type state x y vx vy body neck ...
// (s stamina effort recovery capacity) (c kicks dashes turns ...)". Angles in degrees, the
// neck relative to the body; the state is the server's bit set.
struct PlayerTruth {
  int type = 0;
  int state = 0;
  Vector pos;
  Vector vel;
  float body = 0;
  float neck = 0;
  float stamina = 0;
  float effort = 0;
  float recovery = 0;
  std::vector<int> counts;  // indexed by ShowCount
};

// The server's truth for one cycle of the recorded game, in the server's frame (the left
// team's frame; negate both coordinates for the right team).
struct ShowTruth {
  Vector ball;
  Vector ball_vel;
  std::map<std::pair<char, int>, Vector> players;  // (side letter, uniform number)
  std::map<std::pair<char, int>, PlayerTruth> states;
};

inline std::string GameLogPath() {
  return std::string(QUORVEX_TEST_DATA) + "/rcssserver-19/tour/tour.rcg";
}

inline std::string ServerMessageLogPath() {
  return std::string(QUORVEX_TEST_DATA) + "/rcssserver-19/tour/tour.rcl";
}

// The stamina group and the counters of the player record that spans record[from, to).
inline bool ReadPlayerGroups(const std::string &line, std::size_t from, std::size_t to,
                             PlayerTruth *player) {
  const std::size_t stamina = line.find("(s ", from);
  const std::size_t counts = line.find("(c ", from);
  if (stamina >= to || counts >= to) return false;
  std::istringstream stamina_in(line.substr(stamina + 3));
  stamina_in >> player->stamina >> player->effort >> player->recovery;
  std::istringstream counts_in(line.substr(counts + 3, line.find(')', counts) - counts - 3));
  for (int count = 0; counts_in >> count;) player->counts.push_back(count);
  return static_cast<bool>(stamina_in);
}

// One show line: "(show N ((b) x y vx vy) ((l 1) type state x y vx vy body neck ...) ...)".
inline bool ReadShowLine(const std::string &line, int *cycle, ShowTruth *truth) {
  if (line.rfind("(show ", 0) != 0) return false;
  std::istringstream in(line.substr(6));
  if (!(in >> *cycle)) return false;
  const std::size_t ball = line.find("((b) ");
  if (ball == std::string::npos) return false;
  std::istringstream ball_in(line.substr(ball + 5));
  ball_in >> truth->ball.x >> truth->ball.y >> truth->ball_vel.x >> truth->ball_vel.y;
  for (std::size_t at = line.find("(("); at != std::string::npos; at = line.find("((", at + 2)) {
    const char side = line[at + 2];
    if ((side != 'l' && side != 'r') || line[at + 3] != ' ') continue;
    std::istringstream player_in(line.substr(at + 4));
    int unum = 0;
    std::string close, type, state;
    Vector pos;
    player_in >> unum >> close >> type >> state >> pos.x >> pos.y;
    if (!player_in) continue;
    truth->players[{side, unum}] = pos;

    PlayerTruth player;
    player.type = std::stoi(type);
    player.state = std::stoi(state, nullptr, 16);
    player.pos = pos;
    player_in >> player.vel.x >> player.vel.y >> player.body >> player.neck;
    const std::size_t next = line.find("((", at + 2);
    if (player_in && ReadPlayerGroups(line, at, next, &player))
      truth->states[{side, unum}] = player;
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

// One show line of the game log with the score in force when it was written.
struct ScoredShow {
  int cycle = 0;
  ShowTruth truth;
  int left_score = 0;
  int right_score = 0;
};

// Every show line in the order written, the repeated cycles of a stopped clock included;
// the score is that of the last "(team N left_name right_name l r)" line before it.
inline std::vector<ScoredShow> ReadScoredShows() {
  std::vector<ScoredShow> shows;
  int left = 0;
  int right = 0;
  std::ifstream log(GameLogPath());
  for (std::string line; std::getline(log, line);) {
    if (line.rfind("(team ", 0) == 0) {
      std::istringstream in(line.substr(6));
      int cycle = 0;
      std::string left_name, right_name;
      in >> cycle >> left_name >> right_name >> left >> right;
      continue;
    }
    ScoredShow show;
    show.left_score = left;
    show.right_score = right;
    if (ReadShowLine(line, &show.cycle, &show.truth)) shows.push_back(show);
  }
  return shows;
}

// The play modes of the game log, "(playmode N name)": the cycle each one began at.
inline std::map<int, std::string> ReadPlayModes() {
  std::map<int, std::string> modes;
  std::ifstream log(GameLogPath());
  for (std::string line; std::getline(log, line);) {
    if (line.rfind("(playmode ", 0) != 0) continue;
    std::istringstream in(line.substr(10));
    int cycle = 0;
    std::string name;
    if (in >> cycle >> name) modes[cycle] = name.substr(0, name.find(')'));
  }
  return modes;
}

// The play mode in force at a cycle.
inline std::string PlayModeAt(const std::map<int, std::string> &modes, int cycle) {
  const auto after = modes.upper_bound(cycle);
  return after == modes.begin() ? std::string() : std::prev(after)->second;
}

// One command as the server received it: "cycle,sub<TAB>Recv Name: (text)".
struct ReceivedCommand {
  int cycle = 0;
  int sub = 0;          // steps of a stopped clock; 0 while it runs
  std::string client;   // e.g. "Quorvex_2"
  std::string command;  // the text without its parentheses, e.g. "dash 85.21"
};

// Every client command of the server's message log, in order; referee calls are left out.
inline std::vector<ReceivedCommand> ReadReceivedCommands() {
  std::vector<ReceivedCommand> commands;
  std::ifstream log(ServerMessageLogPath());
  for (std::string line; std::getline(log, line);) {
    const std::size_t comma = line.find(',');
    const std::size_t tab = line.find("\tRecv ");
    const std::size_t colon = line.find(": (", tab);
    if (comma == std::string::npos || tab == std::string::npos || colon == std::string::npos)
      continue;
    ReceivedCommand command;
    command.cycle = std::stoi(line.substr(0, comma));
    command.sub = std::stoi(line.substr(comma + 1, tab - comma - 1));
    command.client = line.substr(tab + 6, colon - tab - 6);
    const std::size_t close = line.rfind(')');
    command.command = line.substr(colon + 3, close - colon - 3);
    commands.push_back(command);
  }
  return commands;
}
