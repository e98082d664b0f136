// The team's drawings for the debugging viewer; each goes out with its own flush.
#include "team/my_behaviour.h"

namespace {

constexpr float kViewEdgeLength = 20;  // metres of each edge of the view cone
constexpr int kFreshViewColor = 5;     // the view of a sight not yet acted on
constexpr int kStaleViewColor = 4;
constexpr float kPlaceRadius = 1;
constexpr int kDefencePlaceColor = 0;
constexpr int kAttackPlaceColor = 1;

}  // namespace

void MyBehaviour::DrawFormationPositions() {
  // Only the teammates the model has lost: where they should be, in either formation.
  for (Unum n = kFirstUnum; n <= kLastUnum; ++n) {
    if (n == MyNumber() || TeammatePositionValid(n)) continue;
    DrawEllipse(FormationPos(n, FormObrona), kPlaceRadius, kDefencePlaceColor);
    DrawEllipse(FormationPos(n, FormAtak), kPlaceRadius, kAttackPlaceColor);
  }
  DrawFlush();
}

void MyBehaviour::DrawViewSector() {
  if (!MyConf()) return;
  const int color = FirstActionSinceLastSight() ? kFreshViewColor : kStaleViewColor;
  const Vector me = MyPos();
  const AngleDeg neck = MyNeckGlobalAng();
  const float half_width = MyViewAngle();
  DrawLine(me, me + Polar2Vector(kViewEdgeLength, neck + half_width), color);
  DrawLine(me, me + Polar2Vector(kViewEdgeLength, neck - half_width), color);
  DrawFlush();
}

void MyBehaviour::DrawCross(Vector point, int color, int radius) {
  const auto r = static_cast<float>(radius);
  DrawLine(point.x - r, point.y, point.x + r, point.y, color);
  DrawLine(point.x, point.y - r, point.x, point.y + r, color);
  DrawFlush();
}

void MyBehaviour::DrawCircle(Vector point, int color, int radius) {
  DrawEllipse(point, static_cast<float>(radius), color);
  DrawFlush();
}
