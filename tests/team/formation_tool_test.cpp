// The formation text form (reader, writer, the quorvex_formation program) and the two
// formations the build compiles from data/.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formation/formation_text.h"
#include "support/temp_dir.h"
#include "team/formation.h"

namespace {

using Record = std::array<unsigned char, kFormationFileSize>;

const std::string kSourceData = std::string(QUORVEX_SOURCE_DIR) + "/data";
const std::string kBuildData = QUORVEX_BUILD_DATA;
const std::string kTool = std::string(QUORVEX_BIN_DIR) + "/quorvex_formation";

// Returns an array because == then compares all the bytes, unused fields included, and tells 0
// from -0, which comparing floats would not.
Record record_of(const Formation &f) {
  unsigned char bytes[kFormationFileSize];
  f.ToBytes(bytes);
  Record record;
  std::copy(std::begin(bytes), std::end(bytes), record.begin());
  return record;
}

// An absent or empty file gives an empty string, so callers cannot tell the two apart.
std::string file_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Text → record → text must give back the same text, and the record must survive its
// text byte for byte.
void expect_round_trip(const Formation &f) {
  // ASSERT_* returns from this helper only; the calling test carries on with its next check.
  std::string text, error;
  ASSERT_TRUE(WriteFormationText(f, text, error)) << error;
  Formation back(2, 2);
  FormationTextError fault;
  ASSERT_TRUE(ReadFormationText(text, back, fault)) << fault.line << ": " << fault.message;
  EXPECT_EQ(record_of(back), record_of(f)) << text;
  // Writing the reread formation shows that the text form is stable: one formation has one text,
  // whichever way it was made.
  std::string again;
  ASSERT_TRUE(WriteFormationText(back, again, error)) << error;
  EXPECT_EQ(again, text);
}

// A small formation: a 3 x 2 grid, player 1 as a table, player 2 symmetric, 3 its mirror.
std::vector<std::string> small_text() {
  // Spacing and comments vary on purpose of coverage: places with no gap between them, blanks
  // inside the brackets, and a comment after values must all be read.
  std::vector<std::string> lines = {
      "# a comment line",        "columns -50 0 50",     "rows -30 30  # trailing comment",
      "player 1 table",          "(-51, -1) (-51, 1)",   "(-49, -2)(-49, 2)",
      "  ( -48 ,-3 )   (-48,3)", "player 2 symmetric",   "(-40, -20) (-40, 20)",
      "(-30, -20) (-30, 20)",    "(-20, -20) (-20, 20)", "player 3 mirror",
  };
  for (int n = 4; n <= 11; ++n) lines.push_back("player " + std::to_string(n) + " parked");
  return lines;
}

std::string joined(const std::vector<std::string> &lines) {
  std::string text;
  // Every line ends with a newline, the last included, so the line at index i is always line i + 1
  // of the text.
  for (const std::string &line : lines) text += line + "\n";
  return text;
}

TEST(FormationText, PlacesLandOnTheNodesTheyName) {
  // Begins as 5 x 5, with Xreg[3] at 26.25 and Yreg[4] at 34. A new 3 x 2 formation has 0 in both,
  // so anything left over from the old content is caught below.
  Formation f(5, 5);
  FormationTextError fault;
  ASSERT_TRUE(ReadFormationText(joined(small_text()), f, fault)) << fault.message;

  EXPECT_EQ(f.NoXreg, 3u);
  EXPECT_EQ(f.NoYreg, 2u);
  EXPECT_EQ(f.Xreg[0], -50);
  EXPECT_EQ(f.Xreg[2], 50);
  EXPECT_EQ(f.Yreg[1], 30);
  // The text counts players from 1 and the arrays from 0: "player 1 table" sets PForm[0].
  const int flags[kFormationPlayers] = {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int p = 0; p < kFormationPlayers; ++p) EXPECT_EQ(f.PForm[p].flag, flags[p]) << p;

  // A line is a column (ball x), its places the rows (ball y).
  EXPECT_EQ(f.PForm[0].Get(1, 0), Vector(-49, -2));
  EXPECT_EQ(f.PForm[0].Get(2, 1), Vector(-48, 3));
  // The ball on column 2, row 1 of the text, which is node (1, 0), gives the first place of the
  // second line.
  EXPECT_EQ(f.GetPPos(0, 0, -30), Vector(-49, -2));
  EXPECT_EQ(f.GetPPos(0, 50, 30), Vector(-48, 3));
  // Index 2 mirrors index 1. Its ball (-50, 30) is looked up as (-50, -30), where the symmetric
  // player has (-40, -20), and the y is turned back to 20.
  EXPECT_EQ(f.GetPPos(2, -50, 30), Vector(-40, 20));  // the mirror of player 2
  EXPECT_EQ(f.GetPPos(9, 10, 10), Vector(5 * 9 - 40, -37));

  // What the text does not give is as a new formation of that grid has it.
  const Formation fresh(3, 2);
  // Column 4 and row 5 are past the grid, a mirror has no lines of its own, and row 3 lies outside
  // the two rows; each of these must hold the default of the new grid.
  EXPECT_EQ(f.Xreg[3], fresh.Xreg[3]);
  EXPECT_EQ(f.Yreg[4], fresh.Yreg[4]);
  EXPECT_EQ(f.PForm[0].Get(3, 0), fresh.PForm[0].Get(3, 0));
  EXPECT_EQ(f.PForm[2].Get(0, 0), fresh.PForm[2].Get(0, 0));
  EXPECT_EQ(f.PForm[1].Get(0, 2), fresh.PForm[1].Get(0, 2));
}

// Whatever bits a loadable record holds, its text brings them back: values only the
// shortest digits can reproduce, -0, subnormals, infinities, flags without a name, a
// mirror flag on player 1, and data outside every table.
TEST(FormationText, AnyLoadableRecordSurvivesItsText) {
  // The seed is fixed and the standard lays down the sequence of this generator, so a failure can
  // be repeated on any platform.
  std::mt19937 random(20240611);
  const auto any_float = [&random] {
    // Any 32 bits are a float, but about one pattern in 256 is a NaN, which the writer refuses.
    // Those are drawn again; infinities are kept.
    for (;;) {
      const std::uint32_t bits = random();
      float v;
      std::memcpy(&v, &bits, sizeof v);
      if (!std::isnan(v)) return v;
    }
  };
  // Includes a mirror flag at index 0, which has no previous player, and 7 and -1, which the text
  // must give as numbers.
  const int flags[kFormationPlayers] = {3, 2, 3, 0, 7, -1, 1, 3, 3, 2, 0};
  // The three grids leave different parts unused: spare columns and rows, then columns only (2 x
  // 5), then rows only (5 x 2).
  for (const auto &[nx, ny] : {std::pair{4u, 3u}, {2u, 5u}, {5u, 2u}}) {
    Formation f(nx, ny);
    // Only the first column and row change, and both move outward, so the coordinates in use still
    // increase as the format demands.
    f.Xreg[0] = -52.1f;  // used values need not be round
    f.Yreg[0] = -1e30f;
    for (unsigned i = nx; i < 5; ++i) f.Xreg[i] = any_float();
    for (unsigned j = ny; j < 5; ++j) f.Yreg[j] = any_float();
    for (int p = 0; p < kFormationPlayers; ++p) {
      f.PForm[p].flag = flags[p];
      for (auto &column : f.PForm[p].PPos) {
        // Fills all 25 nodes of every player, parked and mirroring ones included, so data no
        // lookup reads has to pass through the text as well.
        for (Vector &v : column) v = Vector(any_float(), any_float());
      }
    }
    // Set after the random fill, at nodes that lie inside all three grids, so these special values
    // are written as ordinary places of a table and not as spare data.
    f.PForm[1].PPos[0][0] = Vector(-0.0f, std::numeric_limits<float>::infinity());
    f.PForm[6].PPos[1][1] = Vector(std::numeric_limits<float>::denorm_min(), 0.1f);
    SCOPED_TRACE(std::to_string(nx) + " x " + std::to_string(ny));
    expect_round_trip(f);
  }
  // A new formation has nothing spare: its text holds the grid and the players only.
  std::string text, error;
  // Spare lines are for values that differ from the defaults of the grid, and here none do.
  ASSERT_TRUE(WriteFormationText(Formation(4, 4), text, error));
  EXPECT_EQ(text.find("spare"), std::string::npos) << text;
  expect_round_trip(Formation(4, 4));
}

// Reads each source text in this process and compares it with the record the build made from it. A
// difference means that the built file no longer belongs to its text.
TEST(FormationText, ShippedTextsAreWhatTheBuildCompiled) {
  for (const char *name : {"obrona", "atak"}) {
    SCOPED_TRACE(name);
    Formation from_text(2, 2);
    FormationTextError fault;
    ASSERT_TRUE(ReadFormationText(file_text(kSourceData + "/" + name + ".txt"), from_text, fault))
        << fault.line << ": " << fault.message;
    Formation built(2, 2);
    ASSERT_EQ(built.Load((kBuildData + "/" + name + ".frm").c_str()), 0);
    EXPECT_EQ(record_of(from_text), record_of(built));
    expect_round_trip(built);
  }
}

TEST(FormationText, FaultsNameTheLineAndLeaveTheFormationAlone) {
  using Edit = std::function<void(std::vector<std::string> &)>;
  // The edits run later, from the case table, so index and line are captured by value. at() throws
  // on an index outside the text instead of writing past it.
  const auto set = [](std::size_t index, std::string line) {
    return Edit([index, line](std::vector<std::string> &lines) { lines.at(index) = line; });
  };
  // Inserts before the given index, so the new line gets number index + 1 and the later ones move
  // down by one.
  const auto insert = [](std::size_t index, std::string line) {
    return Edit([index, line](std::vector<std::string> &lines) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index), line);
    });
  };
  const auto erase = [](std::size_t index) {
    return Edit([index](std::vector<std::string> &lines) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
    });
  };
  // Indices are into small_text(); lines count from 1, so line = index + 1.
  const struct {
    const char *what;
    Edit edit;
    int line;
    const char *message;
  } cases[] = {
      {"flag name", set(7, "player 2 symetric"), 8, "unknown mode \"symetric\""},
      {"no flag name", set(7, "player 2"), 8, "unknown mode"},
      {"missing row", set(5, "(-49, -2)"), 6, "column 2 of player 1 has 1 places, the grid has 2"},
      {"extra row", set(5, "(-49, -2) (-49, 2) (-49, 3)"), 6, "more places than the grid's 2"},
      {"too many columns", insert(7, "(-47, -3) (-47, 3)"), 8,
       "player 1 has more lines of places than the grid's 3 columns"},
      {"too few columns", erase(6), 4, "player 1 has 2 lines of places, the grid has 3 columns"},
      {"columns not increasing", set(1, "columns -50 10 0"), 2,
       "columns must increase: 0 follows 10"},
      {"rows repeating", set(2, "rows 30 30"), 3, "rows must increase: 30 follows 30"},
      {"one column", set(1, "columns 0"), 2, "columns: a grid has 2 to 5 values, not 1"},
      {"six rows", set(2, "rows 1 2 3 4 5 6"), 3, "rows: more than 5 values"},
      {"infinite grid", set(1, "columns -50 0 inf"), 2, "inf is not a finite number"},
      {"not a number", set(4, "(-51, -1) (-51, one)"), 5, "\"one\" is not a number"},
      {"nan", set(4, "(-51, -1) (nan, 1)"), 5, "\"nan\" is not a number a place can have"},
      {"unclosed place", set(4, "(-51, -1) (-51, 1"), 5, "expected \")\""},
      {"trailing word", set(11, "player 3 mirror now"), 12, "unexpected \"now\""},
      {"places of a mirror", insert(12, "(0, 0) (0, 0)"), 13, "player 3 (mirror) has no lines"},
      {"player twice", set(12, "player 2 parked"), 13, "player 2 given twice (first on line 8)"},
      {"player 12", set(12, "player 12 parked"), 13, "player number \"12\": 1 to 11"},
      {"player missing", erase(19), 19, "player 11 is missing"},
      {"player before the grid", insert(1, "player 4 parked"), 2, "the grid"},
      {"no grid", [](auto &lines) { lines.erase(lines.begin() + 1, lines.begin() + 3); }, 2,
       "the grid"},
      {"second columns line", insert(3, "columns 0 1"), 4, "a second columns line"},
      {"unknown line", insert(3, "formation 442"), 4, "unknown line \"formation\""},
      {"named flag given as a number", set(3, "player 1 table flag 2"), 4, "flag 2 has a name"},
      {"spare inside the grid", insert(20, "spare column 3 10"), 21,
       "column 3 is part of the grid"},
      {"spare inside a table", insert(12, "spare player 1 column 3 row 2 (1, 1)"), 13,
       "player 1 column 3 row 2 is in its table, not spare"},
      {"spare twice",
       [](auto &lines) {
         lines.push_back("spare row 4 1");
         lines.push_back("spare row 4 2");
       },
       22, "spare row 4 given twice"},
  };
  for (const auto &c : cases) {
    // Every case starts from a new copy of the valid text, so edits do not add up.
    std::vector<std::string> lines = small_text();
    c.edit(lines);
    Formation f(4, 4);
    const Record before = record_of(f);
    FormationTextError fault;
    EXPECT_FALSE(ReadFormationText(joined(lines), f, fault)) << c.what;
    EXPECT_EQ(fault.line, c.line) << c.what << ": " << fault.message;
    // Matches part of the message, so a case may state only the words that matter to it.
    EXPECT_NE(fault.message.find(c.message), std::string::npos) << c.what << ": " << fault.message;
    // A fault on a late line comes after the grid and several players have been read, so the
    // reader may hand over its result only once the whole text is good.
    EXPECT_EQ(record_of(f), before) << c.what;
  }
}

TEST(FormationText, WriterRefusesRecordsItCannotBringBack) {
  std::string text, error;
  Formation nan_spare(4, 4);
  // The node is outside the 4 x 4 grid and belongs to a parked player, yet it is refused: no text
  // brings a NaN back. The message counts from 1, so [3], [4][4] is player 4, column 5, row 5.
  nan_spare.PForm[3].PPos[4][4].y = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(WriteFormationText(nan_spare, text, error));
  EXPECT_NE(error.find("player 4 column 5 row 5"), std::string::npos) << error;

  Formation flat(4, 4);
  // Two equal rows would give a text that the reader itself turns down.
  flat.Yreg[2] = flat.Yreg[1];
  EXPECT_FALSE(WriteFormationText(flat, text, error));
  EXPECT_NE(error.find("rows must increase"), std::string::npos) << error;
}

// The program itself, on files.
class FormationTool : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.made()); }

  // The exit status; what the program wrote on standard error goes to error_output_.
  int Run(const std::string &arguments) {
    // The shell opens the file afresh for each run, so error_output_ holds the messages of the
    // latest run only. The command is not quoted: blanks in the arguments separate them, and the
    // paths must not contain any.
    const std::string err = dir_ / "stderr";
    const int status = std::system((kTool + " " + arguments + " 2>" + err).c_str());
    error_output_ = file_text(err);
    // system() returns a wait status, not the exit code itself. -1 stands for anything but a
    // normal exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Path(const std::string &name) const { return dir_ / name; }

  const TempDir dir_{"quorvex-formation-tool"};
  std::string error_output_;
};

// Goes from the built record to text and back through two separate runs, so everything in the
// record has to pass through the text file. Each run is asserted, as the next step needs its
// output.
TEST_F(FormationTool, ConvertsBothWaysByteForByte) {
  const std::string built = kBuildData + "/atak.frm";
  ASSERT_EQ(Run("to-text " + built + " " + Path("atak.txt")), 0) << error_output_;
  ASSERT_EQ(Run("to-frm " + Path("atak.txt") + " " + Path("atak.frm")), 0) << error_output_;
  EXPECT_EQ(file_text(Path("atak.frm")), file_text(built));
  EXPECT_EQ(error_output_, "");
}

TEST_F(FormationTool, BadArgumentsGiveUsage) {
  // No arguments, a missing output, an unknown command and one path too many. All give status 2,
  // while a fault in a file gives 1.
  for (const char *arguments : {"", "to-frm in.txt", "to-txt a b", "to-frm a b c"}) {
    EXPECT_EQ(Run(arguments), 2) << arguments;
    EXPECT_NE(error_output_.find("usage: quorvex_formation to-frm"), std::string::npos);
  }
}

TEST_F(FormationTool, FaultsEndWithOneLineNamingTheFile) {
  std::vector<std::string> lines = small_text();
  lines.at(7) = "player 2 symetric";
  std::ofstream(Path("bad.txt")) << joined(lines);
  EXPECT_EQ(Run("to-frm " + Path("bad.txt") + " " + Path("bad.frm")), 1);
  // rfind with position 0 can match only at the start, so the message has to begin with the path
  // and the line number.
  EXPECT_EQ(error_output_.rfind(Path("bad.txt") + ":8: unknown mode \"symetric\"", 0), 0u)
      << error_output_;
  EXPECT_EQ(std::count(error_output_.begin(), error_output_.end(), '\n'), 1);
  // The output must not be created when the input is bad, or a build could take a half-made file
  // for a finished one.
  EXPECT_FALSE(std::filesystem::exists(Path("bad.frm")));

  // One byte less than a record; the message must name the size found, 2291.
  std::ofstream(Path("short.frm"), std::ios::binary) << std::string(kFormationFileSize - 1, '\0');
  EXPECT_EQ(Run("to-text " + Path("short.frm") + " " + Path("short.txt")), 1);
  EXPECT_NE(error_output_.find("2291 bytes"), std::string::npos) << error_output_;

  EXPECT_EQ(Run("to-frm " + Path("absent.txt") + " " + Path("x.frm")), 1);
  EXPECT_EQ(error_output_.rfind(Path("absent.txt") + ": cannot read", 0), 0u) << error_output_;
}

// The shipped formations as the player loads them.
class ShippedFormations : public testing::Test {
 protected:
  // Loads once for the whole suite. The formations are shared by its tests, which only read them,
  // so no test depends on another having run.
  static void SetUpTestSuite() {
    ASSERT_EQ(defence_.Load((kBuildData + "/obrona.frm").c_str()), 0);
    ASSERT_EQ(attack_.Load((kBuildData + "/atak.frm").c_str()), 0);
  }

  // Ball positions over the field and a little beyond, through every node of a
  // 5 x 5 grid over the field.
  static std::vector<Vector> BallSweep() {
    // Steps of 1.75 and 1.7 make 65 x 45 = 2925 balls from (-56, -37.4) to (56, 37.4). Index 2 is
    // the border (-52.5, -34), 17 is x -26.25 and 12 is y -17, so the nodes are met up to
    // rounding.
    std::vector<Vector> balls;
    for (int i = 0; i <= 64; ++i) {
      for (int j = 0; j <= 44; ++j) balls.emplace_back(-56 + 1.75f * i, -37.4f + 1.7f * j);
    }
    return balls;
  }

  static std::array<Vector, kFormationPlayers> Places(const Formation &f, const Vector &ball) {
    std::array<Vector, kFormationPlayers> places;
    for (int p = 0; p < kFormationPlayers; ++p) places[p] = f.GetPPos(p, ball.x, ball.y);
    return places;
  }

  // The goalie counts in this mean, unlike in spread_y and in the sideways mean further down.
  static float MeanX(const std::array<Vector, kFormationPlayers> &places) {
    float sum = 0;
    for (const Vector &v : places) sum += v.x;
    return sum / kFormationPlayers;
  }

  // Until the files are loaded both hold the default, in which every player is parked.
  inline static Formation defence_{4, 4};
  inline static Formation attack_{4, 4};
};

// Uniform numbers from..to as indices into the places.
float max_x(const std::array<Vector, kFormationPlayers> &places, int from, int to) {
  // from and to are inclusive: 2 to 5 covers indices 1 to 4. The range must not be empty, as the
  // result of the search is used at once.
  return std::max_element(places.begin() + from - 1, places.begin() + to,
                          [](const Vector &a, const Vector &b) { return a.x < b.x; })
      ->x;
}
float min_x(const std::array<Vector, kFormationPlayers> &places, int from, int to) {
  return std::min_element(places.begin() + from - 1, places.begin() + to,
                          [](const Vector &a, const Vector &b) { return a.x < b.x; })
      ->x;
}
float spread_y(const std::array<Vector, kFormationPlayers> &places) {
  // Starts at index 1 to leave the goalie out; he stays near the middle whichever shape the others
  // take.
  const auto [low, high] = std::minmax_element(
      places.begin() + 1, places.end(), [](const Vector &a, const Vector &b) { return a.y < b.y; });
  return high->y - low->y;
}

TEST_F(ShippedFormations, EveryPlayerHasAPlaceOnTheField) {
  for (const Formation *f : {&defence_, &attack_}) {
    // A player with flag 0 would be parked at y -37, off the field.
    for (int p = 0; p < kFormationPlayers; ++p) EXPECT_NE(f->PForm[p].flag, 0) << p;
    for (const Vector &ball : BallSweep()) {
      const auto places = Places(*f, ball);
      for (int p = 0; p < kFormationPlayers; ++p) {
        // Fatal checks stop at the first bad ball; otherwise one wrong node could fill the output
        // with hundreds of lines.
        ASSERT_LE(std::fabs(places[p].x), 52.5f) << p << " ball " << ball.x << " " << ball.y;
        ASSERT_LE(std::fabs(places[p].y), 34.0f) << p << " ball " << ball.x << " " << ball.y;
      }
      // Two players on one spot would be one pass target short.
      for (int a = 0; a < kFormationPlayers; ++a) {
        // b starts after a, so each of the 55 pairs is measured once and no player is compared
        // with himself.
        for (int b = a + 1; b < kFormationPlayers; ++b) {
          ASSERT_GE(places[a].dist(places[b]), 4.0f)
              << a + 1 << " and " << b + 1 << " ball " << ball.x << " " << ball.y;
        }
      }
    }
  }
}

TEST_F(ShippedFormations, KickOffPlacesAreInOwnHalfOutsideTheCentreCircle) {
  for (int p = 0; p < kFormationPlayers; ++p) {
    // With the ball on the centre spot, which is the origin, the length of a place is its distance
    // from the spot; 9.15 is the radius of the circle.
    const Vector place = defence_.GetPPos(p, 0, 0);
    EXPECT_LT(place.x, 0) << p + 1;
    EXPECT_GT(place.mod(), 9.15f) << p + 1;
  }
}

TEST_F(ShippedFormations, BackFourBehindMidfieldBehindForwards) {
  for (const Formation *f : {&defence_, &attack_}) {
    for (const Vector &ball : BallSweep()) {
      const auto places = Places(*f, ball);
      // Compares the foremost of one line with the rearmost of the next, so the lines may not even
      // overlap: 2 to 5, then 6 to 9, then 10 and 11.
      ASSERT_LT(max_x(places, 2, 5), min_x(places, 6, 9)) << ball.x << " " << ball.y;
      ASSERT_LT(max_x(places, 6, 9), min_x(places, 10, 11)) << ball.x << " " << ball.y;
    }
  }
}

TEST_F(ShippedFormations, GoalieStaysInTheGoalArea) {
  for (const Formation *f : {&defence_, &attack_}) {
    for (const Vector &ball : BallSweep()) {
      const Vector goalie = f->GetPPos(0, ball.x, ball.y);
      ASSERT_GE(goalie.x, -52.5f);
      // The goal area is 5.5 deep and 18.32 wide, so it ends at x -52.5 + 5.5 = -47 and reaches
      // 9.16 to either side.
      ASSERT_LE(goalie.x, -47.0f);
      ASSERT_LE(std::fabs(goalie.y), 9.16f) << ball.x << " " << ball.y;
    }
  }
}

TEST_F(ShippedFormations, DefendersStayGoalSideOutsideThePenaltyArea) {
  for (const Vector &ball : BallSweep()) {
    // The penalty area is 16.5 deep and ends at x -52.5 + 16.5 = -36. For a ball inside it the
    // defenders need not be behind the ball, so those are skipped; the first column tested is x
    // -35.
    if (ball.x < -36) continue;
    ASSERT_LT(max_x(Places(defence_, ball), 2, 5), ball.x) << ball.x << " " << ball.y;
  }
}

TEST_F(ShippedFormations, AttackIsHigherAndWiderThanDefence) {
  for (const Vector &ball : BallSweep()) {
    const auto attack = Places(attack_, ball);
    const auto defence = Places(defence_, ball);
    // Both teams are taken for the same ball, so the margin of 10 has to hold at every point of
    // the sweep and not just on average.
    ASSERT_GT(MeanX(attack), MeanX(defence) + 10) << ball.x << " " << ball.y;
    ASSERT_GT(spread_y(attack), spread_y(defence)) << ball.x << " " << ball.y;
  }
}

TEST_F(ShippedFormations, TheTeamSlidesTowardsTheBall) {
  for (const Formation *f : {&defence_, &attack_}) {
    // 5.25 and the bounds are exact in binary, so the sum does not drift and the loop takes in x
    // 52.5 as its last value.
    for (float x = -52.5f; x <= 52.5f; x += 5.25f) {
      const auto mean_y = [&](float ball_y) {
        float sum = 0;
        for (int p = 1; p < kFormationPlayers; ++p) sum += f->GetPPos(p, x, ball_y).y;
        return sum / (kFormationPlayers - 1);
      };
      // The ball moves 40 across the field and the ten field players must follow by more than 8 on
      // average, a fifth of its way.
      EXPECT_GT(mean_y(20) - mean_y(-20), 8) << x;
      // With the ball on the long axis the places to either side must balance out.
      EXPECT_NEAR(mean_y(0), 0, 1e-4) << x;
    }
  }
}

}  // namespace
