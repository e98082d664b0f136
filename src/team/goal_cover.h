#pragma once

#include <optional>

#include "foundation/vector.h"

// Where the goalie stands to cover its goal, and how it dashes to save a shot: the geometry
// behind the stronger play's goalie. Our goal line is at x = -kFieldHalfLength. A shot is
// the ball leaving at a fixed speed for any point of the goal mouth; the goalie sees it a
// cycle late, then runs along its body's line (forward or back dashes) and catches the ball
// within reach. The server catches only in front of the body; a kick takes the ball on either
// side, from nearer.
namespace goal_cover {

// How the goalie moves and how far it catches.
struct Keeper {
  float accel = 0.6f;  // what a full dash (max_power) adds to its speed
  float decay = 0.4f;
  float speed_max = 1;
  float reach = 1;       // catching, the ball in front of the body
  float kick_reach = 1;  // kicking, anywhere round it
};

// How far the goalie gets from rest in cycles full dashes.
float DashReach(const Keeper &k, int cycles);

// The worst, over shots from ball at shot_speed to points across the goal mouth, of how much
// nearer than its reach the goalie at place can come to the ball before it crosses the line,
// in metres; negative when that shot beats it.
float WorstMargin(const Keeper &k, Vector place, Vector ball, float shot_speed);

// The goalie's place on the bisector of the angle the posts make at the ball, between the
// posts and in our penalty area, min_depth to max_depth out from the goal line: the deepest
// one whose worst margin reaches enough; else the one with the best margin, less a little for
// each metre from the goalie at me, so that it does not dart between places that are
// nearly as good. Halfway to a ball nearer than min_depth.
Vector CoverPlace(const Keeper &k, Vector ball, Vector me, float shot_speed, float min_depth,
                  float max_depth, float enough);

// The dash power, along the body's line, that brings the goalie at me (moving at my_vel)
// soonest where it catches the rolling ball (or else kicks it) before it crosses the goal
// line; none when no dash does.
std::optional<float> SaveDash(const Keeper &k, Vector me, Vector my_vel, AngleDeg body, Vector ball,
                              Vector ball_vel);

// When no dash along the body saves: the direction to turn to now, and run along after, that
// meets the ball in front of the body before the line; none when that fails too.
std::optional<AngleDeg> SaveTurn(const Keeper &k, Vector me, Vector my_vel, Vector ball,
                                 Vector ball_vel);

// The last try: the full dash along the body's line towards where the ball comes nearest;
// none when the ball is over the line at once.
std::optional<float> ChaseDash(const Keeper &k, Vector me, Vector my_vel, AngleDeg body,
                               Vector ball, Vector ball_vel);

}  // namespace goal_cover
