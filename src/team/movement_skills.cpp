#include "team/my_behaviour.h"

Bool WW_GET_BALL_SIMPLE_PREDICTION = FALSE;
int WW_GET_BALL_PREDICTED_CYCLES = 10;
int WW_GET_BALL_MAX_PREDICTED_CYCLES = 10;

float MP_IloczynSkalarny(Vector a, Vector b) { return a.x * b.x + a.y * b.y; }

void MyBehaviour::PR_go_to_point(Vector, float, float, Bool, Bool) {}
void MyBehaviour::PR_get_ball() {}
int MyBehaviour::SearchBallWithNeckAndBody() { return CMD_none; }
int MyBehaviour::ScanFieldWithBody() { return CMD_none; }
int MyBehaviour::ScanFieldWithNeck() { return CMD_none; }
int MyBehaviour::ScanFieldNearBallWithNeck() { return CMD_none; }
int MyBehaviour::ScanFieldWithNeckNearPos(Vector) { return CMD_none; }
