#pragma once

#include <string>

#include "viewer/frame.h"

// A frame as an SVG picture of the field: the lines, the sender's believed objects and
// the drawings on its screen. Field coordinates map to pixels with y pointing down, as
// the field's own y does.

namespace viewer {

struct SvgPoint {
  double x = 0;
  double y = 0;
};

constexpr double kSvgPixelsPerMetre = 8;
constexpr double kSvgMarginMetres = 5;

SvgPoint FieldToSvg(double x, double y);

// The colour a drawing's colour index stands for.
const char *PaletteColour(int index);

std::string FrameSvg(const Frame &frame);

// "l7_000012.svg" for frame 12 of the left side's number 7; "r_special_000003.svg" for
// the right side's third special batch.
std::string SvgFileName(const Frame &frame);

}  // namespace viewer
