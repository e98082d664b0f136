// Every datagram after the handshake: classified by its fourth character, then read in
// place by its kind's parser. Nothing a server sends here is fatal.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "config/hetro_player.h"
#include "config/server_params.h"
#include "foundation/diagnostics.h"
#include "foundation/scanners.h"
#include "perception/sensed_info.h"
#include "runtime/base_player.h"
#include "world/base_model.h"
#include "world/fullstate_history.h"

namespace {

// The view-mode group's name is this long, blank included, before the quality word.
constexpr int kViewModeWordLength = 10;
constexpr int kRefereeSenderLength = 8;       // "referee "
constexpr int kOnlineCoachPrefixLength = 13;  // "online_coach_"
constexpr std::string_view kChangePlayerTypeHead = "(change_player_type ";
constexpr std::string_view kThink = "(think)";
constexpr std::string_view kSynchSeeConfirmed = "(ok synch_see)";

bool is(const char *msg, std::string_view text) {
  return std::strncmp(msg, text.data(), text.size()) == 0;
}

bool message_kind(const char *msg, SenseType *kind) {
  if (!msg[0] || !msg[1] || !msg[2]) return false;
  switch (msg[3]) {
    case 'e': *kind = See_Msg; return true;
    case 'a': *kind = Hear_Msg; return true;
    case 'n': *kind = Sense_Msg; return true;
    case 'o': *kind = Score_Msg; return true;
    case 'l': *kind = Fullstate_Msg; return true;
    default: return false;
  }
}

// Moves n characters on, but never past the end of the text.
template <typename Char>
Char *skip_chars(Char *p, int n) {
  while (n-- > 0 && *p) ++p;
  return p;
}

enum class SenseReading { kWhole, kSyntaxError, kDamaged };

// Reads a body sense's numbers in order. Between them stand only blanks, parentheses and the
// names that open groups: a text that ends first was cut (or comes from an older server); a
// field that is there but no finite number (nan, inf, 1e999) is damage.
class SenseReader {
 public:
  explicit SenseReader(const char *text) : p_(text) {}
  template <typename Number>
  Number Next() {
    Number value = 0;
    switch (read_field(&p_, value)) {
      case FieldRead::kNumber: break;
      case FieldRead::kCut: cut_ = true; break;
      case FieldRead::kDamaged: damaged_ = true; break;
    }
    return value;
  }
  // What is dropped is read loosely, as it always was.
  int LooseInt() { return get_int(&p_); }
  float LooseReal() { return get_float(&p_); }
  void NextWord() { get_next_word(&p_); }
  void Word() { get_word(&p_); }
  void PastWord() {
    while (is_letter(*p_)) ++p_;
  }
  const char *Here() const { return p_; }
  void Skip(int n) { p_ = skip_chars(p_, n); }
  SenseReading Reading() const {
    if (damaged_) return SenseReading::kDamaged;
    return cut_ ? SenseReading::kSyntaxError : SenseReading::kWhole;
  }

 private:
  const char *p_;
  bool cut_ = false;
  bool damaged_ = false;
};

bool read_quality(char letter, Vqual *quality) {
  switch (letter) {
    case 'h': *quality = VQ_High; return true;
    case 'l': *quality = VQ_Low; return true;
    default: return false;
  }
}

bool read_width(const char *word, Vwidth *width) {
  if (!word[0]) return false;
  switch (word[1]) {
    case 'i': *width = VW_Wide; return true;
    case 'o': *width = VW_Normal; return true;
    case 'a': *width = VW_Narrow; return true;
    default: return false;
  }
}

// "NUM TYPE)" or "NUM)", the type then left as it is; false for anything else.
bool read_substitution(const char *p, Unum *num, int *type) {
  advance_past_space(&p);
  if (!is_digit(*p)) return false;
  *num = get_int(&p);
  advance_past_space(&p);
  if (is_digit(*p)) {
    *type = get_int(&p);
    advance_past_space(&p);
  }
  return *p == ')';
}

// The view mode and the values of a body sense, from the text after its cycle.
SenseReading read_sense(const char *rest, SensedInfo &info) {
  SenseReader in(rest);
  in.Word();
  const char *const mode_word = in.Here();
  const bool mode_read = strnlen(mode_word, kViewModeWordLength + 1) > kViewModeWordLength &&
                         read_quality(mode_word[kViewModeWordLength], &info.view_quality);
  if (mode_read) in.Skip(kViewModeWordLength);
  in.NextWord();
  if (!mode_read || !read_width(in.Here(), &info.view_width)) return SenseReading::kSyntaxError;
  in.PastWord();

  info.stamina = in.Next<float>();
  info.effort = in.Next<float>();
  info.speed = in.Next<float>();
  info.vel_head = in.Next<float>();
  info.head_angle = in.Next<float>();
  info.count_kick = in.Next<int>();
  info.count_dash = in.Next<int>();
  info.count_turn = in.Next<int>();
  info.count_say = in.Next<int>();
  info.count_turn_neck = in.Next<int>();
  if (in.Reading() != SenseReading::kWhole) return in.Reading();

  // The rest is read past and dropped; an older server sends less of it.
  info.count_catch = in.LooseInt();
  info.count_move = in.LooseInt();
  info.count_change_view = in.LooseInt();
  info.arm_movable = in.LooseInt();
  info.arm_expires = in.LooseInt();
  info.arm_target = in.LooseReal();
  info.arm_head = in.LooseReal();
  info.arm_count = in.LooseInt();
  for (int word = 0; word < 3; ++word) in.NextWord();
  info.focus_target = *in.Here();
  if (info.focus_target != 'n' && info.focus_target != '\0') info.focus_unum = in.LooseInt();
  info.focus_count = in.LooseInt();
  info.tackle_expires = in.LooseInt();
  info.tackle_count = in.LooseInt();
  return SenseReading::kWhole;
}

}  // namespace

void BasePlayer::Parse(char *msg) {
  // A substitution shares its fourth character with hear and carries no cycle; it counts
  // before the first decision too, as a reconnecting player gets them right after the
  // handshake.
  if (is(msg, kChangePlayerTypeHead)) {
    Parse_ChangePlayerType(msg + kChangePlayerTypeHead.size());
    return;
  }
  // A synchronous server's cycle ends in a think: everything of the cycle came before it.
  if (is(msg, kThink)) {
    if (SP_synch_mode)
      Think();
    else
      my_error("A think from a server that does not play synchronously");
    return;
  }
  if (is(msg, kSynchSeeConfirmed)) {
    SynchSee = TRUE;
    return;
  }
  SenseType kind;
  if (!message_kind(msg, &kind)) {
    my_error("Sent an illegal message: %s ", msg);
    return;
  }
  // The head's name, then the cycle: a message without one is damaged.
  const char *rest = msg + 1;
  while (is_letter(*rest) || *rest == '_') ++rest;
  int cycle = 0;
  if (!read_number(&rest, cycle)) {
    my_error("A message without its cycle: %s", msg);
    return;
  }

  switch (kind) {
    case See_Msg: Take_Sight(rest); break;
    case Hear_Msg:
      if (!LastActionOpTime) return;
      Parse_Sound(CurrentTime, msg + (rest - msg));
      LastSoundTime = CurrentTime;
      break;
    case Sense_Msg: Take_Body_Sense(cycle, rest); break;
    case Score_Msg: Parse_Score(CurrentTime, rest); break;
    case Fullstate_Msg: Parse_Fullstate(CurrentTime, rest); break;
  }
}

void BasePlayer::Take_Sight(const char *rest) {
  // A sight belongs to the step of the last body sense; one per step is enough.
  if (!LastActionOpTime || CurrentTime == LastSightTime) return;
  ClearSeenInfo();
  Parse_Sight(CurrentTime, rest);
  LastSightInterval = CurrentTime - LastSightTime;
  LastSightTime = CurrentTime;
  NewSight = TRUE;
  std::for_each(ModelPtr, ModelPtr + NoModels, [](BaseModel *m) { m->update_after_see(); });
}

void BasePlayer::Take_Body_Sense(int cycle, const char *rest) {
  SensedInfo info;
  const SenseReading reading = read_sense(rest, info);
  // Damage is dropped before it moves the clock: the state stays as it was.
  if (reading == SenseReading::kDamaged) {
    my_error("A body sense of cycle %d with a field that is no finite number: dropped", cycle);
    return;
  }
  if (!PlausibleCycle(cycle)) return;
  update_time(cycle);
  CatchUpWithRunningClock();
  if (reading == SenseReading::kWhole) {
    info.time = CurrentTime;
    Apply_Sense(info);
  } else {
    my_error("Syntax error while sense message parsing");
  }
  LastSenseTime = CurrentTime;
  std::for_each(ModelPtr, ModelPtr + NoModels, [](BaseModel *m) { m->update_after_sense(); });
  NewAction = FALSE;
}

void BasePlayer::Apply_Sense(const SensedInfo &info) {
  ViewQuality = info.view_quality;
  LastViewWidth = ViewWidth;
  ViewWidthTime = info.time;
  ViewWidth = info.view_width;
  SetMySensedInfo(info.stamina, info.effort, info.speed, info.head_angle, info.count_kick,
                  info.count_dash, info.count_turn, info.count_say, info.count_turn_neck,
                  info.time);
}

void BasePlayer::Parse_Sound(Time time, char *rest) {
  // The cursor stands on the blank after the cycle; the sender follows it.
  char *const from = skip_chars(rest, 1);

  switch (*from) {
    case 'r': {
      char *const content = skip_chars(from, kRefereeSenderLength);
      if (std::strncmp(content, "training", 8) == 0) {
        Parse_Trainer_Sound(content);
      } else if (*content >= 'a' && *content <= 'z') {
        Parse_Referee_Sound(content);
      } else {
        my_error("Referee sounds should start with lower case letters!");
      }
      break;
    }
    case 'o': {
      const char *const side = skip_chars(from, kOnlineCoachPrefixLength);
      const char *content = side;
      advance_to(' ', &content);
      advance_past_space(&content);
      if (*side && *side == MySide) {
        Parse_My_Coach_Sound(time, content);
      } else if (*side && *side == TheirSide) {
        Parse_Their_Coach_Sound(time, content);
      } else {
        my_error("online_coach_?");
      }
      break;
    }
    case 'c':  // the trainer
    case 's':  // our own say, echoed back
      break;
    default: {
      Time stime;
      int sender = 0;
      int receiver = 0;
      Parse_Player_Sound(time, stime, sender, receiver, rest);
      break;
    }
  }
}

void BasePlayer::Parse_Score(Time, const char *rest) {
  int mine = 0;
  int theirs = 0;
  if (!read_number(&rest, mine) || !read_number(&rest, theirs)) {
    my_error("A score that is no number: %s", rest);
    return;
  }
  MyScore = mine;
  TheirScore = theirs;
}

void BasePlayer::Parse_ChangePlayerType(const char *rest) {
  Unum num = 0;
  int type = kUnknownPlayerType;
  if (!read_substitution(rest, &num, &type)) {
    my_error("Syntax error in change_player_type: %s", rest);
    return;
  }
  // The models index the type table with it.
  if (num < kFirstUnum || num > kLastUnum || type >= HP_count) {
    my_error("No player type %d for player %d", type, num);
    return;
  }
  if (type == kUnknownPlayerType) {
    OpponentHPType[num] = type;  // the server keeps an opponent's new type from us
  } else if (num == MyNumber) {
    HPType = type;
  } else {
    TeammateHPType[num] = type;
  }
  std::for_each(ModelPtr, ModelPtr + NoModels, [](BaseModel *m) { m->PlayerTypesChanged(); });
}

void BasePlayer::Parse_Trainer_Sound(const char *) {}

void BasePlayer::Parse_My_Coach_Sound(Time, const char *) {
  my_error("Parse_My_Coach_Sound is not implemented !");
}

void BasePlayer::Parse_Their_Coach_Sound(Time, const char *) {
  my_error("Parse_Their_Coach_Sound is not implemented !");
}

void BasePlayer::Parse_Fullstate(Time time, const char *rest) {
  FULLSTATE.Parse_new_Fullstate(time, rest, MySide);
}
