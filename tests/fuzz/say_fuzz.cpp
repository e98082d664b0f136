// A teammate's say as another player hears it: the input is the text between the quotes.
// The hearer has decided at cycle 100, the cycle the seeds were said at.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "fuzz_player.h"

namespace {

constexpr char kBodySense[] =
    "(sense_body 100 (view_mode high normal) (stamina 8000 1 130600) (speed 0 0) "
    "(head_angle 0) (kick 0) (dash 0) (turn 0) (say 0) (turn_neck 0) (catch 0) (move 0) "
    "(change_view 0) (arm (movable 0) (expires 0) (target 0 0) (count 0)) "
    "(focus (target none) (count 0)) (tackle (expires 0) (count 0)) (collision none) "
    "(foul (charged 0) (card none)))";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  RunFuzzInput([&] {
    FuzzPlayer player("(init l 4 play_on)");
    player.Receive(kBodySense);
    player.Receive("(hear 100 30 our 9 \"" + std::string(AsText(data, size)) + "\")");
  });
  return 0;
}
