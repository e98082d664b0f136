/*
 * Gives the program the player-type globals to read directly, and the option table through which
 * BaseOption's parsers set them by key.
 */
#pragma once

#include "config/option.h"

// Heterogeneous player-type parameters: how many types there are and the ranges the
// server draws them from. Reals are double precision.
extern int PP_player_types;
extern int PP_subs_max;
extern int PP_pt_max;
extern double PP_player_speed_max_delta_min;
extern double PP_player_speed_max_delta_max;
extern double PP_stamina_inc_max_delta_factor;
extern double PP_player_decay_delta_min;
extern double PP_player_decay_delta_max;
extern double PP_inertia_moment_delta_factor;
extern double PP_dash_power_rate_delta_min;
extern double PP_dash_power_rate_delta_max;
extern double PP_player_size_delta_factor;
extern double PP_kickable_margin_delta_min;
extern double PP_kickable_margin_delta_max;
extern double PP_kick_rand_delta_factor;
extern double PP_extra_stamina_delta_min;
extern double PP_extra_stamina_delta_max;
extern double PP_effort_max_delta_factor;
extern double PP_effort_min_delta_factor;
extern int PP_random_seed;
extern double PP_new_dash_power_rate_delta_min;
extern double PP_new_dash_power_rate_delta_max;
extern double PP_new_stamina_inc_max_delta_factor;

// Adds only its rows; the list link, the row storage and the parsing come from BaseOption.
class PP_Option : public BaseOption {
 public:
  void CreateOptionTable() override;
};

// Defined in option.cpp between SP_OPTION and CP_OPTION, which gives it the second place in the
// lookup.
extern PP_Option PP_OPTION;
