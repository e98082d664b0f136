#include "config/hetro_player.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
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

// Numbers stand bare or inside named groups; a field the text's end cuts is read loosely, so
// that the closing ")" is then found missing. A field that is there but no finite number is
// damage: the message is reported and ignored, its record left as it was.
void Parse_PlayerType(const char *msg) {
  if (std::strncmp(msg, kHead, kHeadLength) != 0) syntax_error();
  const char *cursor = msg + kHeadLength;
  int id = 0;
  if (read_field(&cursor, id) != FieldRead::kNumber) syntax_error();
  if (id < 0 || id >= PP_player_types || id >= HP_count) syntax_error();

  double values[std::size(kMessageFields)] = {};
  for (double &value : values) {
    switch (read_field(&cursor, value)) {
      case FieldRead::kNumber: break;
      case FieldRead::kCut: value = get_double(&cursor); break;
      case FieldRead::kDamaged:
        my_error("Player type %d with a field that is no finite number: ignored", id);
        return;
    }
  }

  HetroPlayer &type = HP[id];
  const bool store = ParseFirstTime == 1;
  for (std::size_t i = 0; i < std::size(kMessageFields); ++i) {
    double &field = type.*kMessageFields[i];
    if (store) {
      field = values[i];
    } else if (field != values[i]) {
      // A later handshake in the same process must announce the types the first one stored.
      fatal_error("P&C -> roznice !");
    }
  }
  if (*cursor != ')') syntax_error();
  if (store) type.kickable_area = kickable_area_of(type);
}
