// The handshake's parameter messages: the server's and the player parameters, then the
// player types, one message a line, as the player reads them before it plays; then a cycle
// of play with what they set.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/hetro_player.h"
#include "config/option.h"
#include "config/player_type_params.h"
#include "fuzz_input.h"
#include "fuzz_player.h"
#include "support/exact_text.h"

namespace {

constexpr char kBodySense[] =
    "(sense_body 1 (view_mode high normal) (stamina 8000 1) (speed 0 0) (head_angle 0))";

bool is_player_type(std::string_view line) { return line.rfind("(player_type ", 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  RunFuzzInput([&] {
    bool types_made = false;
    for (const std::string_view line : Lines(AsText(data, size))) {
      ExactText text{std::string(line)};
      if (!is_player_type(line)) {
        BaseOption::ParseParamMessage(text.data());
        continue;
      }
      if (!types_made) CreateHetroPlayers(PP_player_types);
      types_made = true;
      Parse_PlayerType(text.data());
    }
    ParseFirstTime = 0;
    FuzzPlayer player("(init l 7 play_on)");
    player.Receive(kBodySense);
  });
  return 0;
}
