/*
 * Holds the default values of the player-type parameters and the rows that tie each one to its
 * key. PP_Option copies the rows into its working table for the length of a parse; a value found
 * under a key then goes through the row's pointer straight into the global here. The defaults
 * therefore stand until a file, the command line or a server message names the key.
 */
#include "config/player_type_params.h"

#include <iterator>

// Parse_PlayerType rejects an id at or above this count: with 7, the ids 0 to 6 pass if the HP
// table also holds them.
int PP_player_types = 7;
int PP_subs_max = 3;
int PP_pt_max = 3;
double PP_player_speed_max_delta_min = 0.0;
double PP_player_speed_max_delta_max = 0.0;
double PP_stamina_inc_max_delta_factor = 0.0;
double PP_player_decay_delta_min = 0.0;
double PP_player_decay_delta_max = 0.2;
double PP_inertia_moment_delta_factor = 25.0;
double PP_dash_power_rate_delta_min = 0.0;
double PP_dash_power_rate_delta_max = 0.0;
double PP_player_size_delta_factor = -100.0;
double PP_kickable_margin_delta_min = 0.0;
double PP_kickable_margin_delta_max = 0.2;
double PP_kick_rand_delta_factor = 0.5;
// HetroPlayer::Init takes this as a record's extra_stamina until a player_type message replaces
// it.
double PP_extra_stamina_delta_min = 0.0;
double PP_extra_stamina_delta_max = 100.0;
double PP_effort_max_delta_factor = -0.002;
double PP_effort_min_delta_factor = -0.002;
int PP_random_seed = -1;
double PP_new_dash_power_rate_delta_min = 0.0;
double PP_new_dash_power_rate_delta_max = 0.002;
double PP_new_stamina_inc_max_delta_factor = -10000.0;

namespace {

using namespace option_rows;

// The variables are doubles, so Real records sizeof(double) and store_real writes them without
// narrowing to float. The End row must stay last, because FindOption walks the rows until it meets
// a null vptr.
const option_t kRows[] = {
    Int("player_types", PP_player_types),
    Int("subs_max", PP_subs_max),
    Int("pt_max", PP_pt_max),
    Real("player_speed_max_delta_min", PP_player_speed_max_delta_min),
    Real("player_speed_max_delta_max", PP_player_speed_max_delta_max),
    Real("stamina_inc_max_delta_factor", PP_stamina_inc_max_delta_factor),
    Real("player_decay_delta_min", PP_player_decay_delta_min),
    Real("player_decay_delta_max", PP_player_decay_delta_max),
    Real("inertia_moment_delta_factor", PP_inertia_moment_delta_factor),
    Real("dash_power_rate_delta_min", PP_dash_power_rate_delta_min),
    Real("dash_power_rate_delta_max", PP_dash_power_rate_delta_max),
    Real("player_size_delta_factor", PP_player_size_delta_factor),
    Real("kickable_margin_delta_min", PP_kickable_margin_delta_min),
    Real("kickable_margin_delta_max", PP_kickable_margin_delta_max),
    Real("kick_rand_delta_factor", PP_kick_rand_delta_factor),
    Real("extra_stamina_delta_min", PP_extra_stamina_delta_min),
    Real("extra_stamina_delta_max", PP_extra_stamina_delta_max),
    Real("effort_max_delta_factor", PP_effort_max_delta_factor),
    Real("effort_min_delta_factor", PP_effort_min_delta_factor),
    Int("random_seed", PP_random_seed),
    Real("new_dash_power_rate_delta_min", PP_new_dash_power_rate_delta_min),
    Real("new_dash_power_rate_delta_max", PP_new_dash_power_rate_delta_max),
    Real("new_stamina_inc_max_delta_factor", PP_new_stamina_inc_max_delta_factor),
    End(),
};

}  // namespace

void PP_Option::CreateOptionTable() { CopyRows(kRows, std::size(kRows), "PP_Option"); }
