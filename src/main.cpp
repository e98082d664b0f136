// quorvex_player: one process, one player.
#include "runtime/process.h"
#include "team/my_player.h"

int main(int argc, char **argv) { return RunPlayerProcess(argc, argv, CreatePlayers); }
