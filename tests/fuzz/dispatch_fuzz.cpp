// Whatever the server might send after the handshake: one datagram a line. A first line that
// is an init reply is the handshake's; otherwise the player joins as a left field player
// before kick-off.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "fuzz_player.h"

namespace {

constexpr char kDefaultReply[] = "(init l 2 before_kick_off)";

bool is_init_reply(std::string_view line) {
  return line.rfind("(init", 0) == 0 || line.rfind("(reconnect", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  RunFuzzInput([&] {
    auto lines = Lines(AsText(data, size));
    std::string reply = kDefaultReply;
    if (!lines.empty() && is_init_reply(lines.front())) {
      reply = lines.front();
      lines.erase(lines.begin());
    }
    FuzzPlayer player(reply.c_str());
    if (!player.joined()) return;
    for (const std::string_view line : lines) player.Receive(line);
  });
  return 0;
}
