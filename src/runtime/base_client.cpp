/*
 * Carries text datagrams between a client and the soccer server over UDP, and keeps the clients in
 * a list that SleepUntil walks to watch their sockets. InitSocketConnection comes first, as
 * sending and receiving work on the descriptor and address it leaves in Sock. ReceiveSocketMessage
 * fills Recvbuf, drops datagrams that FromServer refuses and takes the server's port from the
 * accepted ones, so that later sends go there. SleepUntil only reports that input waits; reading
 * it is left to the caller.
 */
#include "runtime/base_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/diagnostics.h"
#include "foundation/instance_list.h"

BaseClient *BaseClient::First = nullptr;
BaseClient *BaseClient::Last = nullptr;
void (*BaseClient::OnArrival)(BaseClient &client) = nullptr;

namespace {

// One process plays one player; a sleep watches at most this many sockets.
constexpr int kMaxWatchedClients = 16;
// 100 tries with a pause of 50,000 microseconds after each make about 5 seconds.
constexpr int kWaitAttempts = 100;
constexpr useconds_t kWaitPause = 50000;

// The host's IPv4 address, by name or in dotted form; false when it is neither.
bool resolve_host(const char *host, in_addr *address) {
  if (const hostent *entry = gethostbyname(host);
      entry && entry->h_addrtype == AF_INET && entry->h_addr_list[0]) {
    // Copied at once, because gethostbyname returns storage that a later call may overwrite.
    std::memcpy(address, entry->h_addr_list[0], sizeof *address);
    return true;
  }
  const in_addr_t dotted = inet_addr(host);
  if (dotted == INADDR_NONE) return false;
  address->s_addr = dotted;
  return true;
}

}  // namespace

BaseClient::BaseClient() { append_instance(this, First, Last); }

BaseClient::~BaseClient() { remove_instance(this, First, Last); }

int BaseClient::InitSocketConnection(const char *host, int port) {
  // The descriptor stays -1 until all steps have succeeded, so closing after a failure does
  // nothing. An earlier socket must be closed before this call, as its descriptor is overwritten
  // here.
  Sock.socketfd = -1;
  in_addr address{};
  if (!resolve_host(host, &address)) return -1;

  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return -2;
  // SIGIO needs an owner to go to, so this comes before O_ASYNC turns the signal on.
  if (fcntl(fd, F_SETOWN, getpid()) == -1) {
    close(fd);
    return -3;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK | O_ASYNC);

  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = 0;
  if (bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) < 0) {
    close(fd);
    return -4;
  }

  Sock.socketfd = fd;
  Sock.serv_addr = sockaddr_in{};
  Sock.serv_addr.sin_family = AF_INET;
  Sock.serv_addr.sin_addr = address;
  Sock.serv_addr.sin_port = htons(static_cast<uint16_t>(port));
  server_port_ = 0;
  return 0;
}

int BaseClient::SendSocketMessage(const char *text) {
  // The NUL is sent too: "(bye)" goes out as 6 bytes.
  const size_t length = std::strlen(text) + 1;
  const ssize_t sent =
      sendto(Sock.socketfd, text, length, 0, reinterpret_cast<const sockaddr *>(&Sock.serv_addr),
             sizeof Sock.serv_addr);
  return sent == static_cast<ssize_t>(length) ? 0 : -1;
}

int BaseClient::SendSocketMessage() { return SendSocketMessage(Sendbuf); }

int BaseClient::ReceiveSocketMessage() {
  for (;;) {
    sockaddr_in source{};
    // Recvbuf has one byte more than this limit, so n is at most 4096 and the terminator still
    // fits.
    iovec data{Recvbuf, kMaxMessage};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_name = &source;
    message.msg_namelen = sizeof source;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(Sock.socketfd, &message, 0);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      my_error("Receive error: %d on %d", errno, Sock.socketfd);
      perror("");
      fflush(stderr);
      return -1;
    }
    Recvbuf[n] = '\0';
    if (!FromServer(source)) {
      // Dropped, and the next one read at once: datagrams behind it raise no new SIGIO.
      my_error("Dropped a datagram from %s:%d", inet_ntoa(source.sin_addr), ntohs(source.sin_port));
      Recvbuf[0] = '\0';
      continue;
    }
    // If the first answer comes from port 41234, commands go there from now on. These fields are
    // all in network byte order, so nothing is converted.
    server_port_ = source.sin_port;
    Sock.serv_addr.sin_port = source.sin_port;
    // Set before the check for an empty datagram, so that one counts as hearing the server too.
    HeardServer = true;

    if (n == 0) {
      // Read on: datagrams queued behind it raise no new SIGIO.
      my_error("Received null message");
      continue;
    }
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS)
        std::memcpy(&LastArrival, CMSG_DATA(c), sizeof LastArrival);
    }
    if (OnArrival) OnArrival(*this);
    return 1;
  }
}

// Any other sender could redirect our commands. The server answers the first datagram
// from a port of its own and keeps that port from then on.
bool BaseClient::FromServer(const sockaddr_in &source) const {
  return source.sin_family == AF_INET && source.sin_addr.s_addr == Sock.serv_addr.sin_addr.s_addr &&
         (server_port_ == 0 || source.sin_port == server_port_);
}

int BaseClient::WaitSocketMessage() {
  for (int attempt = 0; attempt < kWaitAttempts; ++attempt) {
    // An error counts as nothing received and is tried again.
    if (ReceiveSocketMessage() == 1) return 1;
    usleep(kWaitPause);
  }
  return 0;
}

void BaseClient::SignalInput(bool on) {
  // Changes one flag and keeps the others, among them O_NONBLOCK, which lets ReceiveSocketMessage
  // return when the queue is empty.
  const int flags = fcntl(Sock.socketfd, F_GETFL, 0);
  if (flags != -1) fcntl(Sock.socketfd, F_SETFL, on ? flags | O_ASYNC : flags & ~O_ASYNC);
}

void BaseClient::StampArrivals() {
  const int on = 1;
  setsockopt(Sock.socketfd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

bool BaseClient::SleepUntil(std::chrono::steady_clock::time_point deadline, bool wake_on_input) {
  using Clock = std::chrono::steady_clock;
  pollfd fds[kMaxWatchedClients];
  nfds_t count = 0;
  if (wake_on_input) {
    ForEach([&](BaseClient &client) {
      // Poll ignores negative descriptors, so a client without a socket takes a slot but never
      // wakes the sleep.
      if (count < kMaxWatchedClients) fds[count++] = {client.Sock.socketfd, POLLIN, 0};
    });
  }
  timespec timeout{};
  const timespec *limit = nullptr;
  if (deadline != Clock::time_point::max()) {
    // A deadline already past gives zero, so the sockets are polled once without sleeping.
    const auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    timeout.tv_sec = static_cast<time_t>(seconds.count());
    // With 2.3 seconds left, tv_sec is 2 and tv_nsec 300,000,000.
    timeout.tv_nsec = static_cast<long>((left - seconds) / std::chrono::nanoseconds(1));
    limit = &timeout;
  }
  // A timeout (0) and an interruption by a signal (-1) both give false, so false does not prove
  // that the deadline has come.
  return ppoll(count ? fds : nullptr, count, limit, nullptr) > 0;
}

void BaseClient::CloseSocketConnection() {
  if (Sock.socketfd >= 0) close(Sock.socketfd);
  Sock.socketfd = -1;
}
