#include "perception/field_markers.h"

#include "config/server_params.h"
#include "foundation/field_geometry.h"

namespace {

// The flags beyond the lines stand this far outside them.
constexpr float kOutsideMargin = 5;
constexpr float kOutsideX = kFieldHalfLength + kOutsideMargin;
constexpr float kOutsideY = kFieldHalfWidth + kOutsideMargin;

// Goal-post flags are left as zero here: their y depends on the server's goal width.
constexpr Vector kMarkers[kMarkerCount] = {
    {-kFieldHalfLength, 0},
    {kFieldHalfLength, 0},
    {0, 0},
    {0, -kFieldHalfWidth},
    {0, kFieldHalfWidth},
    {-kFieldHalfLength, -kFieldHalfWidth},
    {-kFieldHalfLength, kFieldHalfWidth},
    {kFieldHalfLength, -kFieldHalfWidth},
    {kFieldHalfLength, kFieldHalfWidth},
    {-kPenaltyAreaLineX, -kPenaltyAreaHalfWidth},
    {-kPenaltyAreaLineX, 0},
    {-kPenaltyAreaLineX, kPenaltyAreaHalfWidth},
    {kPenaltyAreaLineX, -kPenaltyAreaHalfWidth},
    {kPenaltyAreaLineX, 0},
    {kPenaltyAreaLineX, kPenaltyAreaHalfWidth},
    {-kFieldHalfLength, 0},
    {-kFieldHalfLength, 0},
    {kFieldHalfLength, 0},
    {kFieldHalfLength, 0},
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
    {-kFieldHalfLength, 0}, {kFieldHalfLength, 0}, {0, -kFieldHalfWidth}, {0, kFieldHalfWidth}};

}  // namespace

Vector MarkerPosition(MarkerType m) {
  const float half_goal = SP_goal_width / 2;
  switch (m) {
    case Flag_GLT: return Vector(-kFieldHalfLength, -half_goal);
    case Flag_GLB: return Vector(-kFieldHalfLength, half_goal);
    case Flag_GRT: return Vector(kFieldHalfLength, -half_goal);
    case Flag_GRB: return Vector(kFieldHalfLength, half_goal);
    default: return m >= 0 && m < kMarkerCount ? kMarkers[m] : Vector();
  }
}

Vector LinePosition(SideLine l) { return l >= 0 && l < kLineCount ? kLines[l] : Vector(); }
