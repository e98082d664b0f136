#include "config/hetro_player.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "config/player_type_params.h"
#include "config/server_params.h"
#include "foundation/diagnostics.h"
#include "foundation/scanners.h"

HetroPlayer *HP = nullptr;
int HP_count = 0;
int ParseFirstTime = 1;

namespace {

constexpr char kHead[] = "(player_type ";
constexpr std::size_t kHeadLength = 13;

// The fields a player_type message carries, in the order it carries them.
constexpr double HetroPlayer::*kMessageFields[] = {
    &HetroPlayer::player_speed_max, &HetroPlayer::stamina_inc_max, &HetroPlayer::player_decay,
    &HetroPlayer::inertia_moment,   &HetroPlayer::dash_power_rate, &HetroPlayer::player_size,
    &HetroPlayer::kickable_margin,  &HetroPlayer::kick_rand,       &HetroPlayer::extra_stamina,
    &HetroPlayer::effort_max,       &HetroPlayer::effort_min,
};

[[noreturn]] void syntax_error() { fatal_error("Parse_PlayerType -> syntax error !"); }

double kickable_area_of(const HetroPlayer &type) {
  return SP_ball_size + type.kickable_margin + type.player_size;
}

}  // namespace

HetroPlayer::HetroPlayer() { Init(); }

void HetroPlayer::Init() {
  player_speed_max = SP_player_speed_max;
  stamina_inc_max = SP_stamina_inc_max;
  player_decay = SP_player_decay;
  inertia_moment = SP_inertia_moment;
  dash_power_rate = SP_dash_power_rate;
  player_size = SP_player_size;
  kickable_margin = SP_kickable_margin;
  kick_rand = SP_kick_rand;
  extra_stamina = PP_extra_stamina_delta_min;
  effort_max = 1.0;
  effort_min = SP_effort_min;
  kickable_area = kickable_area_of(*this);
}

void CreateHetroPlayers(int count) {
  // The server sends its count of types as a 16-bit number: a larger one is damage.
  if (count > kMostPlayerTypes) fatal_error("Can't create a table of %d player types !", count);
  delete[] HP;
  // The player always computes with record 0, so the table is never empty.
  const int size = std::max(count, 1);
  HP = new (std::nothrow) HetroPlayer[static_cast<std::size_t>(size)];
  if (!HP) fatal_error("Can'n create HetroPlayers Table !");
  HP_count = size;
}

const HetroPlayer &PlayerTypeRecord(int id) {
  static const HetroPlayer before_the_table;
  if (!HP) return before_the_table;
  return HP[id >= 0 && id < HP_count ? id : 0];
}

// Numbers stand bare or inside named groups: the scanner skips to the next digit, "-" or
// ".", and stops at the end of the text, where the closing ")" is then missing.
void Parse_PlayerType(const char *msg) {
  if (std::strncmp(msg, kHead, kHeadLength) != 0) syntax_error();
  const char *cursor = msg + kHeadLength;
  const int id = get_int(&cursor);
  if (id < 0 || id >= PP_player_types || id >= HP_count) syntax_error();
  HetroPlayer &type = HP[id];
  const bool store = ParseFirstTime == 1;
  for (double HetroPlayer::*field : kMessageFields) {
    const double value = get_double(&cursor);
    if (store) {
      type.*field = value;
    } else if (type.*field != value) {
      // A later handshake in the same process must announce the types the first one stored.
      fatal_error("P&C -> roznice !");
    }
  }
  if (*cursor != ')') syntax_error();
  if (store) type.kickable_area = kickable_area_of(type);
}
