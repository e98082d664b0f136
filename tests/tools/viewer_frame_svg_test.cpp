// The pictures: field coordinates to pixels, the objects and drawings of a frame, and
// what a player's screen holds from frame to frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/svg_reader.h"
#include "support/temp_dir.h"
#include "tools/viewer_payloads.h"
#include "viewer/frame_svg.h"
#include "viewer/viewer.h"

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using viewer::FieldToSvg;
using viewer::Frame;
using viewer::FrameSvg;
using viewer::PaletteColour;
using viewer::Side;
using viewer::SvgFileName;
using viewer_test::BatchEnd;
using viewer_test::Clear;
using viewer_test::Document;
using viewer_test::Element;
using viewer_test::Ellipse;
using viewer_test::Line;
using viewer_test::Payload;
using viewer_test::ReadSvg;

// Rounding to two decimals moves a value by at most 0.005, so this tolerance accepts the rounding
// and little else.
constexpr double kPixel = 0.01;  // the pictures carry two decimals

// A point on the field in metres and the pixel it must land on.
struct MappingCase {
  double x, y;
  double svg_x, svg_y;
};

// The y axis is not flipped: field y grows downwards as it does in SVG, so y = 5 lands at 352,
// below the centre's 312. The comparison can be exact because the function returns unrounded
// values and the offsets and the factor 8 have exact binary forms.
TEST(FieldToSvg, PutsTheFieldInsideAFiveMetreMarginAtEightPixelsAMetre) {
  // svg = (field + half field + 5 m) * 8: x + 57.5, y + 39.
  const MappingCase cases[] = {
      {0, 0, 460, 312},
      {-52.5, -34, 40, 40},
      {52.5, 34, 880, 584},
      {-10, 5, 380, 352},
  };
  for (const MappingCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_DOUBLE_EQ(FieldToSvg(c.x, c.y).x, c.svg_x);
    EXPECT_DOUBLE_EQ(FieldToSvg(c.x, c.y).y, c.svg_y);
  }
}

// The index is taken modulo ten and a negative remainder is moved up by ten: 15 gives 5, cyan, and
// -1 gives 9, white.
TEST(PaletteColour, WrapsAnyIndexOntoTheTenColours) {
  EXPECT_STREQ(PaletteColour(0), "black");
  EXPECT_STREQ(PaletteColour(4), "magenta");
  EXPECT_STREQ(PaletteColour(5), "cyan");
  EXPECT_STREQ(PaletteColour(15), "cyan");
  EXPECT_STREQ(PaletteColour(-1), "white");
  // The smallest int is written as a difference because 2147483648 does not fit an int. It also
  // has no positive counterpart, so wrapping by way of an absolute value would overflow here.
  EXPECT_STREQ(PaletteColour(-2147483647 - 1),
               PaletteColour(2));  // -2^31 % 10 is -8, which wraps to 2
}

// Compares the centre of an ellipse, in pixels.
void ExpectAt(const Element &e, double x, double y) {
  EXPECT_NEAR(e.Number("cx"), x, kPixel);
  EXPECT_NEAR(e.Number("cy"), y, kPixel);
}

// The order of the ends matters: a line drawn from its far end back to its start fails.
void ExpectLine(const Element &e, double x1, double y1, double x2, double y2) {
  EXPECT_NEAR(e.Number("x1"), x1, kPixel);
  EXPECT_NEAR(e.Number("y1"), y1, kPixel);
  EXPECT_NEAR(e.Number("x2"), x2, kPixel);
  EXPECT_NEAR(e.Number("y2"), y2, kPixel);
}

// A left player at (-10, 5), body 90, neck 0, with its 45-degree view cone drawn.
Frame ViewConeFrame() {
  // Shared by the two FrameSvg tests, the second of which changes only the sender and the index.
  // The expected pixels in both depend on these numbers.
  Frame frame;
  frame.sender = {7, Side::kLeft};
  frame.index = 3;
  const float reach = 20 * std::sqrt(0.5f);  // 20 m at 45 degrees: 14.14 along each axis
  // The last three values of an object tell whether its velocity, its body angle and its neck
  // angle are known. Here the ball alone has a known velocity, the player has both angles, and the
  // opponent at (30, 10) has its body angle.
  frame.objects = {
      {OT_player, -10, 5, 0, 0, 90, 0, 0, 1, 1},    {OT_ball, 0, 0, 1, -0.5f, 0, 0, 1, 0, 0},
      {OT_teammate, 10, -20, 0, 0, 0, 0, 0, 0, 0},  {OT_opponent, NAN, 3, 0, 0, 0, 0, 0, 0, 0},
      {OT_opponent, 30, 10, 0, 0, 180, 0, 0, 1, 0}, {OT_teamless, -40, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  // The picture is drawn from the screen, what the player has on display, and not from the frame's
  // own list of drawings, which the text log prints. The ellipse has a negative width and a
  // negative colour on purpose, to test both being put right.
  frame.screen = {Line(-10, 5, -10 + reach, 5 + reach, 5), Line(-10, 5, -10 + reach, 5 - reach, 5),
                  Ellipse(20, 0, -1, 2, -1)};
  return frame;
}

// Elements are looked up by tag and class, so the checks do not depend on where the field's own
// markings stand in the document. Expected pixels follow the mapping tested above: the teammate at
// (10, -20) gives (67.5 * 8, 19 * 8) = (540, 152).
TEST(FrameSvg, DrawsTheBelievedObjectsAndTheViewConeWhereTheFieldHasThem) {
  const Document svg = ReadSvg(FrameSvg(ViewConeFrame()));
  // Must hold before the elements are indexed, as a text that cannot be parsed may leave none.
  ASSERT_EQ(svg.error, "");
  // The root element spans field and margins: (105 + 10) * 8 = 920 wide and (68 + 10) * 8 = 624
  // high.
  EXPECT_DOUBLE_EQ(svg.elements[0].Number("width"), 920);
  EXPECT_DOUBLE_EQ(svg.elements[0].Number("height"), 624);

  const auto self = svg.All("ellipse", "self");
  ASSERT_EQ(self.size(), 1u);
  ExpectAt(*self[0], 380, 352);
  // Body 90 points down the picture 1.8 m: (-10, 6.8); the neck 4 m along x: (-6, 5).
  ASSERT_EQ(svg.All("line", "body").size(), 2u);
  // Lines come in the order of the objects, so the first is the player's own. The second belongs
  // to the opponent at (30, 10), the only other object whose body angle is known.
  ExpectLine(*svg.All("line", "body")[0], 380, 352, 380, 366.4);
  ASSERT_EQ(svg.All("line", "neck").size(), 1u);
  ExpectLine(*svg.All("line", "neck")[0], 380, 352, 412, 352);

  const auto ball = svg.All("ellipse", "ball");
  ASSERT_EQ(ball.size(), 1u);
  ExpectAt(*ball[0], 460, 312);
  // Three cycles of (1, -0.5) from the centre spot: (3, -1.5).
  ASSERT_EQ(svg.All("line", "velocity").size(), 1u);
  ExpectLine(*svg.All("line", "velocity")[0], 460, 312, 484, 300);

  ASSERT_EQ(svg.All("ellipse", "teammate").size(), 1u);
  ExpectAt(*svg.All("ellipse", "teammate")[0], 540, 152);
  // The opponent without a position is left out.
  ASSERT_EQ(svg.All("ellipse", "opponent").size(), 1u);
  // The one opponent left is the one at (30, 10): (87.5 * 8, 49 * 8). The other has NAN for x and
  // must not put a "nan" coordinate into the picture.
  ExpectAt(*svg.All("ellipse", "opponent")[0], 700, 392);
  ASSERT_EQ(svg.All("ellipse", "teamless").size(), 1u);
  ExpectAt(*svg.All("ellipse", "teamless")[0], 140, 312);

  // The cone's edges end at (4.14, 19.14) and (4.14, -9.14): (61.64 * 8, 58.14 * 8) and
  // (61.64 * 8, 29.86 * 8).
  const auto lines = svg.All("line", "drawing");
  ASSERT_EQ(lines.size(), 2u);
  // The expected pixels come from the unrounded edge: 4.1421 + 57.5 = 61.6421, times 8 is 493.137.
  // Starting from the rounded 61.64 would give 493.12, which is outside the tolerance.
  ExpectLine(*lines[0], 380, 352, 493.14, 465.14);
  ExpectLine(*lines[1], 380, 352, 493.14, 238.86);
  EXPECT_EQ(lines[0]->Attribute("stroke"), "cyan");
  const auto ellipses = svg.All("ellipse", "drawing");
  ASSERT_EQ(ellipses.size(), 1u);
  ExpectAt(*ellipses[0], 620, 312);
  // The extent of -1 m becomes a radius of 8 pixels, since SVG does not allow a negative radius.
  EXPECT_DOUBLE_EQ(ellipses[0]->Number("rx"), 8);
  EXPECT_DOUBLE_EQ(ellipses[0]->Number("ry"), 16);
  // Colour -1 wraps to the last of the ten, white.
  EXPECT_EQ(ellipses[0]->Attribute("stroke"), "white");

  const auto circle = svg.All("ellipse", "centre-circle");
  ASSERT_EQ(circle.size(), 1u);
  ExpectAt(*circle[0], 460, 312);
  EXPECT_NEAR(circle[0]->Number("rx"), 73.2, kPixel);  // 9.15 m
  // The title directly follows the root element, and the tests rely on finding it at index 1.
  ASSERT_EQ(svg.elements[1].name, "title");
  EXPECT_EQ(svg.elements[1].text, "player 7 left, frame 3");
}

// Only the title tells a right player's picture apart. The objects are those of the left player's
// frame and must land on the same pixels; turned round, the player at (-10, 5) would be at (10,
// -5), which is (540, 272) instead of (380, 352).
TEST(FrameSvg, SaysARightPlayerIsDrawnInItsOwnMirroredFrame) {
  Frame frame = ViewConeFrame();
  frame.sender = {4, Side::kRight};
  frame.index = 1;
  const Document svg = ReadSvg(FrameSvg(frame));
  ASSERT_EQ(svg.error, "");
  EXPECT_EQ(svg.elements[1].text,
            "player 4 right, frame 1, as it believes: its own mirrored frame, own goal on the "
            "left");
  // As it believes: no coordinate is turned round.
  ExpectAt(*svg.All("ellipse", "self").at(0), 380, 352);
}

// The index is padded to six digits, which keeps a player's pictures in order when sorted by name.
TEST(SvgFileName, NamesSideNumberAndFrame) {
  Frame frame;
  frame.sender = {7, Side::kLeft};
  frame.index = 123;
  EXPECT_EQ(SvgFileName(frame), "l7_000123.svg");
  frame.sender = {11, Side::kRight};
  frame.index = 0;
  EXPECT_EQ(SvgFileName(frame), "r11_000000.svg");
  frame.sender = {12, Side::kRight};
  // With this flag set the number 12 disappears from the name and "special" takes its place.
  frame.special = true;
  frame.index = 2;
  EXPECT_EQ(SvgFileName(frame), "r_special_000002.svg");
}

// Runs a viewer that writes its pictures into a directory of the test's own, then reads them back
// from disk.
class ViewerPictures : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a directory.
  void SetUp() override { ASSERT_TRUE(dir_.made()); }

  // A braced list gives the compiler nothing to deduce Record from, so such calls name it, as in
  // Send<DrawInfo>; a vector variable needs no name.
  template <typename Record>
  void Send(viewer::Viewer &viewer, long mtype, const std::vector<Record> &records) {
    const std::vector<unsigned char> bytes = Payload(records);
    viewer.Receive(mtype, bytes.data(), bytes.size());
  }

  // The colours of the drawn lines in one picture.
  std::vector<std::string> LineColours(const std::string &name) {
    std::ifstream in(dir_ / name);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const Document svg = ReadSvg(text);
    // Not an ASSERT, because those return without a value and compile only in functions returning
    // void.
    EXPECT_EQ(svg.error, "") << name;
    std::vector<std::string> colours;
    // Document order is drawing order, so the result can be compared as a sequence.
    for (const Element *line : svg.All("line", "drawing"))
      colours.push_back(line->Attribute("stroke"));
    return colours;
  }

  const TempDir dir_{"quorvex-viewer-svg"};
};

// Type 23 is a snapshot of player 2 on the left and 24 its drawings. A new snapshot starts a new
// frame but leaves the screen as it was; only a clear empties it. Frame 1 therefore shows red, and
// frame 2 the same red line with blue added.
TEST_F(ViewerPictures, AFrameShowsEverythingDrawnSinceThePlayersLastClear) {
  std::ostringstream log;
  viewer::ViewerOptions options;
  options.svg_dir = dir_.path().string();
  viewer::Viewer viewer(options, log);
  const std::vector<ObjInfo> snapshot = {{OT_player, 0, 0, 0, 0, 0, 0, 0, 1, 1}};
  Send(viewer, 23, snapshot);
  Send<DrawInfo>(viewer, 24, {Clear(), Line(0, 0, 10, 0, 1), BatchEnd()});
  Send(viewer, 23, snapshot);
  Send<DrawInfo>(viewer, 24, {Line(0, 0, 0, 10, 2), BatchEnd()});
  Send(viewer, 23, snapshot);
  // A clear takes effect at its place in the batch: the line of colour 6 before it is wiped
  // together with red and blue, and only colour 3, yellow, is left on the screen.
  Send<DrawInfo>(viewer, 24, {Line(0, 0, 0, -10, 6), Clear(), Line(0, 0, -10, 0, 3), BatchEnd()});
  // A special batch has its own picture and index. It arrives while player 2's third frame is open
  // and must not add its purple line to it.
  Send<DrawInfo>(viewer, 124, {Line(0, 0, 5, 5, 7), BatchEnd()});
  // The third frame is still open; only the end writes it.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "l2_000003.svg"));
  viewer.Finish();

  EXPECT_THAT(LineColours("l2_000001.svg"), ElementsAre("red"));
  EXPECT_THAT(LineColours("l2_000002.svg"), ElementsAre("red", "blue"));
  EXPECT_THAT(LineColours("l2_000003.svg"), ElementsAre("yellow"));
  EXPECT_THAT(LineColours("l_special_000001.svg"), ElementsAre("purple"));
  std::vector<std::string> files;
  // The directory is listed in no fixed order, hence the unordered match. It also shows that no
  // picture is made for frame 0 when nothing came before the first snapshot.
  for (const auto &entry : std::filesystem::directory_iterator(dir_.path()))
    files.push_back(entry.path().filename());
  EXPECT_THAT(files, UnorderedElementsAre("l2_000001.svg", "l2_000002.svg", "l2_000003.svg",
                                          "l_special_000001.svg"));
}

// A picture that fails must not cost the log its block: the frame's text comes first and the
// complaint follows it.
TEST_F(ViewerPictures, SaysSoInTheLogWhenAPictureCannotBeWritten) {
  std::ostringstream log;
  viewer::ViewerOptions options;
  // The viewer does not create this directory itself, so opening the file in it fails.
  options.svg_dir = dir_ / "missing";
  viewer::Viewer viewer(options, log);
  // An empty snapshot of player 1 is enough to open frame 1, and Finish then tries to write it.
  Send<ObjInfo>(viewer, 13, {});
  viewer.Finish();
  EXPECT_EQ(log.str(),
            "frame 1 player 1 side l\ncannot write " + (dir_ / "missing/l1_000001.svg") + "\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

}  // namespace
