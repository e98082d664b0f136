#include "runtime/belief_log.h"

#include "world/base_model.h"

int BeliefLog::Open(const char *path, const char *team, char side, int unum) {
  Close();
  file_ = std::fopen(path, "w");
  if (!file_) return -1;
  std::fprintf(file_,
               "# quorvex beliefs: team %s side %c unum %d\n"
               "# cycle substep x y pos_conf body body_conf neck neck_conf"
               " ball_x ball_y ball_conf ball_seen heard\n",
               team, side, unum);
  if (std::fflush(file_) == 0) return 0;
  Close();
  return -1;
}

void BeliefLog::Write(Time time, const BaseModel &model, int heard) {
  if (!file_) return;
  // The raw fields: the queries report an unlocalised agent, and the file should say how
  // sure it was, not only whether it was sure enough.
  const BallObject &ball = *model.Ball;
  std::fprintf(file_, "%d %d %.2f %.2f %.3f %.1f %.3f %.1f %.3f %.2f %.2f %.3f %d %d\n", time.t,
               time.s, model.pos.x, model.pos.y, model.conf, model.body_ang, model.conf,
               model.MyNeckGlobalAng(), model.conf, ball.gpos.x, ball.gpos.y, ball.gconf,
               ball.seen_time.t, heard);
  std::fflush(file_);
}

void BeliefLog::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}
