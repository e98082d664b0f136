// The behaviour's facade: the game from the player, the world from the active model.
#include "action/base_behaviour.h"
#include "config/client_params.h"
#include "config/hetro_player.h"
#include "runtime/base_player.h"
#include "world/base_model.h"

// --- The game ---

char BaseBehaviour::MySide() const { return player().MySide; }
// Most of the opponent queries by number pass this side on to the side-and-number queries, so both
// teams share one lookup path and differ only in the side given.
char BaseBehaviour::TheirSide() const { return player().TheirSide; }
// The leading :: picks the global name; without it the expression would mean this member function
// itself. The opponents' name, by contrast, is kept in the player.
const char *BaseBehaviour::MyTeamName() const { return ::MyTeamName; }
const char *BaseBehaviour::TheirTeamName() const { return player().TheirTeamName; }
Pmode BaseBehaviour::PlayMode() const { return player().PlayMode; }
Time BaseBehaviour::PlayModeTime() const { return player().PlayModeTime; }
Kmode BaseBehaviour::KickOffMode() const { return player().KickOffMode; }
int BaseBehaviour::MyScore() const { return player().MyScore; }
int BaseBehaviour::TheirScore() const { return player().TheirScore; }
Time BaseBehaviour::CurrentTime() const { return player().CurrentTime; }
Time BaseBehaviour::LastTime() const { return player().LastTime; }
Time BaseBehaviour::LastSightTime() const { return player().LastSightTime; }
Time BaseBehaviour::LastSenseTime() const { return player().LastSenseTime; }
Time BaseBehaviour::LastSoundTime() const { return player().LastSoundTime; }
Bool BaseBehaviour::FirstActionSinceLastSight() const {
  return player().FirstActionOpSinceLastSight;
}
int BaseBehaviour::MySightInterval() const { return player().MySightInterval(); }
Bool BaseBehaviour::IsGoalie() const { return player().IsGoalie(); }
// Identifies this player only together with MySide(), which is why is_me compares both. The
// drawing code also passes the number when it picks a message type.
Unum BaseBehaviour::MyNumber() const { return player().MyNumber; }
Vqual BaseBehaviour::MyViewQuality() const { return player().ViewQuality; }
Vwidth BaseBehaviour::MyViewWidth() const { return player().ViewWidth; }
Time BaseBehaviour::MyViewWidthTime() const { return player().ViewWidthTime; }
float BaseBehaviour::MyViewAngle() const { return player().MyViewAngle(); }
// Same question for a given time, which is handed on to the player unchanged.
float BaseBehaviour::MyViewAngle(Time time) const { return player().MyViewAngle(time); }
Bool BaseBehaviour::InViewAngle(AngleDeg ang, float buffer) const {
  return player().InViewAngle(ang, buffer);
}
// A marker, not a position: pass it to MarkerPosition, MarkerDistance or the marker angle queries
// to get numbers. The player holds which marker is which goal, so callers need not work it out
// from the side.
MarkerType BaseBehaviour::MyGoal() const { return player().RM_My_Goal; }
MarkerType BaseBehaviour::TheirGoal() const { return player().RM_Their_Goal; }

// --- This player's type ---

const HetroPlayer &BaseBehaviour::MyType() const { return model().MyPlayerType(); }
// Returned by const reference, as MyType() is: nothing is copied here, and the caller cannot
// change the type through it.
const HetroPlayer &BaseBehaviour::PlayerType(char side, Unum num) const {
  return model().PlayerType(side, num);
}
// Looked up through MyType() on every call and not cached here, so a change of this player's type
// shows at once. The cast makes the result float whatever arithmetic type the field has.
float BaseBehaviour::MySize() const { return static_cast<float>(MyType().player_size); }
float BaseBehaviour::MyKickableMargin() const {
  return static_cast<float>(MyType().kickable_margin);
}

// --- Self state ---

Vector BaseBehaviour::MyPos() const { return model().MyPos(); }
float BaseBehaviour::MyX() const { return model().MyX(); }
float BaseBehaviour::MyY() const { return model().MyY(); }
AngleDeg BaseBehaviour::MyBodyAng() const { return model().MyBodyAng(); }
AngleDeg BaseBehaviour::MyNeckGlobalAng() const { return model().MyNeckGlobalAng(); }
AngleDeg BaseBehaviour::MyNeckRelAng() const { return model().MyNeckRelAng(); }
Vector BaseBehaviour::MyVel() const { return model().MyVel(); }
float BaseBehaviour::MySpeed() const { return model().MySpeed(); }
// The direction of travel, taken from the velocity vector, and not where the body faces: a player
// drifting sideways has a MyDir() different from MyBodyAng(). At zero velocity there is no
// direction to tell, so look at MySpeed() first.
AngleDeg BaseBehaviour::MyDir() const { return MyVel().dir(); }
// A confidence, used as a truth value as well: zero means the self position is not to be used. The
// per-player queries also return it as the validity of this player's own body and neck angles.
float BaseBehaviour::MyConf() const { return model().MyConf(); }
// Kept apart from MyConf() because the position can be known while the velocity is not;
// FillObjInfoTable tests the two one after the other for that reason.
float BaseBehaviour::MyVelConf() const { return model().MyVelConf(); }
Time BaseBehaviour::MyPosTime() const { return model().MyPosTime(); }
Time BaseBehaviour::MyVelTime() const { return model().MyVelTime(); }
Time BaseBehaviour::MyUpdateTime() const { return model().MyUpdateTime(); }
float BaseBehaviour::MyStamina() const { return model().MyStamina(); }
float BaseBehaviour::MyEffort() const { return model().MyEffort(); }
float BaseBehaviour::MyRecovery() const { return model().MyRecovery(); }

float BaseBehaviour::DistanceTo(Vector p) const { return model().DistanceTo(p); }
AngleDeg BaseBehaviour::AngleToFromBody(Vector p) const { return model().AngleToFromBody(p); }
AngleDeg BaseBehaviour::AngleToFromNeck(Vector p) const { return model().AngleToFromNeck(p); }
AngleDeg BaseBehaviour::AngleToGlobal(Vector p) const { return model().AngleToGlobal(p); }
Vector BaseBehaviour::BodyPolar2Gpos(float dist, AngleDeg ang) const {
  return model().BodyPolar2Gpos(dist, ang);
}
Vector BaseBehaviour::NeckPolar2Gpos(float dist, AngleDeg ang) const {
  return model().NeckPolar2Gpos(dist, ang);
}
// Takes the player's position as origin and its body direction as x axis. With the player at (10,
// 5) and body angle 0, the global point (13, 5) becomes (3, 0), three ahead.
Vector BaseBehaviour::Global2RelativeToMyBody(Vector p) const {
  return p.Global2Relative(MyPos(), MyBodyAng());
}
// The frame needs the neck's global angle, since p is in global coordinates. MyNeckRelAng() would
// leave out the turn of the body.
Vector BaseBehaviour::Global2RelativeToMyNeck(Vector p) const {
  return p.Global2Relative(MyPos(), MyNeckGlobalAng());
}
// Inverse of Global2RelativeToMyBody, using the same origin and angle: from (10, 5) at body angle
// 0, (3, 0) goes back to (13, 5). A round trip holds only while the self state stays the same
// between the two calls.
Vector BaseBehaviour::RelativeToMyBody2Global(Vector p) const {
  return p.Relative2Global(MyPos(), MyBodyAng());
}
Vector BaseBehaviour::RelativeToMyNeck2Global(Vector p) const {
  return p.Relative2Global(MyPos(), MyNeckGlobalAng());
}
// The edge counts as inside: with a buffer of 1.5, a distance of 1.5 is at the point and 1.6 is
// not. A buffer of 0 asks for an exact match, and a negative one can never be met.
Bool BaseBehaviour::AtPos(Vector p, float buffer) const { return Bool(DistanceTo(p) <= buffer); }
// Uses the configured tolerance, so changing that parameter moves every caller of this form at
// once.
Bool BaseBehaviour::AtPos(Vector p) const { return AtPos(p, CP_at_point_buffer); }

// --- Players ---

PlayerObject *const *BaseBehaviour::TeammatePointers() const { return model().TeammatePointers(); }
// Goes with NumOpponents(): valid indexes run from 0 to that count minus one. The const in the
// type protects the pointers in the list, not the objects they point to.
PlayerObject *const *BaseBehaviour::OpponentPointers() const { return model().OpponentPointers(); }
PlayerObject *const *BaseBehaviour::TeamlessPlayerPointers() const {
  return model().TeamlessPlayerPointers();
}
// The length of the TeammatePointers() list. FillObjInfoTable starts at index 1 there, as the
// first entry is this player.
int BaseBehaviour::NumTeammates() const { return model().NumTeammates(); }
int BaseBehaviour::NumOpponents() const { return model().NumOpponents(); }
int BaseBehaviour::NumTeamlessPlayers() const { return model().NumTeamlessPlayers(); }
PlayerObject *BaseBehaviour::GetTeammate(Unum n) const { return model().GetTeammate(n); }
PlayerObject *BaseBehaviour::GetOpponent(Unum n) const { return model().GetOpponent(n); }
// The result may be null for a player that is not held, so test it before use. The side-and-number
// queries pass it straight to their by-object forms, which make that test.
PlayerObject *BaseBehaviour::GetPlayer(char side, Unum n) const {
  return model().GetPlayer(side, n);
}

PlayerObject *BaseBehaviour::ClosestPlayerObjectTo(Vector p, Bool include_me) const {
  return model().ClosestPlayerObjectTo(p, include_me);
}
// Mind the order of the two flags: both are Bool, so swapping them compiles without complaint.
PlayerObject *BaseBehaviour::ClosestTeammateObjectTo(Vector p, Bool include_me,
                                                     Bool include_teamless) const {
  return model().ClosestTeammateObjectTo(p, include_me, include_teamless);
}
// The single flag here is include_teamless, while in ClosestPlayerObjectTo the single flag is
// include_me.
PlayerObject *BaseBehaviour::ClosestOpponentObjectTo(Vector p, Bool include_teamless) const {
  return model().ClosestOpponentObjectTo(p, include_teamless);
}
PlayerObject *BaseBehaviour::ClosestTeamlessObjectTo(Vector p) const {
  return model().ClosestTeamlessObjectTo(p);
}
PlayerObject *BaseBehaviour::ClosestPlayerObjectToBall(Bool include_me) const {
  return model().ClosestPlayerObjectToBall(include_me);
}
PlayerObject *BaseBehaviour::ClosestTeammateObjectToBall(Bool include_me,
                                                         Bool include_teamless) const {
  return model().ClosestTeammateObjectToBall(include_me, include_teamless);
}
PlayerObject *BaseBehaviour::ClosestOpponentObjectToBall(Bool include_teamless) const {
  return model().ClosestOpponentObjectToBall(include_teamless);
}
Unum BaseBehaviour::ClosestTeammateTo(Vector p, Bool include_me) const {
  return model().ClosestTeammateTo(p, include_me);
}
Unum BaseBehaviour::ClosestOpponentTo(Vector p) const { return model().ClosestOpponentTo(p); }
// Composed from two other queries, with the ball's position as the point. The answer is only as
// good as that position, whose confidence is BallPositionValid().
Unum BaseBehaviour::ClosestTeammateToBall(Bool include_me) const {
  return ClosestTeammateTo(BallAbsolutePosition(), include_me);
}
Unum BaseBehaviour::ClosestOpponentToBall() const {
  return ClosestOpponentTo(BallAbsolutePosition());
}
// This player must be left out: measured from its own position it would be at distance 0 and win
// every time.
Unum BaseBehaviour::ClosestTeammate() const { return ClosestTeammateTo(MyPos(), FALSE); }
// No flag is needed to leave this player out, as it is not among the opponents.
Unum BaseBehaviour::ClosestOpponent() const { return ClosestOpponentTo(MyPos()); }
MarkerType BaseBehaviour::ClosestGoal() const { return model().ClosestGoal(); }
MarkerType BaseBehaviour::ClosestFlagTo() const { return model().ClosestFlagTo(); }

// --- The ball ---

float BaseBehaviour::BallDistance() const { return model().BallDistance(); }
AngleDeg BaseBehaviour::BallAngleFromBody() const { return model().BallAngleFromBody(); }
AngleDeg BaseBehaviour::BallAngleFromNeck() const { return model().BallAngleFromNeck(); }
Vector BaseBehaviour::BallAbsolutePosition() const { return model().BallAbsolutePosition(); }
Vector BaseBehaviour::BallRelativeToBodyPosition() const {
  return model().BallRelativeToBodyPosition();
}
Vector BaseBehaviour::BallRelativeToNeckPosition() const {
  return model().BallRelativeToNeckPosition();
}
float BaseBehaviour::BallX() const { return model().BallX(); }
float BaseBehaviour::BallY() const { return model().BallY(); }
// A confidence and not a plain yes or no; in a condition, zero reads as unknown.
float BaseBehaviour::BallPositionValid() const { return model().BallPositionValid(); }
float BaseBehaviour::BallSpeed() const { return model().BallSpeed(); }
AngleDeg BaseBehaviour::BallRelativeToBodyHeading() const {
  return model().BallRelativeToBodyHeading();
}
AngleDeg BaseBehaviour::BallRelativeToNeckHeading() const {
  return model().BallRelativeToNeckHeading();
}
AngleDeg BaseBehaviour::BallAbsoluteHeading() const { return model().BallAbsoluteHeading(); }
Vector BaseBehaviour::BallRelativeToBodyVelocity() const {
  return model().BallRelativeToBodyVelocity();
}
Vector BaseBehaviour::BallRelativeToNeckVelocity() const {
  return model().BallRelativeToNeckVelocity();
}
Vector BaseBehaviour::BallAbsoluteVelocity() const { return model().BallAbsoluteVelocity(); }
float BaseBehaviour::BallVelocityValid() const { return model().BallVelocityValid(); }
Bool BaseBehaviour::BallKickable(float buffer) const { return model().BallKickable(buffer); }
// Within the catchable area only: whether a catch is allowed here is the caller's question.
Bool BaseBehaviour::BallCatchable() const { return model().GetBall()->catchable(model()); }
float BaseBehaviour::BallKickRate() const { return model().BallKickRate(); }
// An unknown velocity gives FALSE, so FALSE does not prove that the ball lies still; check
// BallVelocityValid() where that matters. The test is strict: a speed exactly at the threshold is
// not moving. The confidence comes first, so the speed is not even asked for when it is zero.
Bool BaseBehaviour::BallMoving() const {
  return Bool(BallVelocityValid() && BallSpeed() > CP_ball_moving_threshold);
}

// --- Landmarks and areas ---

float BaseBehaviour::MarkerDistance(MarkerType m) const { return model().MarkerDistance(m); }
float BaseBehaviour::MarkerDistance2(MarkerType m) const { return model().MarkerDistance2(m); }
AngleDeg BaseBehaviour::MarkerAngleFromBody(MarkerType m) const {
  return model().MarkerAngleFromBody(m);
}
AngleDeg BaseBehaviour::MarkerAngleFromNeck(MarkerType m) const {
  return model().MarkerAngleFromNeck(m);
}
Vector BaseBehaviour::MarkerPosition(MarkerType m) const { return model().MarkerPosition(m); }
float BaseBehaviour::MarkerX(MarkerType m) const { return model().MarkerX(m); }
float BaseBehaviour::MarkerY(MarkerType m) const { return model().MarkerY(m); }
float BaseBehaviour::MarkerPositionValid(MarkerType m) const {
  return model().MarkerPositionValid(m);
}
Bool BaseBehaviour::InOwnPenaltyArea(Vector p) const { return model().InOwnPenaltyArea(p); }
Bool BaseBehaviour::InOwnPenaltyArea() const { return model().InOwnPenaltyArea(); }
Bool BaseBehaviour::BallInOwnPenaltyArea() const { return model().BallInOwnPenaltyArea(); }
float BaseBehaviour::MyOffsideLine() const { return model().MyOffsideLine(); }
float BaseBehaviour::TheirOffsideLine() const { return model().TheirOffsideLine(); }
// The view angle comes from the caller and is not read from MyViewAngle(), so the question can
// also be put for a width that is not in force.
AngleDeg BaseBehaviour::GetBestRelHeadAngle(AngleDeg my_view_angle) const {
  return model().GetBestRelHeadAngle(my_view_angle);
}
