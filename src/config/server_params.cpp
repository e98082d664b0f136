/*
 * Supplies the server parameters as plain globals with default values, and the rows through which
 * BaseOption's parsers find and overwrite them by key. SP_Option copies the rows for the length of
 * a parse, but their pointers still lead to the globals here, so a stored value outlives the copy.
 * After the command line or a server_param message has been read, ApplySlowDownFactor stretches
 * four of the step values in place. HetroPlayer::Init draws a new record's defaults from these
 * globals too, so it matters whether parsing or record creation comes first.
 */
#include "config/server_params.h"

#include <iterator>

// A float variable makes Real record sizeof(float): a server message is then read at float
// precision, and store_real narrows the double that files and the command line deliver.
float SP_goal_width = 14.02f;
// Copied by HetroPlayer::Init into each new record, as are the defaults for decay, top speed,
// stamina_inc_max and others. A record already built keeps its copy when the global changes later.
float SP_player_size = 0.3f;
float SP_player_decay = 0.4f;
float SP_player_rand = 0.1f;
float SP_player_weight = 60.0f;
float SP_player_speed_max = 1.2f;
float SP_player_accel_max = 1.0f;
float SP_stamina_max = 4000.0f;
float SP_stamina_inc_max = 45.0f;
float SP_stamina_capacity = 130600.0f;
float SP_recover_dec_thr = 0.3f;
float SP_recover_min = 0.5f;
float SP_recover_dec = 0.002f;
float SP_effort_init = 0.0f;
float SP_effort_dec_thr = 0.3f;
float SP_effort_min = 0.6f;
float SP_effort_dec = 0.005f;
float SP_effort_inc_thr = 0.6f;
float SP_effort_inc = 0.01f;
float SP_kick_rand = 0.0f;
// An OnOff parameter: on the command line, a following word that does not begin with "-" is taken
// as its value, and only "on" gives 1. Without such a word, naming the option means on. A server
// message carries a number instead, which goes through get_bool.
int SP_team_actuator_noise = 0;
float SP_prand_factor_l = 1.0f;
float SP_prand_factor_r = 1.0f;
float SP_kick_rand_factor_l = 1.0f;
float SP_kick_rand_factor_r = 1.0f;
// Part of the kickable area, which is worked out when a record is built and again when its message
// is first stored. With the defaults it is 0.085 + 0.7 margin + 0.3 player size = 1.085. Changing
// the ball size afterwards leaves the stored areas as they were.
float SP_ball_size = 0.085f;
float SP_ball_decay = 0.94f;
float SP_ball_rand = 0.05f;
float SP_ball_weight = 0.2f;
float SP_ball_speed_max = 2.7f;
float SP_ball_accel_max = 2.7f;
float SP_dash_power_rate = 0.006f;
float SP_kick_power_rate = 0.027f;
float SP_kickable_margin = 0.7f;
float SP_control_radius = 2.0f;
// Input must use the key from the row, which can differ from the variable's name: this one is set
// by "catch_probability", and SP_max_power by "maxpower".
float SP_catch_prob = 1.0f;
float SP_catch_area_l = 2.0f;
float SP_catch_area_w = 1.0f;
float SP_min_catch_angle = -90.0f;
float SP_max_catch_angle = 90.0f;
int SP_goalie_max_moves = 2;
float SP_max_power = 100.0f;
float SP_min_power = -100.0f;
float SP_back_dash_rate = 0.7f;  // the share of a dash's push kept when it goes backwards
float SP_max_moment = 180.0f;
float SP_min_moment = -180.0f;
float SP_max_neck_moment = 180.0f;
float SP_min_neck_moment = -180.0f;
float SP_max_neck_angle = 90.0f;
float SP_min_neck_angle = -90.0f;
float SP_visible_angle = 90.0f;
float SP_visible_dist = 3.0f;
float SP_audio_cut_dist = 50.0f;
float SP_qstep_dist = 0.1f;
float SP_qstep_land = 0.01f;
float SP_qstep_dir = 0.1f;
float SP_qstep_dist_team_l = 0.1f;
float SP_qstep_dist_team_r = 0.1f;
float SP_qstep_land_team_l = 0.01f;
float SP_qstep_land_team_r = 0.01f;
float SP_qstep_dir_team_l = 0.1f;
float SP_qstep_dir_team_r = 0.1f;
float SP_ckmargin = 1.0f;
float SP_wind_dir = 0.0f;
float SP_wind_force = 0.0f;
float SP_wind_ang = 0.0f;
float SP_wind_rand = 0.0f;
float SP_inertia_moment = 5.0f;
int SP_wind_none = 0;
int SP_wind_random = 0;
int SP_half_time = 300;
int SP_drop_ball_time = 200;
int SP_port = 6000;
int SP_coach_port = 6001;
int SP_olcoach_port = 6002;
int SP_say_coach_cnt_max = 128;
int SP_say_coach_msg_size = 128;
// check_clock_options compares CP_interrupts_per_cycle with this value before it is scaled, so the
// default of 100 allows 1 to 100 whatever the slow-down factor is.
int SP_simulator_step = 100;
int SP_send_step = 150;
// Not among the steps that ApplySlowDownFactor multiplies, so it keeps the value it was given.
int SP_recv_step = 10;
int SP_sense_body_step = 100;
int SP_say_msg_size = 10;
int SP_clang_win_size = 300;
int SP_clang_define_win = 1;
int SP_clang_meta_win = 1;
int SP_clang_advice_win = 1;
int SP_clang_info_win = 1;
int SP_clang_del_win = 1;
int SP_clang_rule_win = 1;
int SP_clang_mess_delay = 50;
int SP_clang_mess_per_cycle = 1;
int SP_hear_max = 1;
int SP_hear_inc = 1;
int SP_hear_decay = 1;
int SP_catch_ban_cycle = 5;
int SP_coach_mode = 0;
int SP_coach_w_referee_mode = 0;
int SP_old_coach_hear = 0;
int SP_send_vi_step = 100;
int SP_use_offside = 1;
float SP_offside_area = 2.5f;
int SP_forbid_kickoff_offside = 1;
int SP_verbose = 0;
float SP_offside_kick_margin = 9.15f;
// GetOptions accepts 1 up to INT_MAX divided by the longest of the four scaled steps, so that no
// product overflows an int. With the default steps the longest is 150, which allows factors up to
// 14316557.
int SP_slow_down_factor = 1;
int SP_start_goal_l = 0;
int SP_start_goal_r = 0;
int SP_fullstate_l = 0;
int SP_fullstate_r = 0;
int SP_rec_ver = 2;
int SP_rec_log = 0;
int SP_send_log = 1;
// Text takes the capacity from the array type, so store_text keeps at most 255 characters plus the
// terminator. Resizing the array needs no change to its row.
char SP_logfile[256] = "";
// Its key is "record", and the row for "record_version" comes earlier in the table. The first six
// characters match there, but the seventh is "_" and not the terminator, so FindOption moves on to
// the right row.
char SP_recfile[256] = "";
int SP_record_messages = 0;
int SP_log_times = 0;
char SP_replay[256] = "";
int SP_synch_mode = 0;
int SP_synch_offset = 60;
int SP_synch_micro_sleep = 1;
float SP_slowness_on_top_for_left_team = 1.0f;
float SP_slowness_on_top_for_right_team = 1.0f;
char SP_landmark_file[256] = "~/.rcssserver-landmark.xml";
int SP_send_comms = 0;
// A Flag that starts at 1, so naming it on the command line or in a file changes nothing, while a
// server_param message can clear it. It takes no value: on the command line, a word such as "off"
// after it would be looked up as the next option.
int SP_text_logging = 1;
int SP_game_logging = 1;
int SP_game_log_version = 3;
char SP_text_log_dir[256] = "./";
char SP_game_log_dir[256] = "./";
char SP_text_log_fixed_name[256] = "rcssserver";
char SP_game_log_fixed_name[256] = "rcssserver";
int SP_text_log_fixed = 0;
int SP_game_log_fixed = 0;
int SP_text_log_dated = 1;
int SP_game_log_dated = 1;
// In a configuration file a text ends at the first space, and every ":" has been turned into a
// space by then, so "%H:%M" would be stored as "%H". The command line stores its whole argument,
// and a server message the text between the quotes.
char SP_log_date_format[256] = "%Y%m%d%H%M-";
int SP_text_log_compression = 0;
int SP_game_log_compression = 0;
int SP_profile = 0;
int SP_point_to_ban = 5;
int SP_point_to_duration = 20;
float SP_tackle_dist = 2.5f;
float SP_tackle_back_dist = 0.5f;
float SP_tackle_width = 1.25f;
float SP_tackle_exponent = 6.0f;
int SP_tackle_cycles = 10;
float SP_tackle_power_rate = 0.027f;
int SP_freeform_wait_period = 600;
int SP_freeform_send_period = 20;
int SP_free_kick_faults = 1;
int SP_back_passes = 1;
int SP_proper_goal_kicks = 0;
float SP_stopped_ball_vel = 0.01f;
int SP_max_goal_kicks = 3;

namespace {

using namespace option_rows;

// A new parameter needs a row here besides its variable, since an unknown key ends the program.
// The key must stay below kOptionNameSize characters: Row cuts longer ones and FindOption refuses
// to look them up. The builder decides how input is read, so Flag, OnOff and Int behave
// differently although all three write an int. Order matters only if a key appears twice, when the
// first row wins.
const option_t kRows[] = {
    Real("goal_width", SP_goal_width),
    Real("player_size", SP_player_size),
    Real("player_decay", SP_player_decay),
    Real("player_rand", SP_player_rand),
    Real("player_weight", SP_player_weight),
    Real("player_speed_max", SP_player_speed_max),
    Real("player_accel_max", SP_player_accel_max),
    Real("stamina_max", SP_stamina_max),
    Real("stamina_inc_max", SP_stamina_inc_max),
    Real("stamina_capacity", SP_stamina_capacity),
    Real("recover_dec_thr", SP_recover_dec_thr),
    Real("recover_min", SP_recover_min),
    Real("recover_dec", SP_recover_dec),
    Real("effort_init", SP_effort_init),
    Real("effort_dec_thr", SP_effort_dec_thr),
    Real("effort_min", SP_effort_min),
    Real("effort_dec", SP_effort_dec),
    Real("effort_inc_thr", SP_effort_inc_thr),
    Real("effort_inc", SP_effort_inc),
    Real("kick_rand", SP_kick_rand),
    OnOff("team_actuator_noise", SP_team_actuator_noise),
    Real("prand_factor_l", SP_prand_factor_l),
    Real("prand_factor_r", SP_prand_factor_r),
    Real("kick_rand_factor_l", SP_kick_rand_factor_l),
    Real("kick_rand_factor_r", SP_kick_rand_factor_r),
    Real("ball_size", SP_ball_size),
    Real("ball_decay", SP_ball_decay),
    Real("ball_rand", SP_ball_rand),
    Real("ball_weight", SP_ball_weight),
    Real("ball_speed_max", SP_ball_speed_max),
    Real("ball_accel_max", SP_ball_accel_max),
    Real("dash_power_rate", SP_dash_power_rate),
    Real("kick_power_rate", SP_kick_power_rate),
    Real("kickable_margin", SP_kickable_margin),
    Real("control_radius", SP_control_radius),
    Real("catch_probability", SP_catch_prob),
    Real("catchable_area_l", SP_catch_area_l),
    Real("catchable_area_w", SP_catch_area_w),
    Real("min_catch_angle", SP_min_catch_angle),
    Real("max_catch_angle", SP_max_catch_angle),
    Int("goalie_max_moves", SP_goalie_max_moves),
    Real("maxpower", SP_max_power),
    Real("minpower", SP_min_power),
    Real("back_dash_rate", SP_back_dash_rate),
    Real("maxmoment", SP_max_moment),
    Real("minmoment", SP_min_moment),
    Real("maxneckmoment", SP_max_neck_moment),
    Real("minneckmoment", SP_min_neck_moment),
    Real("maxneckang", SP_max_neck_angle),
    Real("minneckang", SP_min_neck_angle),
    Real("visible_angle", SP_visible_angle),
    Real("visible_distance", SP_visible_dist),
    Real("audio_cut_dist", SP_audio_cut_dist),
    Real("quantize_step", SP_qstep_dist),
    Real("quantize_step_l", SP_qstep_land),
    Real("quantize_step_dir", SP_qstep_dir),
    Real("quantize_step_dist_team_l", SP_qstep_dist_team_l),
    Real("quantize_step_dist_team_r", SP_qstep_dist_team_r),
    Real("quantize_step_dist_l_team_l", SP_qstep_land_team_l),
    Real("quantize_step_dist_l_team_r", SP_qstep_land_team_r),
    Real("quantize_step_dir_team_l", SP_qstep_dir_team_l),
    Real("quantize_step_dir_team_r", SP_qstep_dir_team_r),
    Real("ckick_margin", SP_ckmargin),
    Real("wind_dir", SP_wind_dir),
    Real("wind_force", SP_wind_force),
    Real("wind_ang", SP_wind_ang),
    Real("wind_rand", SP_wind_rand),
    Real("inertia_moment", SP_inertia_moment),
    OnOff("wind_none", SP_wind_none),
    OnOff("wind_random", SP_wind_random),
    Int("half_time", SP_half_time),
    Int("drop_ball_time", SP_drop_ball_time),
    Int("port", SP_port),
    Int("coach_port", SP_coach_port),
    Int("olcoach_port", SP_olcoach_port),
    Int("say_coach_cnt_max", SP_say_coach_cnt_max),
    Int("say_coach_msg_size", SP_say_coach_msg_size),
    Int("simulator_step", SP_simulator_step),
    Int("send_step", SP_send_step),
    Int("recv_step", SP_recv_step),
    Int("sense_body_step", SP_sense_body_step),
    Int("say_msg_size", SP_say_msg_size),
    Int("clang_win_size", SP_clang_win_size),
    Int("clang_define_win", SP_clang_define_win),
    Int("clang_meta_win", SP_clang_meta_win),
    Int("clang_advice_win", SP_clang_advice_win),
    Int("clang_info_win", SP_clang_info_win),
    Int("clang_del_win", SP_clang_del_win),
    Int("clang_rule_win", SP_clang_rule_win),
    Int("clang_mess_delay", SP_clang_mess_delay),
    Int("clang_mess_per_cycle", SP_clang_mess_per_cycle),
    Int("hear_max", SP_hear_max),
    Int("hear_inc", SP_hear_inc),
    Int("hear_decay", SP_hear_decay),
    Int("catch_ban_cycle", SP_catch_ban_cycle),
    OnOff("coach", SP_coach_mode),
    OnOff("coach_w_referee", SP_coach_w_referee_mode),
    Flag("old_coach_hear", SP_old_coach_hear),
    Int("send_vi_step", SP_send_vi_step),
    OnOff("use_offside", SP_use_offside),
    Real("offside_active_area_size", SP_offside_area),
    OnOff("forbid_kick_off_offside", SP_forbid_kickoff_offside),
    OnOff("verbose", SP_verbose),
    Real("offside_kick_margin", SP_offside_kick_margin),
    Int("slow_down_factor", SP_slow_down_factor),
    Int("start_goal_l", SP_start_goal_l),
    Int("start_goal_r", SP_start_goal_r),
    OnOff("fullstate_l", SP_fullstate_l),
    OnOff("fullstate_r", SP_fullstate_r),
    Int("record_version", SP_rec_ver),
    OnOff("record_log", SP_rec_log),
    OnOff("send_log", SP_send_log),
    Text("log_file", SP_logfile),
    Text("record", SP_recfile),
    OnOff("record_messages", SP_record_messages),
    OnOff("log_times", SP_log_times),
    Text("replay", SP_replay),
    Flag("synch_mode", SP_synch_mode),
    Int("synch_offset", SP_synch_offset),
    Int("synch_micro_sleep", SP_synch_micro_sleep),
    Real("slowness_on_top_for_left_team", SP_slowness_on_top_for_left_team),
    Real("slowness_on_top_for_right_team", SP_slowness_on_top_for_right_team),
    Text("landmark_file", SP_landmark_file),
    Flag("send_comms", SP_send_comms),
    Flag("text_logging", SP_text_logging),
    Flag("game_logging", SP_game_logging),
    Int("game_log_version", SP_game_log_version),
    Text("text_log_dir", SP_text_log_dir),
    Text("game_log_dir", SP_game_log_dir),
    Text("text_log_fixed_name", SP_text_log_fixed_name),
    Text("game_log_fixed_name", SP_game_log_fixed_name),
    Flag("text_log_fixed", SP_text_log_fixed),
    Flag("game_log_fixed", SP_game_log_fixed),
    Flag("text_log_dated", SP_text_log_dated),
    Flag("game_log_dated", SP_game_log_dated),
    Text("log_date_format", SP_log_date_format),
    Int("text_log_compression", SP_text_log_compression),
    Int("game_log_compression", SP_game_log_compression),
    Flag("profile", SP_profile),
    Int("point_to_ban", SP_point_to_ban),
    Int("point_to_duration", SP_point_to_duration),
    Real("tackle_dist", SP_tackle_dist),
    Real("tackle_back_dist", SP_tackle_back_dist),
    Real("tackle_width", SP_tackle_width),
    Real("tackle_exponent", SP_tackle_exponent),
    Int("tackle_cycles", SP_tackle_cycles),
    Real("tackle_power_rate", SP_tackle_power_rate),
    Int("freeform_wait_period", SP_freeform_wait_period),
    Int("freeform_send_period", SP_freeform_send_period),
    Flag("free_kick_faults", SP_free_kick_faults),
    Flag("back_passes", SP_back_passes),
    Flag("proper_goal_kicks", SP_proper_goal_kicks),
    Real("stopped_ball_vel", SP_stopped_ball_vel),
    Int("max_goal_kicks", SP_max_goal_kicks),
    End(),
};

}  // namespace

// std::size counts the End row as well, so the working copy carries the terminator that stops
// FindOption. The name is used only in the out-of-memory message.
void SP_Option::CreateOptionTable() { CopyRows(kRows, std::size(kRows), "SP_Option"); }

// Multiplies the current values in place and keeps no record of having done so. With a factor of
// 3, a simulator step of 100 becomes 300, and a second call without fresh values would make it
// 900. It must therefore run after a parse has stored the steps and the factor, and GetOptions
// calls it after check_clock_options, whose limits are meant for unscaled steps.
void ApplySlowDownFactor() {
  SP_simulator_step *= SP_slow_down_factor;
  SP_sense_body_step *= SP_slow_down_factor;
  SP_send_vi_step *= SP_slow_down_factor;
  SP_send_step *= SP_slow_down_factor;
}
