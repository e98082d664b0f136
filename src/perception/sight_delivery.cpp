// The landmark tables, and the delivery of what a sight or a teammate's report shows to
// the player's landmarks and to every world model.
#include <algorithm>

#include "config/client_params.h"
#include "foundation/diagnostics.h"
#include "perception/field_markers.h"
#include "runtime/base_player.h"
#include "world/base_model.h"

namespace {

// A marker named from the agent's side and the marker it names on each side of the field.
struct SideRelativeName {
  MarkerType BasePlayer::*field;
  MarkerType left;
  MarkerType right;
};

// The two markers of a row lie opposite each other through the centre of the field: for a player
// on the left RM_LB_Flag is Flag_LT, for one on the right Flag_RB. A row that breaks this symmetry
// gives a wrong landmark on one side only.
constexpr SideRelativeName kSideRelativeNames[] = {
    {&BasePlayer::RM_My_Goal, Goal_L, Goal_R},
    {&BasePlayer::RM_Their_Goal, Goal_R, Goal_L},
    {&BasePlayer::RM_LB_Flag, Flag_LT, Flag_RB},
    {&BasePlayer::RM_LC_Flag, Flag_CT, Flag_CB},
    {&BasePlayer::RM_LF_Flag, Flag_RT, Flag_LB},
    {&BasePlayer::RM_RB_Flag, Flag_LB, Flag_RT},
    {&BasePlayer::RM_RC_Flag, Flag_CB, Flag_CT},
    {&BasePlayer::RM_RF_Flag, Flag_RB, Flag_LT},
    {&BasePlayer::RM_My_PC_Flag, Flag_PLC, Flag_PRC},
    {&BasePlayer::RM_Their_PC_Flag, Flag_PRC, Flag_PLC},
};

template <typename Operation>
void for_each_model(BasePlayer &player, Operation operation) {
  // Models are served in array order, and with NoModels at 0 a report goes nowhere. The first
  // NoModels entries must be set, as each is dereferenced.
  std::for_each(player.ModelPtr, player.ModelPtr + player.NoModels,
                [&operation](BaseModel *model) { operation(*model); });
}

// The models' bookkeeping holds at most one player per uniform number 1..11 and a side;
// any other number from a message is reported and goes no further.
bool real_unum(Unum num, const char *operation) {
  if (num >= kFirstUnum && num <= kLastUnum) return true;
  my_error("%s: uniform number %d out of range", operation, num);
  return false;
}

}  // namespace

// Takes the side from MySide, where anything but 'r' counts as left, so MySide must be known first
// and a later change needs another call.
void BasePlayer::InitializeMarkers() {
  const Bool rotate = MySide == 'r' ? TRUE : FALSE;
  // A marker's value is its index in Marker, which SeeMarker relies on when it stores a sighting.
  for (int m = 0; m < kMarkerCount; ++m) {
    const auto marker = static_cast<MarkerType>(m);
    Marker[m].Initialize(marker, MarkerPosition(marker), CP_max_conf, CP_min_valid_conf, rotate);
  }
  for (int l = 0; l < kLineCount; ++l) {
    const auto line = static_cast<SideLine>(l);
    Fieldline[l].Initialize(line, LinePosition(line), CP_max_conf, CP_min_valid_conf, rotate);
  }
  for (const SideRelativeName &name : kSideRelativeNames)
    this->*name.field = rotate ? name.right : name.left;

  SeenLine = SL_No_Line;
  ClosestMarker = No_Marker;
  UnnamedGoal = No_Marker;
  num_seen_markers = 0;
}

// Stores the sighting and lists the marker, or does neither. Parse_Sight_Flag compares
// num_seen_markers before and after the call to learn whether the sighting was taken, so a refusal
// must leave the count alone.
void BasePlayer::SeeMarker(MarkerType m, float dist, AngleDeg ang, Time time) {
  if (m < 0 || m >= kMarkerCount) {
    my_error("SeeMarker: no marker %d", static_cast<int>(m));
    return;
  }
  // A marker left out of the list would keep its sighting past this sight.
  if (num_seen_markers == kMaxSeenMarkers) {
    my_error("SeeMarker: too many markers in one sight");
    return;
  }
  Marker[m].set_polar_from_neck(dist, ang, time);
  SeenMarker[num_seen_markers++] = m;
}

// Each line keeps its own sighting, but SeenLine holds just the latest: when a sight shows two
// lines, the one parsed last stays.
void BasePlayer::SeeLine(SideLine l, float dist, AngleDeg ang, Time time) {
  if (l < 0 || l >= kLineCount) {
    my_error("SeeLine: no line %d", static_cast<int>(l));
    return;
  }
  Fieldline[l].set_polar_from_neck(dist, ang, time);
  SeenLine = l;
}

// For a line seen with a single number, its direction. No distance is passed on, yet the line
// still becomes SeenLine.
void BasePlayer::SeeLine(SideLine l, AngleDeg ang, Time time) {
  if (l < 0 || l >= kLineCount) {
    my_error("SeeLine: no line %d", static_cast<int>(l));
    return;
  }
  Fieldline[l].set_angle_from_neck(ang, time);
  SeenLine = l;
}

void BasePlayer::SeeBall(AngleDeg ang, Time time) {
  for_each_model(*this, [&](BaseModel &model) { model.SeeBall(ang, time); });
}

void BasePlayer::SeeBall(float dist, AngleDeg ang, Time time) {
  for_each_model(*this, [&](BaseModel &model) { model.SeeBall(dist, ang, time); });
}

// Parse_Sight_Ball comes here with exactly four numbers. Each model gets two reports in a row,
// first the one with the rates of change, then distance and direction alone.
void BasePlayer::SeeBall(float dist, AngleDeg ang, float distch, float dirch, Time time) {
  for_each_model(*this, [&](BaseModel &model) {
    model.SeeBall(dist, ang, distch, dirch, time);
    model.SeeBall(dist, ang, time);
  });
}

void BasePlayer::SeePlayer(char side, Unum num, float dist, AngleDeg ang, float distch, float dirch,
                           AngleDeg body_ang, AngleDeg neck_ang, Time time) {
  if (!real_unum(num, "SeePlayer")) return;
  for_each_model(*this, [&](BaseModel &model) {
    model.SeePlayer(side, num, dist, ang, distch, dirch, body_ang, neck_ang, time);
  });
}

// The type of the second argument tells this overload from the one with a distance: a Unum means
// number and direction, a float means distance and direction. A cast there changes the meaning of
// the call.
void BasePlayer::SeePlayer(char side, Unum num, AngleDeg ang, Time time) {
  if (!real_unum(num, "SeePlayer")) return;
  for_each_model(*this, [&](BaseModel &model) { model.SeePlayer(side, num, ang, time); });
}

void BasePlayer::SeePlayer(char side, Unum num, float dist, AngleDeg ang, Time time) {
  if (!real_unum(num, "SeePlayer")) return;
  for_each_model(*this, [&](BaseModel &model) { model.SeePlayer(side, num, dist, ang, time); });
}

// There is no number to check here: the team is known, but the number was absent or unusable, as
// when read_unum gives 0 for a 12.
void BasePlayer::SeePlayer(char side, float dist, AngleDeg ang, Time time) {
  for_each_model(*this, [&](BaseModel &model) { model.SeePlayer(side, dist, ang, time); });
}

void BasePlayer::SeePlayer(float dist, AngleDeg ang, Time time) {
  for_each_model(*this, [&](BaseModel &model) { model.SeePlayer(dist, ang, time); });
}

// A direction alone cannot be matched to any player.
void BasePlayer::SeePlayer(char, AngleDeg, Time) {
  my_error("What can I do that's useful with just the player angle?");
}

// Nothing reaches the models, but the parser still goes on to the next object.
void BasePlayer::SeePlayer(AngleDeg, Time) {
  my_error("What can I do that's useful with just the player angle?");
}

// Heard positions come as x and y with a confidence, unlike the distance and direction of a sight,
// and go to the models unconverted.
void BasePlayer::HearBall(float x, float y, float conf, float dist, Time time) {
  for_each_model(*this, [&](BaseModel &model) { model.HearBall(x, y, conf, dist, time); });
}

void BasePlayer::HearBall(float x, float y, float pconf, float dx, float dy, float vconf,
                          float dist, Time time) {
  for_each_model(*this,
                 [&](BaseModel &model) { model.HearBall(x, y, pconf, dx, dy, vconf, dist, time); });
}

void BasePlayer::HearPlayer(char side, Unum num, float x, float y, float conf, float dist,
                            Time time) {
  // Checked before the loop, so a bad number is reported once, not once for each model.
  if (!real_unum(num, "HearPlayer")) return;
  for_each_model(*this,
                 [&](BaseModel &model) { model.HearPlayer(side, num, x, y, conf, dist, time); });
}

void BasePlayer::HearPlayer(char side, Unum num, float x, float y, float pconf, float dx, float dy,
                            float vconf, float dist, Time time) {
  if (!real_unum(num, "HearPlayer")) return;
  for_each_model(*this, [&](BaseModel &model) {
    model.HearPlayer(side, num, x, y, pconf, dx, dy, vconf, dist, time);
  });
}

// Adds two angles, each followed by its own confidence. So many float arguments go by position
// that the compiler would not notice a swapped pair.
void BasePlayer::HearPlayer(char side, Unum num, float x, float y, float pconf, float dx, float dy,
                            float vconf, AngleDeg bang, float bconf, AngleDeg nang, float nconf,
                            float dist, Time time) {
  if (!real_unum(num, "HearPlayer")) return;
  for_each_model(*this, [&](BaseModel &model) {
    model.HearPlayer(side, num, x, y, pconf, dx, dy, vconf, bang, bconf, nang, nconf, dist, time);
  });
}
