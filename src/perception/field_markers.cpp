#include "perception/field_markers.h"

#include "config/server_params.h"

namespace {

constexpr float kGoalLineX = 52.5f;
constexpr float kSideLineY = 34.0f;
constexpr float kPenaltyX = 36.0f;
constexpr float kPenaltyY = 20.16f;
constexpr float kOutsideX = 57.5f;  // the flags beyond the goal lines
constexpr float kOutsideY = 39.0f;  // the flags beyond the side lines

// Goal-post flags are left as zero here: their y depends on the server's goal width.
constexpr Vector kMarkers[kMarkerCount] = {
    {-kGoalLineX, 0},
    {kGoalLineX, 0},
    {0, 0},
    {0, -kSideLineY},
    {0, kSideLineY},
    {-kGoalLineX, -kSideLineY},
    {-kGoalLineX, kSideLineY},
    {kGoalLineX, -kSideLineY},
    {kGoalLineX, kSideLineY},
    {-kPenaltyX, -kPenaltyY},
    {-kPenaltyX, 0},
    {-kPenaltyX, kPenaltyY},
    {kPenaltyX, -kPenaltyY},
    {kPenaltyX, 0},
    {kPenaltyX, kPenaltyY},
    {-kGoalLineX, 0},
    {-kGoalLineX, 0},
    {kGoalLineX, 0},
    {kGoalLineX, 0},
    {-50, -kOutsideY},
    {-40, -kOutsideY},
    {-30, -kOutsideY},
    {-20, -kOutsideY},
    {-10, -kOutsideY},
    {0, -kOutsideY},
    {10, -kOutsideY},
    {20, -kOutsideY},
    {30, -kOutsideY},
    {40, -kOutsideY},
    {50, -kOutsideY},
    {-50, kOutsideY},
    {-40, kOutsideY},
    {-30, kOutsideY},
    {-20, kOutsideY},
    {-10, kOutsideY},
    {0, kOutsideY},
    {10, kOutsideY},
    {20, kOutsideY},
    {30, kOutsideY},
    {40, kOutsideY},
    {50, kOutsideY},
    {-kOutsideX, -30},
    {-kOutsideX, -20},
    {-kOutsideX, -10},
    {-kOutsideX, 0},
    {-kOutsideX, 10},
    {-kOutsideX, 20},
    {-kOutsideX, 30},
    {kOutsideX, -30},
    {kOutsideX, -20},
    {kOutsideX, -10},
    {kOutsideX, 0},
    {kOutsideX, 10},
    {kOutsideX, 20},
    {kOutsideX, 30},
};

constexpr Vector kLines[kLineCount] = {
    {-kGoalLineX, 0}, {kGoalLineX, 0}, {0, -kSideLineY}, {0, kSideLineY}};

}  // namespace

Vector MarkerPosition(MarkerType m) {
  const float half_goal = SP_goal_width / 2;
  switch (m) {
    case Flag_GLT: return Vector(-kGoalLineX, -half_goal);
    case Flag_GLB: return Vector(-kGoalLineX, half_goal);
    case Flag_GRT: return Vector(kGoalLineX, -half_goal);
    case Flag_GRB: return Vector(kGoalLineX, half_goal);
    default: return m >= 0 && m < kMarkerCount ? kMarkers[m] : Vector();
  }
}

Vector LinePosition(SideLine l) { return l >= 0 && l < kLineCount ? kLines[l] : Vector(); }
