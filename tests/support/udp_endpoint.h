#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Waits until the socket fd has a datagram to read, rather than sleeping for a guessed
// while: loopback delivers in order, so what was sent before is queued by then too.
inline bool WaitUntilReadable(int fd, double timeout_s = 5.0) {
  pollfd fds{fd, POLLIN, 0};
  return poll(&fds, 1, static_cast<int>(timeout_s * 1000)) == 1;
}

// A bare UDP socket on 127.0.0.1, to play either side of the wire in a test.
class UdpEndpoint {
 public:
  struct Datagram {
    std::string text;  // without a trailing NUL
    bool nul_terminated;
    int from_port;
    double at;  // seconds since the endpoint was made
  };

  UdpEndpoint() : start_(std::chrono::steady_clock::now()) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (fd_ < 0) return;
    if (bind(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
      close(fd_);
      fd_ = -1;
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~UdpEndpoint() {
    if (fd_ >= 0) close(fd_);
  }
  UdpEndpoint(const UdpEndpoint &) = delete;
  UdpEndpoint &operator=(const UdpEndpoint &) = delete;

  bool ok() const { return fd_ >= 0; }
  int port() const { return port_; }

  // With the NUL by default, as the server and the player both send.
  bool SendTo(int port, const std::string &text, bool with_nul = true) const {
    const sockaddr_in address = Loopback(port);
    const std::size_t length = text.size() + (with_nul ? 1 : 0);
    return sendto(fd_, text.c_str(), length, 0, reinterpret_cast<const sockaddr *>(&address),
                  sizeof address) == static_cast<ssize_t>(length);
  }

  std::optional<Datagram> Receive(double timeout_s) const {
    pollfd fds{fd_, POLLIN, 0};
    if (poll(&fds, 1, static_cast<int>(timeout_s * 1000)) != 1) return std::nullopt;
    char buffer[65536];
    sockaddr_in from{};
    socklen_t from_length = sizeof from;
    const ssize_t n =
        recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &from_length);
    if (n < 0) return std::nullopt;
    const bool nul = n > 0 && buffer[n - 1] == '\0';
    return Datagram{
        std::string(buffer, static_cast<std::size_t>(nul ? n - 1 : n)), nul, ntohs(from.sin_port),
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count()};
  }

  // Everything that comes until quiet_s pass without a datagram.
  std::vector<Datagram> ReceiveUntilQuiet(double quiet_s) const {
    std::vector<Datagram> datagrams;
    while (const std::optional<Datagram> datagram = Receive(quiet_s))
      datagrams.push_back(*datagram);
    return datagrams;
  }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }

  int fd_ = -1;
  int port_ = 0;
  const std::chrono::steady_clock::time_point start_;
};
