#pragma once

#include <array>
#include <optional>

#include "team/ball_race.h"
#include "team/goal_cover.h"
#include "team/kick_planner.h"
#include "team/my_behaviour.h"

// The stronger play (-strong_play on): the described play's kick-off, set pieces, skills
// and goalie, with choices of its own in play. On the ball it shoots when the ball beats
// every opponent to the goal line, else takes what the kick planner values most of holding
// the ball, a pass the receiver wins by a margin and a dribble into room (looking along a
// pass first), and clears upfield when pressed deep in our half. Off the ball the fastest
// man goes for a free ball and gets goal side of a dribbler to tackle him, the others mark
// the opponents nearest our goal, and stamina is spent on the ball rather than on walking to
// places; a ball an opponent dribbles is theirs, whatever the race to it says. Near the ball
// the view narrows, so that the ball is seen every cycle. The goalie covers the goal mouth
// from where the next shot comes from, faces across the ball's way, saves with dashes along
// its body's line, kicks away what it cannot catch, and clears long from its hands unless a
// pass is far safe. Its numbers are the CP_strong_* parameters.
class StrongBehaviour : public MyBehaviour {
 public:
  explicit StrongBehaviour(BasePlayer *player) : MyBehaviour(player) {}

  void Behave_Play_On() override;
  Vector WhereToDash() const override;
  void Goalie_PlayOn() override;
  Bool Back_Dash_Bars_Catch() const override { return FALSE; }
  void Goalie_Pass() override;
  void Kick_Set_Piece() override;
  void Go_To_Place(Vector target, float tolerance, float power) override;

  // The choices behind the play, each from the world model alone, so that tests can pin
  // them.
  struct Kick {
    Vector target;
    Vector velocity;  // the ball's on leaving the foot
    int lead = 0;     // cycles it keeps over the nearest rival on the way
  };
  // The shot within range whose ball beats every opponent to the goal line by the margin;
  // the one with the largest lead.
  std::optional<Kick> Choose_Shot() const;
  struct Pass {
    Unum receiver = 0;
    Kick kick;
    float value = 0;
  };
  // The safe pass of most value: the receiver reaches the ball before it stops, and no
  // opponent before the margin is spent.
  std::optional<Pass> Choose_Pass() const;
  // The game as the kick planner sees it, and the numbers it weighs by.
  kick_planner::Scene Scene() const;
  kick_planner::Weights Weights() const;
  // The direction to clear the ball that keeps it longest from opponents, kicked as hard as
  // one touch allows.
  Kick Choose_Clearance() const;
  // Where the next shot comes from: where the rolling ball will be when the first opponent
  // gets to it, a few cycles ahead at most; where it lies when nobody of theirs gets there.
  Vector Shot_From() const;
  // Where the goalie waits when no shot is coming: covering the goal mouth from where the
  // next shot comes from.
  Vector Goalie_Place() const;
  // How this player moves and catches, for the goalie's geometry.
  goal_cover::Keeper Keeper() const;
  // Whose ball it is, for the places off it: theirs while an opponent dribbles it, which the
  // race to the ball misjudges when a teammate stands where the dribbled ball rolls.
  char Possession() const;
  // The place off the ball: the formation's, or goal side of the opponent this player marks.
  Vector Field_Place() const;
  // Defending near our goal, the opponents nearest it are taken in turn, each by the nearest
  // teammate still free within the marking distance; the goalie, the forwards and whoever goes
  // for the ball take none, and the opponent on the ball is left to the blocker. The one
  // this player marks.
  std::optional<Vector> Marked_Opponent() const;
  // How hard to run to that place: at full power to catch up with a marked man.
  float Positioning_Power(Vector place) const;
  // The mean dash power the rest of the half affords: the stamina above the reserve and
  // what the half's stamina capacity still gives back, spread over the cycles left.
  float Spare_Power() const;
  // Counts what recovery has taken from the half's capacity since the last decision; once
  // a decision, before any choice.
  void Count_Recovery();
  // The view's width for the ball's distance; once a decision.
  void Choose_View();
  // Remembers where this cycle's sight looked; once a decision.
  void Note_Sight();
  // Whether a sight of the last cycles given looked in direction dir (global).
  bool Looked_Towards(AngleDeg dir, int cycles) const;
  // The chance that a tackle now strikes the ball, by where the ball lies from the body.
  float Tackle_Chance() const;
  // Whether an opponent (or a player of unknown team) has the ball within kicking reach.
  bool Opponent_On_Ball() const;
  // The opponent (or player of unknown team) dribbling: on the ball, or nearer a slowly
  // rolling ball than this player and close to it. A defender meets a dribbler rather than
  // chasing the ball, which the dribbler shields and keeps ahead.
  std::optional<Vector> Dribbler() const;
  // Where to meet the dribbler: on the ball's way to our goal, the nearest point this player
  // reaches before the dribbler can bring the ball there.
  Vector Block_Point() const;
  // The fastest velocity one kick gives the ball in direction dir; 0 when none does.
  float One_Kick_Speed(AngleDeg dir) const;

 private:
  // The half being played, the last cycle counted and what recovery has given back in it:
  // the server says nothing of its capacity to our protocol, so the player keeps the account.
  int half_ = 0;
  int counted_cycle_ = -1;
  float recovered_ = 0;
  // The latest sights: when, where the neck pointed and half the view's width.
  struct Glance {
    int cycle = -1;
    AngleDeg neck = 0;
    AngleDeg half_width = 0;
  };
  static constexpr int kGlances = 4;
  std::array<Glance, kGlances> glances_{};
  // The cycle by which the ball of a dribble in progress is to be met; -1 none.
  int dribble_end_ = -1;

  // Play on's choice of body and neck commands.
  void Decide_Play_On();
  void Play_With_Ball();
  bool Follows_Dribble(const kick_planner::Scene &scene);
  // Stops the ball at the feet when it would roll out of reach by the next cycle; true when
  // it kicked.
  bool Settle_Ball(const kick_planner::Scene &scene);
  bool Looked_Before_Passing(const kick_planner::Scene &scene, const kick_planner::Option &pass);
  void Keep_Ball(const kick_planner::Scene &scene, const kick_planner::Weights &weights,
                 float room);
  // Every opponent and player of unknown team known, as rivals for the ball.
  ball_race::Rivals Rivals() const;
  // The kick for k: at once when one touch gives the velocity, else the hard kick.
  void Kick_Ball(const Kick &k);
  // To the block point, then facing the ball for the tackle.
  void Block();
  // Towards p until within buffer of it: on along the body's line while that passes within
  // the buffer (or this many degrees), backing up to a point near behind, turning only
  // when neither does. A place that moves with the ball would otherwise cost a turn a cycle.
  void Run_To(Vector p, float buffer, float power, AngleDeg least_slack);
};
