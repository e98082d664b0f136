#pragma once

// The pitch's fixed measures in metres. Positions are for a team playing to the right: the
// own goal line lies at x = -kFieldHalfLength, the opponents' at +kFieldHalfLength. The
// goal's width is no fixed measure: it is the server's goal_width.

constexpr float kFieldHalfLength = 52.5f;  // centre to goal line
constexpr float kFieldHalfWidth = 34.0f;   // centre to side line

constexpr float kPenaltyAreaDepth = 16.5f;  // from the goal line into the field
constexpr float kPenaltyAreaHalfWidth = 20.16f;
constexpr float kGoalAreaDepth = 5.5f;
constexpr float kGoalAreaHalfWidth = 9.16f;
constexpr float kCentreCircleRadius = 9.15f;
constexpr float kPenaltySpotDistance = 11.0f;  // from the goal line
constexpr float kGoalDepth = 2.44f;  // the net behind the goal line, as the server builds it

// The areas' front lines at the opponents' end; the own ones are their negatives. A goal
// kick is taken from a front corner of the goal area.
constexpr float kPenaltyAreaLineX = kFieldHalfLength - kPenaltyAreaDepth;
constexpr float kGoalAreaLineX = kFieldHalfLength - kGoalAreaDepth;
