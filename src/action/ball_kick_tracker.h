#pragma once

#include "foundation/game_time.h"
#include "foundation/types.h"
#include "foundation/vector.h"

class BaseBehaviour;

enum PosType { T_noise = 0, T_line_begin = 1, T_line_middle = 2, T_line_end = 3 };
enum KickType { Kick_none = 0, Kick_both = 1, Kick_teammate = 2, Kick_opponent = 3 };

// A player's record of the ball's recent path: the last 50 observed positions split into
// straight runs, with the points where the path broke near a player marked as kicks. It
// answers who kicked the ball last.
class MP_SkanerPilki {
 public:
  static constexpr int kPoints = 50;

  // One observed ball position and its role in the path.
  struct TimePos {
    Time time;
    Vector pos;
    PosType type = T_noise;
    float line_error = 0;        // mean distance of the line's points from the fitted line
    float prediction_error = 0;  // how far the last displacement missed the forecast
    Bool kick = FALSE;
    int closest_teammate = -1;  // near the previous point; -1 none
    int closest_opponent = -1;
    float dist_teammate;  // the largest float for none
    float dist_opponent;

    TimePos();
    void Reset();
  };

  TimePos punkty[kPoints];  // [0] the newest
  int il_punktow = 0;
  Bool jest_linia = FALSE;
  int dlugosc_ostatniej_linii = 0;
  Bool byl_koniec_linii = FALSE;
  Time czas_konca_linii;
  Vector pos_konca_linii;
  Bool wstawiaj_kick_przy_line_begin = FALSE;
  Vector pop_p1, pop_p2;  // ends of the last accepted line

  // Adds the ball seen at new_pos at time; b supplies the players and draws the path.
  void DodajPunkt(Time time, Vector new_pos, BaseBehaviour *b);
  // Who made the newest kick among the newest time_steps_back points.
  KickType LastKick(int time_steps_back) const;
  // The same as a uniform number: a teammate's positive, an opponent's negated, 0 when
  // both were near; FALSE when there is no such kick.
  Bool LastKickNumber(int &number, int time_steps_back) const;
  // Forgets the whole path.
  void Reset();

 private:
  // Makes the new point the newest, dropping the oldest when the history is full.
  void PushPoint(Time time, Vector pos);
  // The run beginning at punkty[begin] goes on through the new point.
  void ExtendRun(int begin, Vector newest_end, Vector oldest_end);
  // The run beginning at punkty[begin] broke at punkty[1]: a kick there, or at the new
  // point, when a player was near.
  void EndRun(int begin);
};

// One scanner per uniform number (index number - 1), for the whole process.
extern MP_SkanerPilki skaner[kTeamSize];
