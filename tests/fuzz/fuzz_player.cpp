/*
 * Builds a player from an init reply and checks what it sends after each datagram. The constructor
 * sets up the models, behaviours, stamina and field before it opens the socket, and sets joined_
 * only at the end. Receive parses a datagram, runs a cycle of ticks and drains the sink, handing
 * each command to check_command, which splits it into words for check_word. A command that breaks
 * a rule ends the process through Fault.
 */
#include "fuzz_player.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "config/client_params.h"
#include "fuzz_input.h"
#include "support/exact_text.h"
#include "support/udp_endpoint.h"

namespace {

// Where every player of the process sends: nothing is ever sent to the player.
const UdpEndpoint &command_sink() {
  // Made on the first call and kept, so successive players send to the same port.
  static const UdpEndpoint sink;
  if (!sink.ok()) Fault("no socket on 127.0.0.1", "");
  return sink;
}

bool is_separator(char c) { return c == ' ' || c == '(' || c == ')'; }

bool names_a_non_number(std::string_view word) {
  std::string lower(word);
  // tolower is undefined for negative values, which a plain char may hold.
  for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

// A number in a command must be finite and written whole; the server reads nothing else.
void check_word(std::string_view word, std::string_view command) {
  if (names_a_non_number(word)) Fault("a command carries a non-number", command);
  // The word must not be empty; check_command passes only non-empty ones.
  const char first = word.front();
  if (!std::isdigit(static_cast<unsigned char>(first)) && first != '-' && first != '+' &&
      first != '.')
    return;
  const std::string number(word);
  char *end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  // strtod stops at the first character it cannot use: "1.2.3" ends after "1.2", short of the
  // word's end.
  if (end != number.c_str() + number.size()) Fault("a command carries a malformed number", command);
  // Digits alone can still overflow: "1e999" reads as infinity.
  if (!std::isfinite(value)) Fault("a command carries a number out of range", command);
}

void check_command(const std::string &command) {
  // The shortest command accepted is like "(x)"; testing the size first keeps front() and back()
  // off an empty string.
  if (command.size() < 3 || command.front() != '(' || command.back() != ')')
    Fault("a command is not one expression", command);
  std::size_t begin = 0;
  while (begin < command.size()) {
    if (is_separator(command[begin])) {
      ++begin;
      continue;
    }
    std::size_t end = begin;
    while (end < command.size() && !is_separator(command[end])) ++end;
    check_word(std::string_view(command).substr(begin, end - begin), command);
    begin = end;
  }
}

}  // namespace

FuzzPlayer::FuzzPlayer(const char *init_reply) {
  if (!ReadInitReply(init_reply)) return;
  // The behaviour reads the formations from the working directory, as the launcher runs it.
  char here[PATH_MAX];
  if (!getcwd(here, sizeof here) || chdir(FormationDirectory()) != 0)
    Fault("no formation directory", FormationDirectory());
  CreateModels();
  CreateBehaviours();
  if (chdir(here) != 0) Fault("cannot go back to", here);
  reset_stamina();
  InitializeField();
  // Last: a fatal error above leaves no socket open.
  if (InitSocketConnection("127.0.0.1", command_sink().port()) != 0) Fault("no player socket", "");
  joined_ = true;
}

FuzzPlayer::~FuzzPlayer() {
  // A refused reply returns from the constructor early, with no socket to close.
  if (joined_) CloseSocketConnection();
}

void FuzzPlayer::Receive(std::string_view datagram) {
  ExactText text{std::string(datagram)};
  Parse(text.data());
  for (int tick = 0; tick < CP_interrupts_per_cycle; ++tick) TimerCallback();
  // Emptying the shared sink keeps a command from being blamed on a later datagram.
  while (const std::optional<UdpEndpoint::Datagram> sent = command_sink().Receive(0))
    check_command(sent->text);
}
