/*
 * Gives a test a loopback UDP endpoint to exchange raw datagrams with a client. The constructor
 * binds the socket and learns its port, which the test passes to the client; Receive then reports
 * the sender's port, to which SendTo can reply.
 */
#pragma once

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

// A bare UDP socket on 127.0.0.1 that plays the server's side in a test.
class UdpPeer {
 public:
  struct Datagram {
    std::string bytes;  // as received, terminator included
    int from_port;
  };

  UdpPeer() : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
    // Port 0 lets the kernel pick a free port, and getsockname reads back which one it chose.
    sockaddr_in local = Address(0);
    bind(fd_, reinterpret_cast<const sockaddr *>(&local), sizeof local);
    socklen_t length = sizeof local;
    getsockname(fd_, reinterpret_cast<sockaddr *>(&local), &length);
    port_ = ntohs(local.sin_port);
  }
  ~UdpPeer() { close(fd_); }
  // A copy would close the same descriptor twice.
  UdpPeer(const UdpPeer &) = delete;
  UdpPeer &operator=(const UdpPeer &) = delete;

  int port() const { return port_; }

  // bytes go out as given: add the NUL yourself where the server would.
  void SendTo(int port, const std::string &bytes) const {
    const sockaddr_in to = Address(port);
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
  }

  // Waits at most timeout_ms; a timeout or an error gives nullopt, while an empty datagram gives a
  // Datagram with empty bytes.
  std::optional<Datagram> Receive(int timeout_ms = 1000) const {
    pollfd waiting{fd_, POLLIN, 0};
    if (poll(&waiting, 1, timeout_ms) != 1) return std::nullopt;
    char buffer[8192];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n =
        recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length);
    if (n < 0) return std::nullopt;
    // The explicit length keeps NUL bytes in the string.
    return Datagram{std::string(buffer, static_cast<size_t>(n)), ntohs(from.sin_port)};
  }

  static sockaddr_in Address(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
  }

 private:
  int fd_;
  int port_ = 0;
};
