// Teammates' say messages, as the server hands them on: (hear T dir our N "text"). Only
// whole texts of our format are used, and nothing is read past the closing quote.
#include <cstring>

#include "action/say_codec.h"
#include "foundation/diagnostics.h"
#include "foundation/scanners.h"
#include "runtime/base_player.h"

namespace {

// A report this many steps old or older is of no use any more.
constexpr int kMaxHeardAge = 4;

// Each field must be a finite number right after blanks: a damaged record then ends where
// it is damaged instead of taking its numbers from whatever comes further on.
template <typename... Values>
bool read_fields(const char *&p, Values &...values) {
  return (read_number(&p, values) && ...);
}

// Whether one of the words before the text is the server's mark of an opponent's say.
bool marked_as_opponent(const char *begin, const char *quote) {
  constexpr char kOpponent[] = "opp";
  constexpr std::size_t kLength = sizeof(kOpponent) - 1;
  for (const char *p = begin; p < quote;) {
    while (p < quote && is_space(*p)) ++p;
    const char *word = p;
    while (p < quote && !is_space(*p)) ++p;
    if (static_cast<std::size_t>(p - word) == kLength &&
        std::strncmp(word, kOpponent, kLength) == 0)
      return true;
  }
  return false;
}

// Whether the text between the tag and the closing quote ends in " check" and the check
// character matches the rest.
bool arrived_whole(const char *body, const char *close) {
  if (close - body < 2 || close[-2] != ' ') return false;
  return close[-1] == say_check_character(say_byte_sum(body, close - 2));
}

}  // namespace

void BasePlayer::Parse_Player_Sound(Time time, Time &stime, int &sender, int &receiver,
                                    const char *msg) {
  const char *const open = std::strchr(msg, '"');
  if (!open || marked_as_opponent(msg, open)) return;
  const char *const text = open + 1;
  if (std::strncmp(text, kSayTeamTag, kSayTeamTagLength) != 0) return;
  const char *const body = text + kSayTeamTagLength;
  // The server lets no quote into a say, so the next one closes the text; a text cut
  // before it is not whole.
  const char *const close = std::strchr(body, '"');
  if (!close || !arrived_whole(body, close)) return;

  const char *p = body;
  int cycle = 0;
  if (!read_fields(p, cycle, sender, receiver)) return;
  // A teammate writes the cycle it speaks in, which the hearer has reached by now: any
  // other is damage, and would overflow the age below.
  if (cycle < 0 || cycle > time.t) {
    my_error("A say from cycle %d heard in cycle %d", cycle, time.t);
    return;
  }
  stime = Time(cycle, 0);
  if (time - stime >= kMaxHeardAge) return;
  ++HeardSays;

  for (;;) {
    advance_past_space(&p);
    if (p >= close) return;
    if (*p == kSayPassPoint) {
      p = Parse_Player_Sound_Strategy(time, p);
    } else if (is_say_record_letter(*p)) {
      p = Parse_Player_Sound_Position(time, p);
    } else {
      return;  // the check character, or a record we do not know
    }
  }
}

const char *BasePlayer::Parse_Player_Sound_Position(Time time, const char *msg) {
  if (!*msg) return msg;
  const char letter = *msg;
  const char *p = msg + 1;
  float x, y, pconf, dist;
  if (!read_fields(p, x, y, pconf, dist)) return p;

  if (letter == kSayBall) {
    HearBall(x, y, pconf, dist, time);
    return p;
  }
  float dx = 0, dy = 0, vconf = 0;
  if (letter == kSayMovingBall) {
    if (read_fields(p, dx, dy, vconf)) HearBall(x, y, pconf, dx, dy, vconf, dist, time);
    return p;
  }

  advance_past_space(&p);
  if (!*p) return p;
  const char side = *p++;
  Unum num = 0;
  if (!read_fields(p, num)) return p;
  if (letter != kSayPlayer && !read_fields(p, dx, dy, vconf)) return p;
  float bang = 0, bconf = 0, nang = 0, nconf = 0;
  if (letter == kSayTurnedPlayer && !read_fields(p, bang, bconf, nang, nconf)) return p;
  // What a teammate tells about this player is older than what it knows itself, and a side
  // that is neither team's names nobody.
  if ((side == MySide && num == MyNumber) || (side != MySide && side != TheirSide)) return p;

  switch (letter) {
    case kSayPlayer: HearPlayer(side, num, x, y, pconf, dist, time); break;
    case kSayMovingPlayer: HearPlayer(side, num, x, y, pconf, dx, dy, vconf, dist, time); break;
    case kSayTurnedPlayer:
      HearPlayer(side, num, x, y, pconf, dx, dy, vconf, bang, bconf, nang, nconf, dist, time);
      break;
    default: break;
  }
  return p;
}

const char *BasePlayer::Parse_Player_Sound_Strategy(Time, const char *msg) {
  if (!*msg) return msg;
  const char *p = msg + 1;
  if (!*p) return p;
  const char type = *p++;
  // Only where the ball goes is sent so far; nothing acts on it yet.
  float x, y;
  if (type == 'a') read_fields(p, x, y);
  return p;
}
