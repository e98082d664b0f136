// The object list of a see message, read in place: each object's name says what it is,
// the numbers after it what was seen of it. A malformed object ends the sight; what came
// before it stays delivered. Nothing here reads past an object's ")" or the text's end.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>

#include "config/client_params.h"
#include "foundation/diagnostics.h"
#include "foundation/scanners.h"
#include "perception/field_markers.h"
#include "runtime/base_player.h"
#include "world/base_model.h"

namespace {

constexpr int kMaxNameWords = 4;      // (f t l 50)
constexpr int kMaxFlagNumbers = 4;    // distance, direction and their rates of change
constexpr int kMaxPlayerNumbers = 6;  // and the body and neck directions

// An object's name by the first character of each word: (f t l 50) is "ftl5". Of a
// distance in a flag's name only its first digit counts.
struct NameKey {
  char text[kMaxNameWords + 1] = {};
  bool is(const char *key) const { return std::strcmp(text, key) == 0; }
};

struct FlagKey {
  const char *key;
  MarkerType marker;
};

// In MarkerType order.
constexpr FlagKey kFlagKeys[] = {
    {"gl", Goal_L},      {"gr", Goal_R},      {"fc", Flag_C},      {"fct", Flag_CT},
    {"fcb", Flag_CB},    {"flt", Flag_LT},    {"flb", Flag_LB},    {"frt", Flag_RT},
    {"frb", Flag_RB},    {"fplt", Flag_PLT},  {"fplc", Flag_PLC},  {"fplb", Flag_PLB},
    {"fprt", Flag_PRT},  {"fprc", Flag_PRC},  {"fprb", Flag_PRB},  {"fglt", Flag_GLT},
    {"fglb", Flag_GLB},  {"fgrt", Flag_GRT},  {"fgrb", Flag_GRB},  {"ftl5", Flag_TL50},
    {"ftl4", Flag_TL40}, {"ftl3", Flag_TL30}, {"ftl2", Flag_TL20}, {"ftl1", Flag_TL10},
    {"ft0", Flag_T0},    {"ftr1", Flag_TR10}, {"ftr2", Flag_TR20}, {"ftr3", Flag_TR30},
    {"ftr4", Flag_TR40}, {"ftr5", Flag_TR50}, {"fbl5", Flag_BL50}, {"fbl4", Flag_BL40},
    {"fbl3", Flag_BL30}, {"fbl2", Flag_BL20}, {"fbl1", Flag_BL10}, {"fb0", Flag_B0},
    {"fbr1", Flag_BR10}, {"fbr2", Flag_BR20}, {"fbr3", Flag_BR30}, {"fbr4", Flag_BR40},
    {"fbr5", Flag_BR50}, {"flt3", Flag_LT30}, {"flt2", Flag_LT20}, {"flt1", Flag_LT10},
    {"fl0", Flag_L0},    {"flb1", Flag_LB10}, {"flb2", Flag_LB20}, {"flb3", Flag_LB30},
    {"frt3", Flag_RT30}, {"frt2", Flag_RT20}, {"frt1", Flag_RT10}, {"fr0", Flag_R0},
    {"frb1", Flag_RB10}, {"frb2", Flag_RB20}, {"frb3", Flag_RB30},
};

constexpr bool every_marker_once_in_order() {
  if (std::size(kFlagKeys) != kMarkerCount) return false;
  for (int m = 0; m < kMarkerCount; ++m)
    if (kFlagKeys[m].marker != m) return false;
  return true;
}
static_assert(every_marker_once_in_order());

struct LineKey {
  const char *key;
  SideLine line;
};

constexpr LineKey kLineKeys[] = {
    {"ll", SL_Left}, {"lr", SL_Right}, {"lt", SL_Top}, {"lb", SL_Bottom}};

template <typename Entry, std::size_t N>
const Entry *find_key(const Entry (&table)[N], const NameKey &name) {
  const Entry *const found =
      std::find_if(table, table + N, [&name](const Entry &entry) { return name.is(entry.key); });
  return found == table + N ? nullptr : found;
}

// From the name's first letter up to and past its ")"; false for a name of more words
// than any object has, or one the text cuts.
bool read_name(const char *&p, NameKey &name) {
  int words = 0;
  while (*p != ')') {
    if (*p == '\0') return false;
    if (is_space(*p)) {
      ++p;
      continue;
    }
    if (words == kMaxNameWords) return false;
    name.text[words++] = *p;
    while (*p != '\0' && *p != ')' && !is_space(*p)) ++p;
  }
  ++p;
  return true;
}

// What was seen of an object: the numbers after its name, as many as came.
struct Numbers {
  float value[kMaxPlayerNumbers] = {};
  int count = 0;
};

constexpr bool starts_number(char c) { return is_digit(c) || c == '-' || c == '.'; }

// A mark of one letter after the numbers: a tackle, a kick.
constexpr bool is_mark(const char *p) { return is_letter(p[0]) && !is_letter(p[1]); }

// Up to max numbers after the name, then the marks, up to and past the object's ")". False
// when no number came, when a field is no finite number (nan, inf, 1e999: damage), or when
// the next object or the text's end comes first.
bool read_numbers(const char *&p, int max, Numbers &numbers) {
  for (advance_past_space(&p); starts_number(*p); advance_past_space(&p)) {
    float value = 0;
    if (!read_number(&p, value)) return false;
    if (numbers.count < max) numbers.value[numbers.count++] = value;
  }
  while (is_mark(p)) {
    ++p;
    advance_past_space(&p);
  }
  if (*p != ')' || numbers.count == 0) return false;
  ++p;
  return true;
}

// Past the name's ")" and the object's.
void skip_object(const char *&p) {
  for (int closing = 0; closing < 2 && *p != '\0'; ++closing) {
    advance_to(')', &p);
    if (*p != '\0') ++p;
  }
}

// Only a localised belief can tell which goal is the nearer: without one, a goal sensed
// without its name stays unidentified.
MarkerType nearest_goal(const BasePlayer &player) {
  const bool localised = player.NoModels > 0 && player.ModelPtr[0]->MyConf() != 0;
  return localised ? player.ModelPtr[0]->ClosestGoal() : No_Marker;
}

// The marker a flag's name stands for, No_Marker for a flag sensed but not identified;
// false for a name that is no flag's.
bool identify_flag(const NameKey &name, const BasePlayer &player, MarkerType &marker) {
  if (name.is("F")) {
    marker = No_Marker;
  } else if (name.is("G")) {
    marker = nearest_goal(player);
  } else if (const FlagKey *const flag = find_key(kFlagKeys, name)) {
    marker = flag->marker;
  } else {
    return false;
  }
  return true;
}

struct PlayerName {
  bool team_given = false;
  std::string_view team;
  bool number_given = false;
  Unum num = 0;  // 0 unless a real uniform number stood in the name
};

// A uniform number: digits only, 1 to 11; 0 for anything else.
Unum read_unum(const char *&p) {
  bool digits = true;
  int value = 0;
  for (; *p != '\0' && *p != ')' && !is_space(*p); ++p) {
    if (!is_digit(*p)) {
      digits = false;
    } else if (value <= kLastUnum) {
      value = value * 10 + (*p - '0');
    }
  }
  return digits && value >= kFirstUnum && value <= kLastUnum ? value : 0;
}

// (P), (p), (p "team"), (p "team" n), (p "team" n goalie): from the letter up to and
// past the name's ")". False for a name of another shape, or one the text cuts.
bool read_player_name(const char *&p, PlayerName &name) {
  const char letter = *p;
  if (letter != 'p' && letter != 'P') return false;
  if (*++p == ')') {
    ++p;
    return true;
  }
  if (letter != 'p' || *p != ' ') return false;
  advance_past_space(&p);
  if (*p != '"') return false;
  const char *const team = ++p;
  while (*p != '\0' && *p != '"' && *p != ')') ++p;
  if (*p != '"') return false;
  name.team_given = true;
  name.team = std::string_view(team, static_cast<std::size_t>(p - team));
  ++p;
  advance_past_space(&p);
  if (*p != ')' && *p != '\0') {
    name.number_given = true;
    name.num = read_unum(p);
  }
  advance_to(')', &p);  // past a goalie mark
  if (*p == '\0') return false;
  ++p;
  return true;
}

// The opponents' name is the letters the team's name starts with.
void remember_their_name(char (&their_name)[kTeamNameSize], std::string_view team) {
  const std::size_t room = std::min(team.size(), std::size_t{kTeamNameSize - 1});
  const auto letters = std::find_if_not(team.begin(), team.begin() + room, is_letter);
  *std::copy(team.begin(), letters, their_name) = '\0';
}

// A name that starts with ours is a teammate's; the first other name seen is the
// opponents'.
char team_side(BasePlayer &player, std::string_view team) {
  const std::string_view ours(MyTeamName);
  if (team.substr(0, ours.size()) == ours) return player.MySide;
  if (player.TheirTeamName[0] == '\n') remember_their_name(player.TheirTeamName, team);
  return player.TheirSide;
}

}  // namespace

void BasePlayer::Parse_Sight(Time time, const char *rest) {
  if (ViewQuality != VQ_High) {
    my_error("see message with low view quality");
    return;
  }
  ClosestMarker = No_Marker;
  UnnamedGoal = No_Marker;

  const char *p = rest;
  for (Bool more = TRUE; more;) {
    advance_past_space(&p);
    if (*p == ')') return;
    get_word(&p);
    switch (*p) {
      case '\0': return;
      case 'F':
      case 'G':
      case 'f':
      case 'g': more = Parse_Sight_Flag(time, p); break;
      case 'B':
      case 'b': more = Parse_Sight_Ball(time, p); break;
      case 'l': more = Parse_Sight_Line(time, p); break;
      case 'P':
      case 'p': more = Parse_Sight_Player(time, p); break;
      default:
        my_error("See message with unknown object");
        skip_object(p);
        break;
    }
  }
}

Bool BasePlayer::Parse_Sight_Flag(Time time, const char *&p) {
  NameKey name;
  MarkerType m = No_Marker;
  Numbers seen;
  if (!read_name(p, name) || !identify_flag(name, *this, m) ||
      !read_numbers(p, kMaxFlagNumbers, seen)) {
    my_error("Unknown flag in see message - parsing broken");
    return FALSE;
  }
  // A direction alone, or a flag not identified, cannot place the agent.
  if (seen.count < 2 || m == No_Marker) return TRUE;

  const float dist = seen.value[0];
  const int listed = num_seen_markers;
  SeeMarker(m, dist, seen.value[1], time);
  if (num_seen_markers == listed) return TRUE;
  // Named after the belief, the goal would only confirm it, right or wrong.
  if (name.is("G")) {
    UnnamedGoal = m;
    return TRUE;
  }
  // Only a marker whose sighting was taken may place the agent.
  if (ClosestMarker == No_Marker || dist < ClosestMarkerDist) {
    ClosestMarker = m;
    ClosestMarkerDist = dist;
  }
  return TRUE;
}

Bool BasePlayer::Parse_Sight_Line(Time time, const char *&p) {
  NameKey name;
  const LineKey *const line = read_name(p, name) ? find_key(kLineKeys, name) : nullptr;
  Numbers seen;
  if (!line || !read_numbers(p, kMaxFlagNumbers, seen)) {
    my_error("Unknown line in see message - parsing broken");
    return FALSE;
  }
  if (seen.count == 1) {
    SeeLine(line->line, seen.value[0], time);
  } else {
    SeeLine(line->line, seen.value[0], seen.value[1], time);
  }
  return TRUE;
}

Bool BasePlayer::Parse_Sight_Ball(Time time, const char *&p) {
  NameKey name;
  Numbers seen;
  if (!read_name(p, name) || !(name.is("b") || name.is("B")) ||
      !read_numbers(p, kMaxFlagNumbers, seen)) {
    my_error("Unknown ball in see message - parsing broken");
    return FALSE;
  }
  const float *const v = seen.value;
  switch (seen.count) {
    case 1: SeeBall(v[0], time); break;
    case kMaxFlagNumbers: SeeBall(v[0], v[1], v[2], v[3], time); break;
    default: SeeBall(v[0], v[1], time); break;
  }
  return TRUE;
}

Bool BasePlayer::Parse_Sight_Player(Time time, const char *&p) {
  PlayerName name;
  Numbers seen;
  if (!read_player_name(p, name) || !read_numbers(p, kMaxPlayerNumbers, seen)) {
    my_error("Unknown player in see message - parsing broken");
    return FALSE;
  }
  const float *const v = seen.value;
  const bool direction_only = seen.count == 1;

  if (!name.team_given) {
    if (direction_only) {
      SeePlayer(v[0], time);
    } else {
      SeePlayer(v[0], v[1], time);
    }
    return TRUE;
  }
  const char side = team_side(*this, name.team);
  if (name.number_given && !name.num) my_error("Bad uniform number in see message");
  if (!name.num) {
    if (direction_only) {
      SeePlayer(side, v[0], time);
    } else {
      SeePlayer(side, v[0], v[1], time);
    }
    return TRUE;
  }
  switch (seen.count) {
    case 1: SeePlayer(side, name.num, v[0], time); break;
    case kMaxPlayerNumbers:
      SeePlayer(side, name.num, v[0], v[1], v[2], v[3], v[4], v[5], time);
      break;
    // Of three to five numbers only the first two can be told apart.
    default: SeePlayer(side, name.num, v[0], v[1], time); break;
  }
  return TRUE;
}
