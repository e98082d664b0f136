#include "config/hetro_player.h"

#include <algorithm>
#include <array>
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
constexpr std::size_t kMessageFieldCount = std::size(kMessageFields);

struct TypeMessage {
  int id;
  std::array<double, kMessageFieldCount> values;
};

[[noreturn]] void syntax_error() { fatal_error("Parse_PlayerType -> syntax error !"); }

double kickable_area_of(const HetroPlayer &type) {
  return SP_ball_size + type.kickable_margin + type.player_size;
}

// The whole message is read before anything is stored or compared, so that a message
// cut short is a syntax error in both modes: the scanners stop at the end of the text,
// where the closing ")" is missing. Numbers stand bare or inside named groups, as the
// scanner skips to the next digit, "-" or ".".
TypeMessage read_message(const char *msg) {
  if (std::strncmp(msg, kHead, kHeadLength) != 0) syntax_error();
  const char *cursor = msg + kHeadLength;
  TypeMessage message{};
  message.id = get_int(&cursor);
  if (message.id < 0 || message.id >= PP_player_types || message.id >= HP_count) syntax_error();
  for (double &value : message.values) value = get_double(&cursor);
  if (*cursor != ')') syntax_error();
  return message;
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
  delete[] HP;
  // The player always computes with record 0, so the table is never empty.
  const int size = std::max(count, 1);
  HP = new (std::nothrow) HetroPlayer[static_cast<std::size_t>(size)];
  if (!HP) fatal_error("Can'n create HetroPlayers Table !");
  HP_count = size;
}

void Parse_PlayerType(const char *msg) {
  const TypeMessage message = read_message(msg);
  HetroPlayer &type = HP[message.id];
  if (ParseFirstTime == 1) {
    for (std::size_t i = 0; i < kMessageFieldCount; ++i)
      type.*kMessageFields[i] = message.values[i];
    type.kickable_area = kickable_area_of(type);
    return;
  }
  // A later handshake in the same process must announce the types the first one stored.
  const bool same = std::equal(
      std::begin(kMessageFields), std::end(kMessageFields), message.values.begin(),
      [&type](double HetroPlayer::*field, double value) { return type.*field == value; });
  if (!same) fatal_error("P&C -> roznice !");
}
