// The team's player with a behaviour that fills every command slot at each decision.
// Its body action names the step and the tick it was decided on: "(turn T S TICK)".
#include <cstdio>

#include "action/base_behaviour.h"
#include "runtime/base_player.h"
#include "runtime/process.h"
#include "team/my_player.h"

namespace {

class ProbeBehaviour : public BaseBehaviour {
 public:
  using BaseBehaviour::BaseBehaviour;

  void Behave() override {
    const BasePlayer &player = *PlayerPtr;
    const Time now = player.CurrentTime;
    Command &command = *BehaveAction;
    command.action_type = CMD_turn;
    command.action_time = now;
    std::snprintf(command.action_command, sizeof command.action_command, "(turn %d %d %d)", now.t,
                  now.s, player.InterruptsThisCycle);
    command.turn_neck_type = CMD_turn_neck;
    command.turn_neck_time = now;
    std::snprintf(command.turn_neck_command, sizeof command.turn_neck_command, "(turn_neck 0)");
    command.say_type = CMD_say;
    command.say_time = now;
    std::snprintf(command.say_command, sizeof command.say_command, "(say probe)");
    command.change_view_type = CMD_change_view;
    command.change_view_time = now;
    std::snprintf(command.change_view_command, sizeof command.change_view_command,
                  "(change_view normal high)");
  }
};

class ProbePlayer : public MyPlayer {
 public:
  void CreateBehaviours() override { new ProbeBehaviour(this); }
};

void create_probe_player() { (new ProbePlayer)->InitializePlayer(); }

}  // namespace

int main(int argc, char **argv) { return RunPlayerProcess(argc, argv, create_probe_player); }
