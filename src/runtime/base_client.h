#pragma once

#include <netinet/in.h>
#include <time.h>

#include <chrono>
#include <limits>

// One UDP conversation with the soccer server: a non-blocking socket that raises SIGIO
// when a datagram arrives, and one text buffer each way. Every live client is kept in
// a process-wide list, which the signal handlers walk.

constexpr int kMaxMessage = 4096;
// No tick of the clock can make a client act before new input comes.
constexpr int kNoTick = std::numeric_limits<int>::max();

struct Socket {
  int socketfd = -1;
  sockaddr_in serv_addr{};
};

class BaseClient {
 public:
  static BaseClient *First;
  static BaseClient *Last;

  BaseClient *Next = nullptr;
  BaseClient *Prev = nullptr;
  char Recvbuf[kMaxMessage + 1] = {};  // room for the terminator after a full datagram
  char Sendbuf[kMaxMessage] = {};
  Socket Sock;
  // Set whenever a datagram from the server was read; the silence count takes it.
  bool HeardServer = false;
  // When the datagram in Recvbuf reached the socket (the system's clock), once arrival
  // times are stamped (StampArrivals); zero before.
  timespec LastArrival{};
  // Called with each datagram read, before it is parsed: a clock that did not wake at every
  // datagram takes its ticks up to the datagram's arrival first. None by default.
  static void (*OnArrival)(BaseClient &client);

  BaseClient();
  // Leaves the list; the socket stays as it is.
  virtual ~BaseClient();
  BaseClient(const BaseClient &) = delete;
  BaseClient &operator=(const BaseClient &) = delete;

  virtual void TimerCallback() = 0;
  virtual void SocketCallback() = 0;
  // How many ticks from now the first one comes at which TimerCallback would act, if no
  // input came meanwhile; kNoTick when none would.
  virtual int TicksUntilAction() const { return kNoTick; }

  // 0 on success; -1 unknown host, -2 no socket, -3 owner not set, -4 bind failed.
  int InitSocketConnection(const char *host, int port);
  // One datagram with the text's terminating NUL; 0 when all of it went out, else -1.
  int SendSocketMessage(const char *text);
  int SendSocketMessage();
  // 1 a datagram from the server is in Recvbuf; 0 nothing (usable) waiting; -1 error.
  int ReceiveSocketMessage();
  // Polls for about 5 seconds: 1 as soon as a datagram came, else 0.
  int WaitSocketMessage();
  void CloseSocketConnection();
  // Whether a datagram's arrival raises SIGIO; off for the clocks that wait on the socket.
  void SignalInput(bool on);
  // Asks the system to stamp each datagram with its arrival time (LastArrival).
  void StampArrivals();

  // Every live client in turn, first to last.
  template <typename Callback>
  static void ForEach(Callback callback) {
    for (BaseClient *client = First; client; client = client->Next) callback(*client);
  }
  // Sleeps until the deadline (the latest time there is: no deadline), or until a client's
  // socket has input when wake_on_input; true on input.
  static bool SleepUntil(std::chrono::steady_clock::time_point deadline, bool wake_on_input);

 private:
  bool FromServer(const sockaddr_in &source) const;

  // The server's port once its first datagram came; 0 before.
  in_port_t server_port_ = 0;
};
