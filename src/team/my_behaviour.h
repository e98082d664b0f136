#pragma once

#include "action/base_behaviour.h"
#include "action/tp_queue.h"
#include "team/formation.h"

// Interception tuning, shared by every player of the process.
extern Bool WW_GET_BALL_SIMPLE_PREDICTION;    // run to a fixed prediction instead of searching
extern int WW_GET_BALL_PREDICTED_CYCLES;      // the fixed prediction's cycles
extern int WW_GET_BALL_MAX_PREDICTED_CYCLES;  // the last cycle the search examines

float MP_IloczynSkalarny(Vector a, Vector b);  // dot product

// The hard kick's steps, run from the wind-up down to the full-power kick (HKprogres holds
// the next one).
constexpr int kHardKickWindUp = 4;
constexpr int kHardKickTurn = 3;
constexpr int kHardKickPositioning = 2;
constexpr int kHardKickFullPower = 1;

// One player as the goalie remembers it: when it was last seen (cycle, 0 = never), how far
// it stood from the goalie, and where it was going.
struct zawodnik {
  int time = 0;
  float dist = 0;
  Vector pos;
  Vector veloc;
};

// The team's play: every player's decision, by role and play mode, made afresh from the
// world model each cycle apart from a multi-step kick or dribble in progress, the own set
// piece's bookkeeping and the goalie's memory.
//
// The decision is spread over several sources by subject: the play-mode tree here
// (my_behaviour.cpp), movement and scanning (movement_skills.cpp), the ball skills
// (ball_skills.cpp), situation and pass selection (situation.cpp), the goalie
// (goalie.cpp) and the drawings for the debugging viewer (my_behaviour_drawing.cpp).
class MyBehaviour : public BaseBehaviour {
 public:
  TP_Queue *queue = nullptr;
  // The CMDType bits of the commands issued in the current decision; Behave clears it, and
  // a step in progress (hard kick, dribble) that leaves it clear did nothing. A primitive
  // command (Do_*) only returns its bit: its caller ORs it in. Every skill of this class
  // ORs in the bits of the commands it issues itself; the scans, PR_pass_ball_to and
  // PR_shot_drible_pass also return exactly those bits, for a caller that wants to know
  // what they did, so ORing their result in again is never needed.
  int cmd = CMD_none;

  // Goalie state and memory.
  Bool started = FALSE;
  int catchban = 0;
  Bool turnedneck = FALSE;
  Bool turned = FALSE;
  Bool ballowner = FALSE;
  Bool moved = FALSE;
  int waitban = 0;
  float dash[2] = {};               // [1] this decision's dash power, [0] the previous decision's
  zawodnik MemTeam[kLastUnum + 1];  // by uniform number; 0 unused
  zawodnik MemOpp[kLastUnum + 1];
  bool leading_pass = false;

  // Own set piece.
  Bool possible_wait_play_on = TRUE;
  int count_wait_play_on = 0;
  Bool I_begin_the_game = FALSE;
  // The taker has played the set piece: touching the ball again before another player has
  // is a free kick fault.
  Bool kicked_set_piece = FALSE;

  // Hard kick (HKprogres: next step, one of the kHardKick steps below; 0 none) and dribble
  // (DRprogres: next step 1 dash, 2 turn; 0 none) in progress.
  int HKprogres = 0;
  Vector HKpos;
  int DRprogres = 0;
  Vector DRpos;
  float DRdashpower = 0;

  Formation *FormObrona = nullptr;  // defence
  Formation *FormAtak = nullptr;    // attack

  // Loads "obrona.frm" and "atak.frm" from the working directory; ends the program when
  // either cannot be loaded.
  explicit MyBehaviour(BasePlayer *player);
  ~MyBehaviour() override;

  void Behave() override;
  void Behave_Before_Kick_Off();
  // Play on, and every mode played as play on; a stronger play puts its own in its place.
  virtual void Behave_Play_On();

  // --- Drawings for the debugging viewer, each flushed at once ---
  void DrawFormationPositions();  // unseen teammates' defence and attack places
  void DrawViewSector();          // the edges of the view cone
  void DrawCross(Vector point, int color, int radius);
  void DrawCircle(Vector point, int color, int radius);

  // --- Formation places ---
  Vector FormationPos(Formation *f, float x, float y) const;
  Vector FormationPos(Formation *f, Vector b) const;
  Vector FormationPos(Formation *f) const;
  Vector FormationPos(int unum, Formation *f) const;

  // --- Movement, interception, scanning ---
  void PR_go_to_point(Vector p, float buffer, float dash_power, Bool cofanie, Bool oszczedzanie);
  void PR_get_ball();
  int SearchBallWithNeckAndBody();
  int ScanFieldWithBody();
  int ScanFieldWithNeck();
  int ScanFieldNearBallWithNeck();
  int ScanFieldWithNeckNearPos(Vector pos);

  // --- Kicks, shots, passes, dribbling ---
  void PR_kick_to_point(Vector pos, float fspeed);
  void PR_kick_to_point_in_steps(Vector pos, int steps);
  void PR_hard_kick(Vector pos, int progres);
  void PR_shot(Vector pos);
  int PR_pass_ball_to(int num);
  int PR_shot_drible_pass();
  void PR_dribble_to_point(Vector pos);
  void PR_continue_dribble();

  // --- Situation and pass selection ---
  int PR_NumTeammatesInBodyCone(float ang, float ang_wide, float max_dist) const;
  int PR_NumTeammatesInNeckCone(float ang, float ang_wide, float max_dist) const;
  int PR_NumOpponentsInBodyCone(float ang, float ang_wide, float max_dist) const;
  int PR_NumOpponentsInNeckCone(float ang, float ang_wide, float max_dist) const;
  int PR_NumTeamlessPlayersInBodyCone(float ang, float ang_wide, float max_dist) const;
  int PR_NumTeamlessPlayersInNeckCone(float ang, float ang_wide, float max_dist) const;
  // The teammate (positive) or negated opponent (negative) reaching the ball first; 0 none.
  Unum PR_BallPossessor() const;
  char PR_TeamInPossession() const;  // MySide(), TheirSide() or '?'
  Vector PR_FindFormationPosition() const;
  Vector PR_select_free_sector();
  Unum PR_select_teammate_to_pass() const;
  Unum PR_select_teammate_to_pass_base_on_formation() const;
  Unum PR_closest_teammate_to_ball_base_on_formation() const;
  Vector PR_select_point_to_pass(Vector BallPos, Vector TeammatePos) const;

  // --- Goalie ---
  void Goalie_Behave();
  void Goalie_BeforeKickOff();
  // The goalie in play; a stronger play keeps goal in its own way.
  virtual void Goalie_PlayOn();
  void Goalie_GoalKick();
  void Goalie_GoalieFreeKick();
  void Greetings();
  void Turn(float angle);      // at most one goalie body turn per decision
  void TurnNeck(float angle);  // at most one goalie neck turn per decision
  void ClearTurn();
  void Dash(float power);
  void Dash2Point(Vector point, float power);
  static float Correct(float angle);
  Bool BadAngle(float angle, float distans) const;
  Vector Home() const;
  float EndX() const;
  Vector MyEndPosition() const;
  Vector BallShotEndPoint() const;
  // The goalie's kick with the ball at its feet: the goal kick's pass, else a pass or a
  // clearance; a stronger play kicks in its own way.
  virtual void Goalie_Pass();
  // Where the goalie goes in play; a stronger play puts its own place in its place.
  virtual Vector WhereToDash() const;
  Bool WhereAmI() const;
  Bool WhereIsBall() const;
  void RefreshMemory();
  Vector PP_TeammateToPassWithMem(Unum x);
  void PP_Pass(Vector pos);
  static float Distance(Vector a, Vector b);
  static float Wyznacznik(Vector a, Vector b, Vector c);

  void WaitBan(int cycles) { waitban = cycles; }
  Bool WaitBan() const { return Bool(waitban != 0); }
  void WaitBanDec() {
    if (waitban > 0) --waitban;
  }
  void CatchBan(Bool on);
  Bool CatchBan() const { return Bool(catchban != 0); }
  void CatchBanDec() {
    if (catchban > 0) --catchban;
  }
  void BallOwner(Bool on) { ballowner = on; }
  Bool BallOwner() const { return ballowner; }
  void Moved(Bool on) { moved = on; }
  Bool Moved() const { return moved; }
  void DashIn() {
    dash[0] = dash[1];
    dash[1] = 0;
  }
  Bool DashedBack() const { return Bool(dash[0] < 0); }
  // Whether the goalie catches the ball now, and the angle from its body it catches at.
  Bool Goalie_May_Catch() const;
  AngleDeg Goalie_Catch_Angle() const;
  // Whether the goalie's back dash in the previous decision keeps it from catching; a
  // stronger play that saves with back dashes lifts the rule.
  virtual Bool Back_Dash_Bars_Catch() const { return DashedBack(); }

 protected:
  // What comes first in play on: without an own position, scan; a hard kick or dribble in
  // progress goes on; an unknown ball is searched for. True when that decided.
  bool Resume_Play_On();
  // Near the ball, tell the teammates what this player sees.
  void Talk_Near_Ball();
  // Play on away from the ball: to target (the formation's place), kept onside, at power.
  void Take_Formation_Place(Vector target, float power);
  // Closer than this, a target behind is reached by dashing backwards instead of turning.
  static constexpr float kBackingRange = 5;
  // The walk there, within tolerance metres, saving stamina; backs up to a place near behind.
  virtual void Go_To_Place(Vector target, float tolerance, float power) {
    PR_go_to_point(target, tolerance, power, TRUE, TRUE);
  }
  // Whether the taker of the set piece just played must still leave the ball alone.
  bool Taker_Waits();
  // The shared last step of every kick: the kick that gives the ball velocity v.
  void kick_for_velocity(Vector v);
  // Whether this player is the second man to press, while they are on the ball.
  bool Presses_Second(Vector ball) const;
  // The taker's kick of an own set piece; a stronger play puts its own in its place.
  virtual void Kick_Set_Piece();

 private:
  void Behave_Own_Set_Piece();
  void Take_Set_Piece();
  // Play on with the ball at the feet: a shot near their goal, else a pass; pressed, a pass
  // to where the formation puts a teammate or a kick into free space; unpressed, a dribble.
  void Play_Kickable_Ball(Vector ball);
};
