#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>

#include "test_server/scripted_server.h"

// What the tests that run the external timer share. The timer and the player meet on a
// message queue keyed by the server's port, so each test keys its queues by a port it holds
// and removes them when it ends.

namespace e2e {

inline const std::string kTimer = std::string(QUORVEX_BIN_DIR) + "/quorvex_timer";
// A program's start: its PID file, its queue.
constexpr double kStartTimeout = 5;

inline bool QueueExists(int key) { return msgget(key, 0) != -1 || errno != ENOENT; }

// A UDP socket bound on 127.0.0.1 to a port the system picked whose number keys no
// queue; -1 when none could be had. port receives the number.
inline int BindFreePort(int &port) {
  for (int tries = 0; tries < 20; ++tries) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0 &&
        !QueueExists(ntohs(address.sin_port))) {
      port = ntohs(address.sin_port);
      return fd;
    }
    close(fd);
  }
  return -1;
}

// A queue key nobody else uses while the test runs: a port this test holds, as the
// player keys its queue by the server's port. Every queue under the key is the test's
// own and goes with this object.
class TestKey {
 public:
  TestKey() : socket_(BindFreePort(key_)) {}
  // The port of the test's scripted server; 0 when a queue has that key already.
  explicit TestKey(int held_port) : key_(QueueExists(held_port) ? 0 : held_port) {}
  ~TestKey() {
    const int id = key_ != 0 ? msgget(key_, 0) : -1;
    if (id != -1) msgctl(id, IPC_RMID, nullptr);
    if (socket_ >= 0) close(socket_);
  }
  TestKey(const TestKey &) = delete;
  TestKey &operator=(const TestKey &) = delete;

  int key() const { return key_; }
  std::string text() const { return std::to_string(key_); }

 private:
  int key_ = 0;
  int socket_ = -1;
};

// A scripted server on a port that its parameters name, as a real server names the port
// it listens on; the player keys its queue by that. The port is free when picked and
// bound again at once; should someone take it in between, another is picked. Null when
// no port could be had or the parameters name none.
inline std::unique_ptr<test_server::ScriptedServer> StartServerNamingItsPort(
    const test_server::Scenario &scenario) {
  const std::string recorded = "(port 6200)";
  for (int tries = 0; tries < 10; ++tries) {
    int port = 0;
    const int fd = BindFreePort(port);
    if (fd < 0) return nullptr;
    close(fd);
    test_server::Scenario named = scenario;
    std::string &params = named.handshake.at(0);
    const std::size_t at = params.find(recorded);
    if (at == std::string::npos) return nullptr;
    params.replace(at, recorded.size(), "(port " + std::to_string(port) + ")");
    auto server = std::make_unique<test_server::ScriptedServer>(named);
    if (server->Start(port)) return server;
  }
  return nullptr;
}

}  // namespace e2e
