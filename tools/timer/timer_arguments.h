#pragma once

namespace quorvex_timer {

// The soccer server's port when none is given; the queue's key is the port.
constexpr int kDefaultPort = 6000;

// "quorvex_timer [-p PORT]": the port, or -1 for a command line that is not of that form
// or a port outside 1..65535 (key 0 would be IPC_PRIVATE, a queue nobody else can find).
int PortFromArguments(int argc, const char *const *argv);

}  // namespace quorvex_timer
