// The per-player queries of the behaviour facade, in three forms: by side and number (this
// player itself answers from its self state), by object, and by number on either side.
#include "action/base_behaviour.h"
#include "foundation/diagnostics.h"
#include "runtime/base_player.h"
#include "world/base_model.h"

namespace {

// A query on an object the model does not hold: reported, answered with zero.
bool missing(const PlayerObject *player) {
  // A found player passes silently. The callers put this test in front of the dereference, so the
  // object is touched only when the answer is false.
  if (player) return false;
  // After the report the query still returns a value, so a caller that ignores validity goes on
  // with zeros.
  my_error("Call to method of non existing player");
  return true;
}

}  // namespace

// Both parts must match, because the two teams use the same numbers. For player 7 on side 'l',
// ('l', 7) is this player and ('r', 7) is an opponent.
bool BaseBehaviour::is_me(char side, Unum n) const { return side == MySide() && n == MyNumber(); }

// Sets the pattern for the side-and-number queries: this player is answered from its self state
// without a lookup, and anyone else is fetched with GetPlayer and handed to the by-object
// overload, which deals with a null pointer.
float BaseBehaviour::PlayerPositionValid(char side, Unum n) const {
  return is_me(side, n) ? MyConf() : PlayerPositionValid(GetPlayer(side, n));
}

Vector BaseBehaviour::PlayerAbsolutePosition(char side, Unum n) const {
  return is_me(side, n) ? MyPos() : PlayerAbsolutePosition(GetPlayer(side, n));
}

// Measured from the named player to p. For this player that is the plain DistanceTo(p), which does
// not go through the position check of the by-object form.
float BaseBehaviour::PlayerDistanceTo(char side, Unum n, Vector p) const {
  return is_me(side, n) ? DistanceTo(p) : PlayerDistanceTo(GetPlayer(side, n), p);
}

// The distance is from this player, so its distance to itself is 0 by definition. The same 0 comes
// back for a player that is not held, though that case is also reported.
float BaseBehaviour::PlayerDistance(char side, Unum n) const {
  return is_me(side, n) ? 0 : PlayerDistance(GetPlayer(side, n));
}

// There is no direction from a point to itself; 0 stands in as a neutral answer, so callers that
// loop over a whole team need no special case.
AngleDeg BaseBehaviour::PlayerAngleFromBody(char side, Unum n) const {
  return is_me(side, n) ? 0 : PlayerAngleFromBody(GetPlayer(side, n));
}

AngleDeg BaseBehaviour::PlayerAngleFromNeck(char side, Unum n) const {
  return is_me(side, n) ? 0 : PlayerAngleFromNeck(GetPlayer(side, n));
}

// This player is the origin of its own relative frame, hence the zero vector.
Vector BaseBehaviour::PlayerRelativeToBodyPosition(char side, Unum n) const {
  return is_me(side, n) ? Vector() : PlayerRelativeToBodyPosition(GetPlayer(side, n));
}

Vector BaseBehaviour::PlayerRelativeToNeckPosition(char side, Unum n) const {
  return is_me(side, n) ? Vector() : PlayerRelativeToNeckPosition(GetPlayer(side, n));
}

float BaseBehaviour::PlayerX(char side, Unum n) const {
  return is_me(side, n) ? MyX() : PlayerX(GetPlayer(side, n));
}

float BaseBehaviour::PlayerY(char side, Unum n) const {
  return is_me(side, n) ? MyY() : PlayerY(GetPlayer(side, n));
}

float BaseBehaviour::PlayerSpeed(char side, Unum n) const {
  return is_me(side, n) ? MySpeed() : PlayerSpeed(GetPlayer(side, n));
}

AngleDeg BaseBehaviour::PlayerRelativeToBodyHeading(char side, Unum n) const {
  return is_me(side, n) ? 0 : PlayerRelativeToBodyHeading(GetPlayer(side, n));
}

AngleDeg BaseBehaviour::PlayerRelativeToNeckHeading(char side, Unum n) const {
  return is_me(side, n) ? 0 : PlayerRelativeToNeckHeading(GetPlayer(side, n));
}

// The absolute heading is the direction of movement, so this player answers with MyDir() and not
// with its body angle.
AngleDeg BaseBehaviour::PlayerAbsoluteHeading(char side, Unum n) const {
  return is_me(side, n) ? MyDir() : PlayerAbsoluteHeading(GetPlayer(side, n));
}

Vector BaseBehaviour::PlayerAbsoluteVelocity(char side, Unum n) const {
  return is_me(side, n) ? MyVel() : PlayerAbsoluteVelocity(GetPlayer(side, n));
}

Vector BaseBehaviour::PlayerRelativeToBodyVelocity(char side, Unum n) const {
  return is_me(side, n) ? Polar2Vector(MySpeed(), 0)
                        : PlayerRelativeToBodyVelocity(GetPlayer(side, n));
}

Vector BaseBehaviour::PlayerRelativeToNeckVelocity(char side, Unum n) const {
  return is_me(side, n) ? Polar2Vector(MySpeed(), 0)
                        : PlayerRelativeToNeckVelocity(GetPlayer(side, n));
}

float BaseBehaviour::PlayerVelocityValid(char side, Unum n) const {
  return is_me(side, n) ? MyVelConf() : PlayerVelocityValid(GetPlayer(side, n));
}

// The first "Body" in the name is the frame, this player's body, and the second is the angle being
// measured. Its own body measured against itself is 0.
AngleDeg BaseBehaviour::PlayerRelativeToBodyBodyAngle(char side, Unum n) const {
  return is_me(side, n) ? 0 : PlayerRelativeToBodyBodyAngle(GetPlayer(side, n));
}

// The neck's global angle is the body's plus the relative neck angle, so seen from the neck the
// body lies the opposite way. With the body at 30 and the neck turned by 20, the neck points to 50
// and the answer is 30 - 50 = -20.
AngleDeg BaseBehaviour::PlayerRelativeToNeckBodyAngle(char side, Unum n) const {
  return is_me(side, n) ? -MyNeckRelAng() : PlayerRelativeToNeckBodyAngle(GetPlayer(side, n));
}

// The mirror case of PlayerRelativeToNeckBodyAngle: with the same body at 30 and neck at 50, the
// neck is +20 from the body.
AngleDeg BaseBehaviour::PlayerRelativeToBodyNeckAngle(char side, Unum n) const {
  return is_me(side, n) ? MyNeckRelAng() : PlayerRelativeToBodyNeckAngle(GetPlayer(side, n));
}

AngleDeg BaseBehaviour::PlayerRelativeToNeckNeckAngle(char side, Unum n) const {
  return is_me(side, n) ? 0 : PlayerRelativeToNeckNeckAngle(GetPlayer(side, n));
}

// For this player the same value as PlayerRelativeToBodyNeckAngle, since the reference body is its
// own. For others the two queries call different PlayerObject methods, so do not swap one for the
// other.
AngleDeg BaseBehaviour::PlayerRelativeNeckAngle(char side, Unum n) const {
  return is_me(side, n) ? MyNeckRelAng() : PlayerRelativeNeckAngle(GetPlayer(side, n));
}

AngleDeg BaseBehaviour::PlayerAbsoluteBodyAngle(char side, Unum n) const {
  return is_me(side, n) ? MyBodyAng() : PlayerAbsoluteBodyAngle(GetPlayer(side, n));
}

// The self state has no separate confidence for the body angle here, so the one for the position
// stands for it.
float BaseBehaviour::PlayerBodyAngleValid(char side, Unum n) const {
  return is_me(side, n) ? MyConf() : PlayerBodyAngleValid(GetPlayer(side, n));
}

AngleDeg BaseBehaviour::PlayerAbsoluteNeckAngle(char side, Unum n) const {
  return is_me(side, n) ? MyNeckGlobalAng() : PlayerAbsoluteNeckAngle(GetPlayer(side, n));
}

// As with the body angle, MyConf() answers for this player's neck.
float BaseBehaviour::PlayerNeckAngleValid(char side, Unum n) const {
  return is_me(side, n) ? MyConf() : PlayerNeckAngleValid(GetPlayer(side, n));
}

// Asking about validity is how a caller finds out whether a player is known, so a null pointer is
// an ordinary answer of 0 here and is not reported. The velocity, body angle and neck angle
// validity queries do the same.
float BaseBehaviour::PlayerPositionValid(const PlayerObject *player) const {
  return player ? player->pos_valid() : 0;
}

// The zero vector returned for a missing player looks like any real position. Ask
// PlayerPositionValid first to tell the two apart.
Vector BaseBehaviour::PlayerAbsolutePosition(const PlayerObject *player) const {
  return missing(player) ? Vector() : player->get_abs_pos();
}

// Two different cases: a null player is reported and answered with 0, while a held player without
// a valid position is reported and then measured from its stored gpos all the same. So a nonzero
// distance is no proof that the position was valid.
float BaseBehaviour::PlayerDistanceTo(const PlayerObject *player, Vector p) const {
  if (missing(player)) return 0;
  if (!player->pos_valid()) my_error("can't get distance from invalid player");
  return player->gpos.dist(p);
}

// Values that depend on where this player is or how it is turned need the self state, so the
// active model is passed along. The absolute queries, such as PlayerX or PlayerAbsoluteVelocity,
// call the object without it.
float BaseBehaviour::PlayerDistance(const PlayerObject *player) const {
  return missing(player) ? 0 : player->get_dist(model());
}

AngleDeg BaseBehaviour::PlayerAngleFromBody(const PlayerObject *player) const {
  return missing(player) ? 0 : player->get_ang_from_body(model());
}

AngleDeg BaseBehaviour::PlayerAngleFromNeck(const PlayerObject *player) const {
  return missing(player) ? 0 : player->get_ang_from_neck(model());
}

Vector BaseBehaviour::PlayerRelativeToBodyPosition(const PlayerObject *player) const {
  return missing(player) ? Vector() : player->get_rel_to_body_pos(model());
}

Vector BaseBehaviour::PlayerRelativeToNeckPosition(const PlayerObject *player) const {
  return missing(player) ? Vector() : player->get_rel_to_neck_pos(model());
}

float BaseBehaviour::PlayerX(const PlayerObject *player) const {
  return missing(player) ? 0 : player->get_x();
}

float BaseBehaviour::PlayerY(const PlayerObject *player) const {
  return missing(player) ? 0 : player->get_y();
}

float BaseBehaviour::PlayerSpeed(const PlayerObject *player) const {
  return missing(player) ? 0 : player->get_speed();
}

AngleDeg BaseBehaviour::PlayerRelativeToBodyHeading(const PlayerObject *player) const {
  return missing(player) ? 0 : player->get_rel_to_body_heading(model());
}

AngleDeg BaseBehaviour::PlayerRelativeToNeckHeading(const PlayerObject *player) const {
  return missing(player) ? 0 : player->get_rel_to_neck_heading(model());
}

// A 0 can be a true heading or the answer for a missing player; PlayerVelocityValid tells which.
AngleDeg BaseBehaviour::PlayerAbsoluteHeading(const PlayerObject *player) const {
  return missing(player) ? 0 : player->get_abs_heading();
}

Vector BaseBehaviour::PlayerAbsoluteVelocity(const PlayerObject *player) const {
  return missing(player) ? Vector() : player->get_abs_vel();
}

Vector BaseBehaviour::PlayerRelativeToBodyVelocity(const PlayerObject *player) const {
  return missing(player) ? Vector() : player->get_rel_to_body_vel(model());
}

Vector BaseBehaviour::PlayerRelativeToNeckVelocity(const PlayerObject *player) const {
  return missing(player) ? Vector() : player->get_rel_to_neck_vel(model());
}

// Has its own confidence: a player with a valid position may still have no valid velocity, so test
// this one before using speed, heading or velocity.
float BaseBehaviour::PlayerVelocityValid(const PlayerObject *player) const {
  return player ? player->vel_valid() : 0;
}

AngleDeg BaseBehaviour::PlayerRelativeToBodyBodyAngle(const PlayerObject *player) const {
  return missing(player) ? 0 : player->get_rel_to_body_body_ang(model());
}

AngleDeg BaseBehaviour::PlayerRelativeToNeckBodyAngle(const PlayerObject *player) const {
  return missing(player) ? 0 : player->get_rel_to_neck_body_ang(model());
}

AngleDeg BaseBehaviour::PlayerRelativeToBodyNeckAngle(const PlayerObject *player) const {
  return missing(player) ? 0 : player->get_rel_to_body_neck_ang(model());
}

AngleDeg BaseBehaviour::PlayerRelativeToNeckNeckAngle(const PlayerObject *player) const {
  return missing(player) ? 0 : player->get_rel_to_neck_neck_ang(model());
}

AngleDeg BaseBehaviour::PlayerRelativeNeckAngle(const PlayerObject *player) const {
  return missing(player) ? 0 : player->get_neck_rel_ang(model());
}

// Pair it with PlayerBodyAngleValid, as player_record does, since a known position does not imply
// a known body angle.
AngleDeg BaseBehaviour::PlayerAbsoluteBodyAngle(const PlayerObject *player) const {
  return missing(player) ? 0 : player->get_abs_body_ang();
}

float BaseBehaviour::PlayerBodyAngleValid(const PlayerObject *player) const {
  return player ? player->body_ang_valid() : 0;
}

AngleDeg BaseBehaviour::PlayerAbsoluteNeckAngle(const PlayerObject *player) const {
  return missing(player) ? 0 : player->get_abs_neck_ang();
}

float BaseBehaviour::PlayerNeckAngleValid(const PlayerObject *player) const {
  return player ? player->neck_ang_valid() : 0;
}

// This query, the absolute position and the distance to a point go straight to the model. The
// other teammate queries run through the side-and-number forms, so only those use the self-state
// shortcut of is_me.
float BaseBehaviour::TeammatePositionValid(Unum n) const {
  return model().TeammatePositionValid(n);
}

Vector BaseBehaviour::TeammateAbsolutePosition(Unum n) const {
  return model().TeammateAbsolutePosition(n);
}

float BaseBehaviour::TeammateDistanceTo(Unum n, Vector p) const {
  return model().TeammateDistanceTo(n, p);
}

// With this player's own number the side matches too, so is_me holds and the result is 0. Code
// that looks for the nearest teammate this way must skip that number.
float BaseBehaviour::TeammateDistance(Unum n) const { return PlayerDistance(MySide(), n); }

AngleDeg BaseBehaviour::TeammateAngleFromBody(Unum n) const {
  return PlayerAngleFromBody(MySide(), n);
}

AngleDeg BaseBehaviour::TeammateAngleFromNeck(Unum n) const {
  return PlayerAngleFromNeck(MySide(), n);
}

Vector BaseBehaviour::TeammateRelativeToBodyPosition(Unum n) const {
  return PlayerRelativeToBodyPosition(MySide(), n);
}

Vector BaseBehaviour::TeammateRelativeToNeckPosition(Unum n) const {
  return PlayerRelativeToNeckPosition(MySide(), n);
}

float BaseBehaviour::TeammateX(Unum n) const { return PlayerX(MySide(), n); }

float BaseBehaviour::TeammateY(Unum n) const { return PlayerY(MySide(), n); }

float BaseBehaviour::TeammateSpeed(Unum n) const { return PlayerSpeed(MySide(), n); }

AngleDeg BaseBehaviour::TeammateRelativeToBodyHeading(Unum n) const {
  return PlayerRelativeToBodyHeading(MySide(), n);
}

AngleDeg BaseBehaviour::TeammateRelativeToNeckHeading(Unum n) const {
  return PlayerRelativeToNeckHeading(MySide(), n);
}

AngleDeg BaseBehaviour::TeammateAbsoluteHeading(Unum n) const {
  return PlayerAbsoluteHeading(MySide(), n);
}

Vector BaseBehaviour::TeammateAbsoluteVelocity(Unum n) const {
  return PlayerAbsoluteVelocity(MySide(), n);
}

Vector BaseBehaviour::TeammateRelativeToBodyVelocity(Unum n) const {
  return PlayerRelativeToBodyVelocity(MySide(), n);
}

Vector BaseBehaviour::TeammateRelativeToNeckVelocity(Unum n) const {
  return PlayerRelativeToNeckVelocity(MySide(), n);
}

float BaseBehaviour::TeammateVelocityValid(Unum n) const {
  return PlayerVelocityValid(MySide(), n);
}

AngleDeg BaseBehaviour::TeammateRelativeToBodyBodyAngle(Unum n) const {
  return PlayerRelativeToBodyBodyAngle(MySide(), n);
}

// Asked with this player's own number, this gives the negated relative neck angle, not 0.
AngleDeg BaseBehaviour::TeammateRelativeToNeckBodyAngle(Unum n) const {
  return PlayerRelativeToNeckBodyAngle(MySide(), n);
}

AngleDeg BaseBehaviour::TeammateRelativeToBodyNeckAngle(Unum n) const {
  return PlayerRelativeToBodyNeckAngle(MySide(), n);
}

AngleDeg BaseBehaviour::TeammateRelativeToNeckNeckAngle(Unum n) const {
  return PlayerRelativeToNeckNeckAngle(MySide(), n);
}

AngleDeg BaseBehaviour::TeammateRelativeNeckAngle(Unum n) const {
  return PlayerRelativeNeckAngle(MySide(), n);
}

AngleDeg BaseBehaviour::TeammateAbsoluteBodyAngle(Unum n) const {
  return PlayerAbsoluteBodyAngle(MySide(), n);
}

float BaseBehaviour::TeammateBodyAngleValid(Unum n) const {
  return PlayerBodyAngleValid(MySide(), n);
}

AngleDeg BaseBehaviour::TeammateAbsoluteNeckAngle(Unum n) const {
  return PlayerAbsoluteNeckAngle(MySide(), n);
}

// For this player's own number the answer is MyConf(); for any other number it is the object's
// neck confidence, or 0 when the teammate is not held.
float BaseBehaviour::TeammateNeckAngleValid(Unum n) const {
  return PlayerNeckAngleValid(MySide(), n);
}

// Like its teammate counterpart, this goes straight to the model, as do the absolute position and
// the distance to a point.
float BaseBehaviour::OpponentPositionValid(Unum n) const {
  return model().OpponentPositionValid(n);
}

Vector BaseBehaviour::OpponentAbsolutePosition(Unum n) const {
  return model().OpponentAbsolutePosition(n);
}

float BaseBehaviour::OpponentDistanceTo(Unum n, Vector p) const {
  return model().OpponentDistanceTo(n, p);
}

// As the side is the opponents', an opponent with this player's number is not mistaken for this
// player: is_me fails on the side and the object is looked up.
float BaseBehaviour::OpponentDistance(Unum n) const { return PlayerDistance(TheirSide(), n); }

AngleDeg BaseBehaviour::OpponentAngleFromBody(Unum n) const {
  return PlayerAngleFromBody(TheirSide(), n);
}

AngleDeg BaseBehaviour::OpponentAngleFromNeck(Unum n) const {
  return PlayerAngleFromNeck(TheirSide(), n);
}

Vector BaseBehaviour::OpponentRelativeToBodyPosition(Unum n) const {
  return PlayerRelativeToBodyPosition(TheirSide(), n);
}

Vector BaseBehaviour::OpponentRelativeToNeckPosition(Unum n) const {
  return PlayerRelativeToNeckPosition(TheirSide(), n);
}

float BaseBehaviour::OpponentX(Unum n) const { return PlayerX(TheirSide(), n); }

float BaseBehaviour::OpponentY(Unum n) const { return PlayerY(TheirSide(), n); }

float BaseBehaviour::OpponentSpeed(Unum n) const { return PlayerSpeed(TheirSide(), n); }

AngleDeg BaseBehaviour::OpponentRelativeToBodyHeading(Unum n) const {
  return PlayerRelativeToBodyHeading(TheirSide(), n);
}

AngleDeg BaseBehaviour::OpponentRelativeToNeckHeading(Unum n) const {
  return PlayerRelativeToNeckHeading(TheirSide(), n);
}

AngleDeg BaseBehaviour::OpponentAbsoluteHeading(Unum n) const {
  return PlayerAbsoluteHeading(TheirSide(), n);
}

Vector BaseBehaviour::OpponentAbsoluteVelocity(Unum n) const {
  return PlayerAbsoluteVelocity(TheirSide(), n);
}

Vector BaseBehaviour::OpponentRelativeToBodyVelocity(Unum n) const {
  return PlayerRelativeToBodyVelocity(TheirSide(), n);
}

Vector BaseBehaviour::OpponentRelativeToNeckVelocity(Unum n) const {
  return PlayerRelativeToNeckVelocity(TheirSide(), n);
}

// An opponent that is not held gives 0 here without a report, so this is the query to make before
// the velocity ones.
float BaseBehaviour::OpponentVelocityValid(Unum n) const {
  return PlayerVelocityValid(TheirSide(), n);
}

AngleDeg BaseBehaviour::OpponentRelativeToBodyBodyAngle(Unum n) const {
  return PlayerRelativeToBodyBodyAngle(TheirSide(), n);
}

AngleDeg BaseBehaviour::OpponentRelativeToNeckBodyAngle(Unum n) const {
  return PlayerRelativeToNeckBodyAngle(TheirSide(), n);
}

AngleDeg BaseBehaviour::OpponentRelativeToBodyNeckAngle(Unum n) const {
  return PlayerRelativeToBodyNeckAngle(TheirSide(), n);
}

AngleDeg BaseBehaviour::OpponentRelativeToNeckNeckAngle(Unum n) const {
  return PlayerRelativeToNeckNeckAngle(TheirSide(), n);
}

AngleDeg BaseBehaviour::OpponentRelativeNeckAngle(Unum n) const {
  return PlayerRelativeNeckAngle(TheirSide(), n);
}

// The angle is in the global frame; for the same body seen from this player use
// OpponentRelativeToBodyBodyAngle or OpponentRelativeToNeckBodyAngle.
AngleDeg BaseBehaviour::OpponentAbsoluteBodyAngle(Unum n) const {
  return PlayerAbsoluteBodyAngle(TheirSide(), n);
}

float BaseBehaviour::OpponentBodyAngleValid(Unum n) const {
  return PlayerBodyAngleValid(TheirSide(), n);
}

AngleDeg BaseBehaviour::OpponentAbsoluteNeckAngle(Unum n) const {
  return PlayerAbsoluteNeckAngle(TheirSide(), n);
}

// A neck angle of 0 from OpponentAbsoluteNeckAngle means something only when this is nonzero.
float BaseBehaviour::OpponentNeckAngleValid(Unum n) const {
  return PlayerNeckAngleValid(TheirSide(), n);
}
