#include "team/my_behaviour.h"

void MyBehaviour::Goalie_Behave() {}
void MyBehaviour::Goalie_BeforeKickOff() {}
void MyBehaviour::Goalie_PlayOn() {}
void MyBehaviour::Goalie_GoalKick() {}
void MyBehaviour::Goalie_GoalieFreeKick() {}
void MyBehaviour::Greetings() {}
void MyBehaviour::Turn(float) {}
void MyBehaviour::TurnNeck(float) {}
void MyBehaviour::ClearTurn() {}
void MyBehaviour::Dash(float) {}
void MyBehaviour::Dash2Point(Vector, float) {}
float MyBehaviour::Correct(float angle) { return angle; }
Bool MyBehaviour::BadAngle(float, float) const { return FALSE; }
Vector MyBehaviour::Home() const { return Vector(); }
float MyBehaviour::EndX() const { return -52.5f; }
Vector MyBehaviour::MyEndPosition() const { return Vector(); }
Vector MyBehaviour::BallShotEndPoint() const { return Vector(); }
Vector MyBehaviour::WhereToDash() const { return Vector(); }
Bool MyBehaviour::WhereAmI() const { return FALSE; }
Bool MyBehaviour::WhereIsBall() const { return FALSE; }
void MyBehaviour::RefreshMemory() {}
Vector MyBehaviour::PP_TeammateToPassWithMem(Unum) { return Vector(); }
void MyBehaviour::PP_Pass(Vector) {}
float MyBehaviour::Distance(Vector a, Vector b) { return (a - b).mod(); }
float MyBehaviour::Wyznacznik(Vector, Vector, Vector) { return 0; }
void MyBehaviour::CatchBan(Bool) {}
