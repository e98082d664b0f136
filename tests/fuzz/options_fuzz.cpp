// The player's configuration: the first line is the command line's words, the rest a
// configuration file named on it. Then what the process derives from them at its start, and
// a player made with them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/hetro_player.h"
#include "config/option.h"
#include "config/player_type_params.h"
#include "fuzz_input.h"
#include "fuzz_player.h"
#include "runtime/process.h"

namespace {

std::vector<std::string> words_of(std::string_view line) {
  std::vector<std::string> words;
  std::size_t begin = 0;
  while ((begin = line.find_first_not_of(' ', begin)) != std::string_view::npos) {
    const std::size_t end = line.find(' ', begin);
    words.emplace_back(line.substr(begin, end - begin));
    begin = end;
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  RunFuzzInput([&] {
    const std::string_view text = AsText(data, size);
    const std::size_t end = text.find('\n');
    const std::vector<std::string> words = words_of(text.substr(0, end));
    const char *const file =
        TemporaryFile(end == std::string_view::npos ? std::string_view() : text.substr(end + 1));

    std::vector<const char *> argv{"quorvex_player", "-file", file};
    // Another file named here could be any file of the machine, a pipe that never ends.
    for (const std::string &word : words)
      if (word != "-file") argv.push_back(word.c_str());
    BaseOption::GetOptions(static_cast<int>(argv.size()), argv.data());
    CreateHetroPlayers(PP_player_types);
    tick_interval_ms();
    FuzzPlayer player("(init l 5 before_kick_off)");
    player.Receive(
        "(sense_body 0 (view_mode high normal) (stamina 8000 1) (speed 0 0) (head_angle 0))");
  });
  return 0;
}
