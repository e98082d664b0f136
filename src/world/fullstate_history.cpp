#include "world/fullstate_history.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "foundation/scanners.h"

MP_FullstateTimespace FULLSTATE;

namespace {

constexpr int kMostPlayerGroups = 2 * kTeamSize;

constexpr std::string_view kScoreHead = "(score";
constexpr std::string_view kBallHead = "((b)";
constexpr std::string_view kPlayerHead = "((p";
constexpr std::string_view kLeftPlayerHead = "((p l";
constexpr std::string_view kRightPlayerHead = "((p r";

// The first occurrence of what in [from, end), or null.
const char *find(const char *from, const char *end, std::string_view what) {
  const char *const found = std::search(from, end, what.begin(), what.end());
  return found == end ? nullptr : found;
}

bool starts_with(const char *at, const char *end, std::string_view what) {
  return end - at >= static_cast<std::ptrdiff_t>(what.size()) &&
         std::equal(what.begin(), what.end(), at);
}

// The ")" that closes the group opened at open, or null when it does not close before end.
const char *group_close(const char *open, const char *end) {
  int depth = 0;
  for (const char *p = open; p < end; ++p) {
    if (*p == '(') {
      ++depth;
    } else if (*p == ')' && --depth == 0) {
      return p;
    }
  }
  return nullptr;
}

// The ")" that closes the message whose text after the cycle number starts at text, or
// null for a message cut short.
const char *message_close(const char *text) {
  int depth = 0;
  for (const char *p = text; *p; ++p) {
    if (*p == '(') {
      ++depth;
    } else if (*p == ')' && --depth < 0) {
      return p;
    }
  }
  return nullptr;
}

// Numbers read from a stretch of the message that ends at limit: a number missing from it,
// one that runs past it, or a field that is no finite number (nan, inf: damage) makes the
// whole stretch unreadable.
class Numbers {
 public:
  Numbers(const char *from, const char *limit) : p_(from), limit_(limit) {}

  double Real() { return Next<double>(); }
  int Int() { return Next<int>(); }
  Vector Pair() {
    const double x = Real();
    const double y = Real();
    return Vector(static_cast<float>(x), static_cast<float>(y));
  }
  bool Ok() const { return ok_; }

 private:
  template <typename Number>
  Number Next() {
    Number value = 0;
    ok_ = ok_ && p_ < limit_ && read_number(&p_, value) && p_ <= limit_;
    return ok_ ? value : 0;
  }
  const char *p_;
  const char *limit_;
  bool ok_ = true;
};

// Reads the player group [open, close]: "((p l 2 17) x y vx vy body neck (stamina ...))".
// A uniform number outside 1 to 11 leaves the team as it is.
bool read_player(const char *open, const char *close, fullstate_player *team) {
  const char *const head_close = std::find(open + kLeftPlayerHead.size(), close, ')');
  if (head_close == close) return false;
  Numbers head(open + kLeftPlayerHead.size(), head_close);
  const int unum = head.Int();
  if (!head.Ok()) return false;
  if (unum < 1 || unum > kTeamSize) return true;

  // The values end where the stamina group begins.
  Numbers values(head_close + 1, std::find(head_close + 1, close, '('));
  fullstate_player player;
  player.pos = values.Pair();
  player.vel = values.Pair();
  player.body_ang = values.Real();
  player.neck_ang = values.Real();
  if (!values.Ok()) return false;
  player.valid = true;
  team[unum - 1] = player;
  return true;
}

}  // namespace

// The text starts after the message's cycle number. Every search stays within the message,
// up to the ")" that closes it, and the text is only read. The play mode, view mode,
// command counts and arm that lead the message are not kept, so reading starts at the
// score.
bool MP_FullstateWorld::Parse_Fullstate(Time time, const char *StateInfo, char my_side) {
  valid = false;
  this->time = time;
  const char *const end = StateInfo ? message_close(StateInfo) : nullptr;
  if (!end) return false;

  const char *const score = find(StateInfo, end, kScoreHead);
  const char *const score_close = score ? group_close(score, end) : nullptr;
  if (!score_close) return false;
  // The server names the receiver's goals first, whichever side it plays on.
  Numbers scores(score + kScoreHead.size(), score_close);
  const int own = scores.Int();
  const int other = scores.Int();
  if (!scores.Ok()) return false;
  left_score = my_side == 'r' ? other : own;
  right_score = my_side == 'r' ? own : other;

  const char *const ball_open = find(score_close, end, kBallHead);
  const char *const ball_close = ball_open ? group_close(ball_open, end) : nullptr;
  if (!ball_close) return false;
  Numbers ball_values(ball_open + kBallHead.size(), ball_close);
  ball.pos = ball_values.Pair();
  ball.vel = ball_values.Pair();
  if (!ball_values.Ok()) return false;

  std::for_each(left_team, left_team + kTeamSize, [](fullstate_player &p) { p.valid = false; });
  std::for_each(right_team, right_team + kTeamSize, [](fullstate_player &p) { p.valid = false; });
  // The head is skipped up to its ")" rather than by a fixed width: the server writes the
  // player's type after the number ("((p l 2 17)"), or "g" for a goalie, and a two-digit
  // type would otherwise be read as the x position.
  const char *p = ball_close + 1;
  for (int group = 0; group < kMostPlayerGroups; ++group) {
    const char *const open = find(p, end, kPlayerHead);
    if (!open) break;
    const char *const close = group_close(open, end);
    if (!close) return false;
    if (starts_with(open, close, kLeftPlayerHead)) {
      if (!read_player(open, close, left_team)) return false;
    } else if (starts_with(open, close, kRightPlayerHead)) {
      if (!read_player(open, close, right_team)) return false;
    }
    p = close + 1;
  }

  valid = true;
  return true;
}

void MP_FullstateTimespace::Parse_new_Fullstate(Time time, const char *StateInfo, char my_side) {
  if (frame_counter > 0 && time <= frames[0].time) return;
  MP_FullstateWorld world;
  if (!world.Parse_Fullstate(time, StateInfo, my_side)) return;
  const int kept = std::min(frame_counter, kFrames - 1);
  std::copy_backward(frames, frames + kept, frames + kept + 1);
  frames[0] = world;
  frame_counter = kept + 1;
}

MP_FullstateWorld *MP_FullstateTimespace::GetWorld(Time time) {
  if (frame_counter == 0 || time > frames[0].time) return nullptr;
  MP_FullstateWorld *const found =
      std::find_if(frames, frames + frame_counter,
                   [time](const MP_FullstateWorld &w) { return w.time == time; });
  return found == frames + frame_counter ? nullptr : found;
}
