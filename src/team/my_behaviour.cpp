#include "team/my_behaviour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "config/hetro_player.h"
#include "foundation/diagnostics.h"
#include "runtime/external_timer.h"
#include "world/player_object.h"

namespace {

// Before-kick-off moves per uniform number, shared by the process's players.
int FirstTime[kLastUnum] = {};

// Decisions an own set piece's taker waits before it kicks, and from when it looks round.
constexpr int kSetPieceKickDecision = 20;
constexpr int kSetPieceLookDecision = 17;

// Positioning runs at this power whatever the server's maximum, with the stamina care.
constexpr float kPositioningDashPower = 100;

constexpr float kPressureDistance = 3;
constexpr float kShootingRange = 30;
constexpr float kTalkRange = 20;
constexpr float kFacingTolerance = 5;
constexpr float kOffsideMargin = 5;
constexpr float kOffsideTolerance = 2.5f;
constexpr float kSetPieceKickSpeed = 0.2f;     // of ball_speed_max, on arrival
constexpr float kNoPresserDistance2 = 100000;  // (316 m)^2: beyond any teammate

// The player's slot in FirstTime; null for a number the server never hands out.
int *first_time_slot(Unum number) {
  return number >= kFirstUnum && number <= kLastUnum ? &FirstTime[number - 1] : nullptr;
}

Formation *load_formation(const char *path) {
  auto *formation = new Formation(4, 4);
  if (formation->Load(path) != 0) fatal_error("Can't load formation file \"%s\"!", path);
  return formation;
}

// The second man to press: the teammate other than first nearest the ball among those
// nearer to it than to rival, the opponent nearest it; 0 none.
Unum second_presser(const MyBehaviour &me, Vector ball, Unum first, Vector rival) {
  Unum second = 0;
  float best = kNoPresserDistance2;
  for (Unum n = kFirstUnum; n <= kLastUnum; ++n) {
    if (n == first || !me.TeammatePositionValid(n)) continue;
    const Vector pos = me.TeammateAbsolutePosition(n);
    const float to_ball = pos.dist2(ball);
    if (to_ball < pos.dist2(rival) && to_ball < best) {
      best = to_ball;
      second = n;
    }
  }
  return second;
}

}  // namespace

MyBehaviour::MyBehaviour(BasePlayer *player) : BaseBehaviour(player) {
  FormObrona = load_formation("obrona.frm");
  FormAtak = load_formation("atak.frm");
  queue = new TP_Queue(this);
}

MyBehaviour::~MyBehaviour() {
  delete queue;
  delete FormObrona;
  delete FormAtak;
}

void MyBehaviour::Behave() {
  // The viewer sees every decision: what the player believes and where it looks.
  SendObjectInfo();
  DrawClear();
  DrawViewSector();
  DrawFlush();

  cmd = CMD_none;
  if (IsGoalie()) {
    Goalie_Behave();
    return;
  }
  // The referee forgets the taker with any call but play on.
  if (PlayMode() != PM_Play_On) kicked_set_piece = FALSE;
  switch (PlayMode()) {
    case PM_No_Mode:
    case PM_Before_Kick_Off:
      possible_wait_play_on = TRUE;
      Behave_Before_Kick_Off();
      return;
    case PM_My_Kick_Off:
    case PM_My_Kick_In:
    case PM_My_Corner_Kick:
    case PM_My_Free_Kick:
    case PM_My_Offside_Kick: Behave_Own_Set_Piece(); return;
    case PM_Their_Kick_Off:
    case PM_Their_Kick_In:
    case PM_Their_Corner_Kick:
    case PM_My_Goal_Kick:
    case PM_Their_Goal_Kick:
    case PM_Their_Free_Kick:
    case PM_My_Goalie_Free_Kick:
    case PM_Their_Goalie_Free_Kick:
    case PM_Drop_Ball:
    case PM_Their_Offside_Kick:
    case PM_Play_On:
    case PM_Half_Time:
    case PM_Time_Up:
    case PM_Extended_Time:
      possible_wait_play_on = TRUE;
      Behave_Play_On();
      return;
    default:  // pauses, penalties, fouls, back passes: the referee's business
      return;
  }
}

// The taker waits, looks round, then passes; everyone else takes his place.
void MyBehaviour::Behave_Own_Set_Piece() {
  if (possible_wait_play_on) {
    possible_wait_play_on = FALSE;
    count_wait_play_on = 0;
    const Unum taker = PR_closest_teammate_to_ball_base_on_formation();
    if (taker == 0) {
      possible_wait_play_on = TRUE;
      SearchBallWithNeckAndBody();
      return;
    }
    I_begin_the_game = Bool(taker == MyNumber());
  }
  ++count_wait_play_on;

  if (MyConf() == 0 || !BallPositionValid()) {
    ScanFieldWithBody();
    return;
  }
  if (!I_begin_the_game) {
    PR_go_to_point(PR_FindFormationPosition(), 1.0f, kPositioningDashPower, TRUE, TRUE);
    return;
  }
  if (!BallKickable()) {
    PR_get_ball();
    ScanFieldNearBallWithNeck();  // keeps the ball in view on the way
    return;
  }
  if (count_wait_play_on >= kSetPieceKickDecision) {
    Take_Set_Piece();
    return;
  }
  if (count_wait_play_on >= kSetPieceLookDecision) {
    ScanFieldNearBallWithNeck();
    return;
  }
  ScanFieldWithBody();
}

// The set piece's kick in one touch: the taker may not play the ball again before another
// player has.
void MyBehaviour::Take_Set_Piece() {
  Kick_Set_Piece();
  // A kick too hard for one touch would wind the ball round first: kick as hard as one
  // touch allows toward the target instead.
  if (HKprogres != 0) PR_hard_kick(HKpos, kHardKickFullPower);
  kicked_set_piece = Bool((cmd & CMD_kick) != 0);
}

// The pass, or the kick to where the formation puts a teammate.
void MyBehaviour::Kick_Set_Piece() {
  const Unum receiver = PR_select_teammate_to_pass();
  if (receiver != 0 && receiver != MyNumber()) {
    PR_pass_ball_to(receiver);
  } else {
    const Unum placed = PR_select_teammate_to_pass_base_on_formation();
    // Nobody to pass to even by the formation: play the ball into free space, as open
    // play does.
    const Vector target =
        placed != 0 ? (FormationPos(placed, FormObrona) + FormationPos(placed, FormAtak)) / 2
                    : PR_select_free_sector();
    PR_kick_to_point(target, kSetPieceKickSpeed);
  }
}

void MyBehaviour::Behave_Before_Kick_Off() {
  HKprogres = 0;
  const Unum number = MyNumber();
  // The external timer's debugging hook: after SIGUSR2, player 2 stops the clock here.
  if (number == 2) BREAKPOINT();
  int *const moves = first_time_slot(number);
  if (!moves) return;

  if (CurrentTime().s <= 2) {
    *moves = 0;
    return;
  }
  if (*moves == 0) {
    Vector target = FormationPos(FormObrona, 0, 0);
    if (target.x >= 0) target.x = -0.5f;  // the kick-off rule keeps us in our half
    cmd |= Do_Move(target.x, target.y);
    cmd |= Do_ChangeView(VQ_High, VW_Normal);
    ++*moves;
    return;
  }
  if (MyConf() == 0) {
    std::printf("nie znam polozenia\n");
    std::fflush(stdout);
  }
  const AngleDeg to_goal = MarkerAngleFromBody(TheirGoal());
  if (std::fabs(to_goal) > kFacingTolerance) {
    cmd |= Do_Turn(to_goal);
  } else {
    ScanFieldWithNeck();
  }
}

bool MyBehaviour::Resume_Play_On() {
  if (MyConf() == 0) {
    HKprogres = 0;
    DRprogres = 0;
    ScanFieldWithNeck();
    return true;
  }
  if (HKprogres != 0) {
    PR_hard_kick(HKpos, HKprogres);
    if (cmd != CMD_none) return true;
  }
  if (DRprogres != 0) {
    PR_continue_dribble();
    if (cmd != CMD_none) return true;
  }
  if (!BallPositionValid()) {
    SearchBallWithNeckAndBody();
    return true;
  }
  return false;
}

void MyBehaviour::Talk_Near_Ball() {
  if (BallDistance() < kTalkRange) {
    if (char *const message = compose_message_2()) cmd |= Do_Say(message);
  }
}

void MyBehaviour::Behave_Play_On() {
  if (Resume_Play_On()) return;
  const Unum me = MyNumber();
  const Vector ball = BallAbsolutePosition();
  const bool may_play_ball = !Taker_Waits();

  if (may_play_ball && BallKickable()) {
    Play_Kickable_Ball(ball);
    return;
  }
  // Who goes for the ball: whoever gets there first, else our nearest man, else a second
  // man pressing.
  const bool goes_first =
      may_play_ball && (PR_BallPossessor() == me || ClosestTeammateToBall(TRUE) == me);
  if (goes_first || (Presses_Second(ball) && may_play_ball)) {
    PR_get_ball();
    ScanFieldNearBallWithNeck();
    return;
  }

  Talk_Near_Ball();
  Take_Formation_Place(PR_FindFormationPosition(), kPositioningDashPower);
}

void MyBehaviour::Play_Kickable_Ball(Vector ball) {
  const Unum me = MyNumber();
  if (MarkerDistance(TheirGoal()) < kShootingRange) {
    PR_shot_drible_pass();
    return;
  }
  const Unum receiver = PR_select_teammate_to_pass();
  if (receiver != 0 && receiver != me) {
    PR_pass_ball_to(receiver);
    return;
  }
  const Unum opponent = ClosestOpponent();
  const PlayerObject *const teamless = ClosestTeamlessObjectTo(ball);
  const bool pressed = (teamless && PlayerDistanceTo(teamless, ball) <= kPressureDistance) ||
                       (opponent != 0 && OpponentDistance(opponent) <= kPressureDistance);
  // Unpressed, the circle round the ball itself wins the map, and its centre is the ball's
  // own spot: a dribble there only stands on the ball. It goes into free space instead.
  const Vector free = pressed ? PR_select_free_sector() : SelectBallDestinationUsingRMap(FALSE);
  if (pressed) {
    const Unum placed = PR_select_teammate_to_pass_base_on_formation();
    if (placed != 0 && placed != me) {
      PR_pass_ball_to(placed);
      return;
    }
    PR_kick_to_point(free, kSetPieceKickSpeed);
  } else {
    PR_dribble_to_point(free);
  }
  ScanFieldWithNeckNearPos(free);
}

bool MyBehaviour::Presses_Second(Vector ball) const {
  const Unum opponent = ClosestOpponentToBall();
  if (PR_TeamInPossession() == MySide() || opponent == 0) return false;
  const Unum first = ClosestTeammateToBall(TRUE);
  return second_presser(*this, ball, first, OpponentAbsolutePosition(opponent)) == MyNumber();
}

void MyBehaviour::Take_Formation_Place(Vector target, float power) {
  float tolerance = BallDistance() / 10;
  const float line = MyOffsideLine() - kOffsideMargin;
  if (MyX() > line || target.x > line) {
    target.x = std::min(target.x, line);
    tolerance = kOffsideTolerance;
  }
  Go_To_Place(target, tolerance, power);
  ScanFieldNearBallWithNeck();
}

bool MyBehaviour::Taker_Waits() {
  if (!kicked_set_piece) return false;
  // Someone within reach of the ball has played it, or will before the taker could.
  const PlayerObject *const other = ClosestPlayerObjectToBall(FALSE);
  if (other && PlayerPositionValid(other) &&
      PlayerDistanceTo(other, BallAbsolutePosition()) <= MyType().kickable_area) {
    kicked_set_piece = FALSE;
  }
  return kicked_set_piece;
}

Vector MyBehaviour::FormationPos(Formation *f, float x, float y) const {
  return f->GetPPos(MyNumber() - 1, x, y);
}

Vector MyBehaviour::FormationPos(Formation *f, Vector b) const { return FormationPos(f, b.x, b.y); }

Vector MyBehaviour::FormationPos(Formation *f) const { return FormationPos(f, BallX(), BallY()); }

Vector MyBehaviour::FormationPos(int unum, Formation *f) const {
  return f->GetPPos(unum - 1, BallX(), BallY());
}
