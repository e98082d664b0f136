/*
 * Builds a frame's picture as one string of SVG elements. FrameSvg paints grass, field lines, the
 * screen's drawings and then the objects, so later layers cover earlier ones. Small helpers each
 * return one finished element, or an empty string for a record that cannot be shown, and the
 * callers simply append the result. Helpers take field metres, and FieldToSvg turns positions into
 * pixels, so no caller scales anything itself. Nothing is kept between calls.
 */
#include "viewer/frame_svg.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "foundation/field_geometry.h"

namespace viewer {

namespace {

// The goal is drawn at the server's default goal_width.
constexpr double kGoalHalfWidth = 7.01;
constexpr double kSpotRadius = 0.3;

constexpr double kPlayerRadius = 1;
constexpr double kBallRadius = 0.5;
constexpr double kBodyLineLength = 1.8;
constexpr double kNeckLineLength = 4;
// A velocity arrow reaches where the object would be this many cycles on, undecayed.
constexpr double kVelocityArrowCycles = 3;

// The position in this list is the colour index that records carry, so reordering it recolours
// existing drawings.
constexpr const char *kPalette[] = {"black", "red",    "blue",   "yellow", "magenta",
                                    "cyan",  "orange", "purple", "brown",  "white"};
constexpr int kPaletteSize = sizeof kPalette / sizeof kPalette[0];

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesToRadians = kPi / 180;

std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The margin lies on both sides, so it adds 10 metres, or 80 pixels, to each dimension.
double width_px() { return (2 * (kFieldHalfLength + kSvgMarginMetres)) * kSvgPixelsPerMetre; }
double height_px() { return (2 * (kFieldHalfWidth + kSvgMarginMetres)) * kSvgPixelsPerMetre; }

// A NaN or an infinity would be printed as a word, which SVG does not accept as a coordinate.
bool finite(std::initializer_list<float> values) {
  for (const float value : values)
    if (!std::isfinite(value)) return false;
  return true;
}

// style is pasted in as ready-made attributes, so it must be well formed; it may be empty.
std::string line(const char *css_class, double x1, double y1, double x2, double y2,
                 const std::string &style) {
  const SvgPoint from = FieldToSvg(x1, y1);
  const SvgPoint to = FieldToSvg(x2, y2);
  return std::string("<line class=\"") + css_class + "\" x1=\"" + number(from.x) + "\" y1=\"" +
         number(from.y) + "\" x2=\"" + number(to.x) + "\" y2=\"" + number(to.y) + "\" " + style +
         "/>\n";
}

// Only the centre goes through FieldToSvg. The radii are lengths and must be scaled without the
// margin's shift. Their sign is dropped because a record's extents may be negative, and SVG allows
// no negative radius.
std::string ellipse(const char *css_class, double x, double y, double rx, double ry,
                    const std::string &style) {
  const SvgPoint centre = FieldToSvg(x, y);
  return std::string("<ellipse class=\"") + css_class + "\" cx=\"" + number(centre.x) + "\" cy=\"" +
         number(centre.y) + "\" rx=\"" + number(std::fabs(rx) * kSvgPixelsPerMetre) + "\" ry=\"" +
         number(std::fabs(ry) * kSvgPixelsPerMetre) + "\" " + style + "/>\n";
}

// The corners may come in either order: field() passes the goal line as left even at the right
// end, where the box reaches back towards the centre. SVG needs the smaller corner and a positive
// size.
std::string rectangle(double left, double top, double right, double bottom) {
  const SvgPoint a = FieldToSvg(left, top);
  const SvgPoint b = FieldToSvg(right, bottom);
  return "<rect x=\"" + number(std::fmin(a.x, b.x)) + "\" y=\"" + number(std::fmin(a.y, b.y)) +
         "\" width=\"" + number(std::fabs(b.x - a.x)) + "\" height=\"" +
         number(std::fabs(b.y - a.y)) + "\"/>\n";
}

std::string field() {
  std::string svg = "<g class=\"field\" stroke=\"white\" stroke-width=\"1.5\" fill=\"none\">\n";
  svg += rectangle(-kFieldHalfLength, -kFieldHalfWidth, kFieldHalfLength, kFieldHalfWidth);
  svg += line("halfway", 0, -kFieldHalfWidth, 0, kFieldHalfWidth, "");
  svg += ellipse("centre-circle", 0, 0, kCentreCircleRadius, kCentreCircleRadius, "");
  // end mirrors both halves: subtracting end * depth goes into the field, adding it goes behind
  // the goal line. At the left end, -1, the penalty area thus runs from the goal line towards
  // larger x.
  for (const double end : {-1.0, 1.0}) {
    const double goal_line = end * kFieldHalfLength;
    svg += rectangle(goal_line, -kPenaltyAreaHalfWidth, goal_line - end * kPenaltyAreaDepth,
                     kPenaltyAreaHalfWidth);
    svg += rectangle(goal_line, -kGoalAreaHalfWidth, goal_line - end * kGoalAreaDepth,
                     kGoalAreaHalfWidth);
    svg += rectangle(goal_line, -kGoalHalfWidth, goal_line + end * kGoalDepth, kGoalHalfWidth);
    svg += ellipse("spot", goal_line - end * kPenaltySpotDistance, 0, kSpotRadius, kSpotRadius,
                   "fill=\"white\"");
  }
  svg += ellipse("spot", 0, 0, kSpotRadius, kSpotRadius, "fill=\"white\"");
  return svg + "</g>\n";
}

// dx and dy mean an offset to the far end for a line, but the two radii for an ellipse. Other
// types, clears among them, yield nothing.
std::string drawing(const DrawInfo &record) {
  if (!finite({record.x, record.y, record.dx, record.dy})) return {};
  const std::string style = "stroke=\"" + std::string(PaletteColour(record.color)) +
                            "\" stroke-width=\"1.5\" fill=\"none\"";
  switch (record.type) {
    case DRAW_line:
      return line("drawing", record.x, record.y, record.x + record.dx, record.y + record.dy, style);
    case DRAW_ellipse: return ellipse("drawing", record.x, record.y, record.dx, record.dy, style);
    default: return {};
  }
}

struct ObjectStyle {
  const char *css_class;
  const char *fill;
  double radius;
};

// When this returns false, style has not been set and must not be read. Type values outside the
// enumeration leave the switch and end there too.
bool object_style(MyObjType type, ObjectStyle &style) {
  switch (type) {
    case OT_player: style = {"self", "gold", kPlayerRadius}; return true;
    case OT_ball: style = {"ball", "white", kBallRadius}; return true;
    case OT_teammate: style = {"teammate", "royalblue", kPlayerRadius}; return true;
    case OT_opponent: style = {"opponent", "crimson", kPlayerRadius}; return true;
    case OT_teamless: style = {"teamless", "gray", kPlayerRadius}; return true;
    case OT_none: break;
  }
  return false;
}

// angle is in degrees and absolute on the field: the neck's angle is not added to the body's. As y
// points down, 90 points to the bottom of the picture and growing angles turn clockwise.
std::string direction(const char *css_class, const ObjInfo &object, float angle, double length,
                      const char *style) {
  const double radians = angle * kDegreesToRadians;
  return line(css_class, object.x, object.y, object.x + length * std::cos(radians),
              object.y + length * std::sin(radians), style);
}

std::string object(const ObjInfo &record) {
  ObjectStyle style;
  // The type is tested first, so style is filled in before anything below uses it.
  if (!object_style(record.type, style) || !finite({record.x, record.y})) return {};
  std::string svg = ellipse(style.css_class, record.x, record.y, style.radius, style.radius,
                            std::string("fill=\"") + style.fill + "\" stroke=\"black\"");
  // Each flag guards its own part, so a missing or non-finite body angle costs only this line, not
  // the whole object.
  if (record.bc && finite({record.body}))
    svg += direction("body", record, record.body, kBodyLineLength,
                     "stroke=\"black\" stroke-width=\"2\"");
  if (record.nc && finite({record.neck}))
    svg += direction("neck", record, record.neck, kNeckLineLength,
                     "stroke=\"black\" stroke-dasharray=\"3,2\"");
  // A velocity of 0.5 metres per cycle gives an arrow of 1.5 metres. Its head is the marker that
  // FrameSvg defines under the id "arrow"; the two names must match.
  if (record.vc && finite({record.dx, record.dy}))
    svg += line("velocity", record.x, record.y, record.x + kVelocityArrowCycles * record.dx,
                record.y + kVelocityArrowCycles * record.dy,
                "stroke=\"black\" marker-end=\"url(#arrow)\"");
  return svg;
}

// The text goes into the XML unescaped. It consists of fixed words and numbers; anything freer
// added here would need escaping.
std::string title(const Frame &frame) {
  const bool right = frame.sender.side == Side::kRight;
  const std::string side = right ? "right" : "left";
  std::string text = frame.special
                         ? "special batch " + std::to_string(frame.index) + ", " + side + " side"
                         : "player " + std::to_string(frame.sender.number) + " " + side +
                               ", frame " + std::to_string(frame.index);
  if (right) text += ", as it believes: its own mirrored frame, own goal on the left";
  return text;
}

}  // namespace

// The field's corner at minus both half sizes lands on pixel (40, 40), the 5 metre margin at 8
// pixels per metre.
SvgPoint FieldToSvg(double x, double y) {
  return {(x + kFieldHalfLength + kSvgMarginMetres) * kSvgPixelsPerMetre,
          (y + kFieldHalfWidth + kSvgMarginMetres) * kSvgPixelsPerMetre};
}

const char *PaletteColour(int index) {
  // In C++ the remainder of a negative number is negative, hence the second step: -1 becomes 9,
  // white, and 12 becomes 2, blue.
  return kPalette[((index % kPaletteSize) + kPaletteSize) % kPaletteSize];
}

std::string FrameSvg(const Frame &frame) {
  const std::string caption = title(frame);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width_px()) +
         "\" height=\"" + number(height_px()) + "\">\n";
  svg += "<title>" + caption + "</title>\n";
  svg +=
      "<defs><marker id=\"arrow\" markerWidth=\"6\" markerHeight=\"6\" refX=\"6\" refY=\"3\" "
      "orient=\"auto\"><path d=\"M0,0 L6,3 L0,6 z\" fill=\"black\"/></marker></defs>\n";
  svg += "<rect class=\"grass\" x=\"0\" y=\"0\" width=\"" + number(width_px()) + "\" height=\"" +
         number(height_px()) + "\" fill=\"forestgreen\"/>\n";
  svg += field();
  svg += "<g class=\"drawings\">\n";
  // screen rather than drawings, as it also holds what earlier frames drew and has the clears
  // applied.
  for (const DrawInfo &record : frame.screen) svg += drawing(record);
  svg += "</g>\n<g class=\"objects\">\n";
  for (const ObjInfo &record : frame.objects) svg += object(record);
  svg += "</g>\n<text x=\"8\" y=\"20\" fill=\"white\">" + caption + "</text>\n</svg>\n";
  return svg;
}

// The zero padding makes names sort in frame order up to index 999999; larger ones just grow
// longer. The buffer holds even the longest int values.
std::string SvgFileName(const Frame &frame) {
  char name[64];
  const char side = SideLetter(frame.sender.side);
  if (frame.special)
    std::snprintf(name, sizeof name, "%c_special_%06d.svg", side, frame.index);
  else
    std::snprintf(name, sizeof name, "%c%d_%06d.svg", side, frame.sender.number, frame.index);
  return name;
}

}  // namespace viewer
