// A formation file as the player loads it: a file it accepts must give every player a
// finite place wherever the ball is.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "team/formation.h"

namespace {

// Beyond the field too: a ball out of play still places the players.
constexpr float kBallXs[] = {-60.0f, -52.5f, -30.0f, -0.1f, 0.0f, 17.3f, 52.5f, 60.0f};
constexpr float kBallYs[] = {-40.0f, -34.0f, -9.2f, 0.0f, 20.0f, 34.0f, 40.0f};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  RunFuzzInput([&] {
    Formation formation(3, 3);
    if (formation.Load(TemporaryFile(AsText(data, size))) != 0) return;
    for (int p = 0; p < kFormationPlayers; ++p)
      for (const float x : kBallXs)
        for (const float y : kBallYs) {
          const Vector place = formation.GetPPos(p, x, y);
          if (!std::isfinite(place.x) || !std::isfinite(place.y))
            Fault("an accepted formation places a player nowhere", "");
        }
  });
  return 0;
}
