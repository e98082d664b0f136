// The referee's calls, told apart by letters at fixed places of the call's text.
#include <cstring>

#include "foundation/diagnostics.h"
#include "foundation/numeric.h"
#include "runtime/base_player.h"

namespace {

// What a call means for this player.
struct Call {
  Pmode mode = PM_No_Mode;  // PM_No_Mode: not understood
  int goal_side = 0;        // +1 we scored, -1 they scored
};

class RefereeText {
 public:
  RefereeText(const char *text, char my_side, char their_side)
      : text_(text), length_(std::strlen(text)), my_side_(my_side), their_side_(their_side) {}

  // A letter of the call; positions past its end read as none.
  char At(std::size_t i) const { return i < length_ ? text_[i] : '\0'; }

  // The mode for the side named at position i, if it names one.
  Call BySide(std::size_t i, Pmode mine, Pmode theirs) const {
    if (At(i) == my_side_) return {mine};
    if (At(i) == their_side_) return {theirs};
    return {};
  }

  Call Goal(std::size_t i) const {
    if (At(i) == my_side_) return {PM_Before_Kick_Off, +1};
    if (At(i) == their_side_) return {PM_Before_Kick_Off, -1};
    return {};
  }

 private:
  const char *text_;
  std::size_t length_;
  char my_side_;
  char their_side_;
};

Call read_call(const RefereeText &call) {
  const char second = call.At(1);
  switch (call.At(0)) {
    case 'b':
      if (second == 'e') return {PM_Before_Kick_Off};
      if (second == 'a') return {PM_Back_Pass};
      return {};
    case 'c':
      // Only a corner: catch_fault, the goalie's handling outside its area, is none.
      if (second == 'o') return call.BySide(12, PM_My_Corner_Kick, PM_Their_Corner_Kick);
      return {};
    case 'd': return {PM_Drop_Ball};
    case 'f':
      if (second == 'r') {
        const std::size_t side = call.At(10) == 'f' ? 16 : 10;
        return call.BySide(side, PM_My_Free_Kick, PM_Their_Free_Kick);
      }
      if (second == 'i') return {PM_Half_Time};
      if (second == 'o') return {PM_Foul};
      return {};
    case 'g':
      if (call.At(5) == 'k') return call.BySide(10, PM_My_Goal_Kick, PM_Their_Goal_Kick);
      if (call.At(5) == 'e')
        return call.BySide(18, PM_My_Goalie_Free_Kick, PM_Their_Goalie_Free_Kick);
      return call.Goal(5);
    case 'h':
      if (second == 'a') return {PM_Half_Time};
      if (second == 'u') return {PM_Human};
      return {};
    case 'k':
      if (call.At(5) == 'i') return call.BySide(8, PM_My_Kick_In, PM_Their_Kick_In);
      if (call.At(5) == 'o') return call.BySide(9, PM_My_Kick_Off, PM_Their_Kick_Off);
      return {};
    case 'o':
      // The side named is the offender.
      return call.BySide(8, PM_Their_Offside_Kick, PM_My_Offside_Kick);
    case 'p':
      if (second == 'l') return {PM_Play_On};
      if (second == 'a') return {PM_Pause};
      if (second == 'e') return call.BySide(13, PM_My_Penalty_kick, PM_Their_Penalty_kick);
      return {};
    case 't': return {PM_Time_Up};
    default: return {};
  }
}

}  // namespace

void BasePlayer::Parse_Referee_Sound(char *content) {
  // The closing parenthesis goes, or the last two characters when it is not last.
  const std::size_t length = std::strlen(content);
  const std::size_t cut = length > 0 && content[length - 1] == ')' ? 1 : 2;
  content[length > cut ? length - cut : 0] = '\0';

  const Call call = read_call(RefereeText(content, MySide, TheirSide));
  if (call.mode == PM_No_Mode) {
    my_error("Unkown message from referee");
    return;
  }
  if (call.goal_side > 0) {
    count_up(MyScore);
    KickOffMode = KO_Theirs;
  } else if (call.goal_side < 0) {
    count_up(TheirScore);
    KickOffMode = KO_Mine;
  }
  SetPlayMode(call.mode);
}
