#pragma once

// One heterogeneous player type: the abilities that the movement and kick calculations
// use for the player itself.
struct HetroPlayer {
  double player_speed_max;
  double stamina_inc_max;
  double player_decay;
  double inertia_moment;
  double dash_power_rate;
  double player_size;
  double kickable_margin;
  double kick_rand;
  double extra_stamina;
  double effort_max;
  double effort_min;
  double kickable_area;  // player_size + kickable_margin + ball_size; never read from a message

  HetroPlayer();
  // The current server parameters: what every type is until the server describes it.
  void Init();
};

// The player-type table: HP_count records, null until CreateHetroPlayers makes it.
extern HetroPlayer *HP;
extern int HP_count;
// 1 until the first handshake has read all player types; later handshakes only compare.
extern int ParseFirstTime;

// An opponent's type after the server changed it: it does not tell the other team to what.
constexpr int kUnknownPlayerType = -1;

// Record id of HP; the default type (record 0) for an id the table does not hold, such as
// kUnknownPlayerType, and the current server parameters before the table exists.
const HetroPlayer &PlayerTypeRecord(int id);

// The most player types a server can announce.
constexpr int kMostPlayerTypes = 32767;

// (Re)creates HP with at least one record, each from the current server parameters; more
// types than a server can announce end the program.
void CreateHetroPlayers(int count);

// One player_type message: stored into HP during the first handshake, compared with
// the stored record afterwards. A fault or a difference ends the program.
void Parse_PlayerType(const char *msg);
