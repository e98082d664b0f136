/*
 * Plays the server's half of a UDP conversation with one player over loopback. Start opens three
 * sockets and a wake pipe, then launches the thread in Run, which polls them, passes incoming
 * datagrams to Drain and fires timed events. The first datagram taken as a player's goes to Begin,
 * which replies and turns the scenario's steps into a time-sorted event list. Fire sends from that
 * list and may set awaited, which holds later steps back until Release. Callers copy the two-way
 * record under a mutex, and Stop joins the thread before closing descriptors.
 */
#include "test_server/scripted_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <numeric>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

namespace test_server {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxDatagram = 65536;  // the largest UDP payload there is
// Must equal the number of Port enumerators, whose values index Impl::sockets.
constexpr int kPorts = 3;

struct LogLine {
  double seconds;
  std::string text;
};

// The recv lines of a recorded log (the server's datagrams), in order.
std::vector<LogLine> read_received_lines(const std::string &path) {
  std::vector<LogLine> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t first_tab = line.find('\t');
    if (first_tab == std::string::npos) continue;
    const std::size_t second_tab = line.find('\t', first_tab + 1);
    if (second_tab == std::string::npos) continue;
    // Compares the whole middle field, so "1.250<TAB>recv<TAB>(see 3)" is kept as 1.25 and "(see
    // 3)", while send lines and lines with fewer than two tabs are skipped. Tabs after the second
    // stay in the text.
    if (line.compare(first_tab + 1, second_tab - first_tab - 1, "recv") != 0) continue;
    lines.push_back({std::strtod(line.c_str(), nullptr), line.substr(second_tab + 1)});
  }
  return lines;
}

bool starts_with(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

bool is_reply(const LogLine &line) {
  return starts_with(line.text, "(init") || starts_with(line.text, "(reconnect");
}
bool is_sense_body(const LogLine &line) { return starts_with(line.text, "(sense_body"); }

// Where a recorded handshake lies in the recv lines: the reply, then up to the first body sense.
struct HandshakeSpan {
  std::vector<LogLine>::const_iterator reply, end;
};

// Gives nothing when the log has no reply. Without a body sense after the reply, end is
// lines.end(). The iterators point into lines, which must outlive the span.
std::optional<HandshakeSpan> find_handshake(const std::vector<LogLine> &lines) {
  const auto reply = std::find_if(lines.begin(), lines.end(), is_reply);
  if (reply == lines.end()) return std::nullopt;
  return HandshakeSpan{reply, std::find_if(reply + 1, lines.end(), is_sense_body)};
}

// "(kick 10 0)" -> "kick".
std::string command_word(const std::string &text) {
  // Text without an opening parenthesis gives an empty word, which matches no counted command.
  if (text.empty() || text[0] != '(') return {};
  const std::size_t end = text.find_first_of(" )", 1);
  return text.substr(1, end == std::string::npos ? std::string::npos : end - 1);
}

// Maps a command word to the counter it raises. Count compares whole words, so a turn_neck is not
// also counted as a turn.
constexpr std::pair<const char *, int Counts::*> kCountedCommands[] = {
    {"kick", &Counts::kicks},           {"dash", &Counts::dashes},
    {"turn", &Counts::turns},           {"say", &Counts::says},
    {"turn_neck", &Counts::turn_necks}, {"catch", &Counts::catches},
    {"move", &Counts::moves},           {"change_view", &Counts::change_views},
};

std::optional<sockaddr_in> loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, "127.0.0.1", &address.sin_addr) != 1) return std::nullopt;
  return address;
}

// A UDP socket bound to 127.0.0.1:port (0: ephemeral); -1 on failure. Close-on-exec, so
// that player processes spawned by a test do not inherit it.
int bound_socket(int port) {
  const std::optional<sockaddr_in> address = loopback(port);
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (!address || bind(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Asks the socket for its port, because after binding to port 0 only the system knows which one
// was chosen. Returns 0 on failure.
int local_port(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

}  // namespace

std::vector<std::string> RecordedHandshake(const std::string &log_path) {
  const std::vector<LogLine> lines = read_received_lines(log_path);
  const std::optional<HandshakeSpan> span = find_handshake(lines);
  std::vector<std::string> handshake;
  if (!span) return handshake;
  // Starts one past the reply: Begin sends a reply of its own, so a recorded one here would reach
  // the player twice.
  std::transform(span->reply + 1, span->end, std::back_inserter(handshake),
                 [](const LogLine &line) { return line.text; });
  return handshake;
}

Scenario ReplayScenario(const std::string &log_path, int max_steps) {
  Scenario scenario;
  const std::vector<LogLine> lines = read_received_lines(log_path);
  const std::optional<HandshakeSpan> span = find_handshake(lines);
  if (!span) return scenario;

  char side = 0;
  int unum = 0;
  char mode[64] = "";
  const char *reply = span->reply->text.c_str();
  // "(init l 2 before_kick_off)" fills all three fields. A reconnect reply carries no number, so
  // unum keeps the scenario's default, and a reply of neither form leaves every default. The width
  // 63 leaves room for the terminator in mode.
  if (std::sscanf(reply, "(init %c %d %63[^)]", &side, &unum, mode) == 3) {
    scenario.side = side;
    scenario.unum = unum;
    scenario.play_mode = mode;
  } else if (std::sscanf(reply, "(reconnect %c %63[^)]", &side, mode) == 2) {
    scenario.side = side;
    scenario.play_mode = mode;
  }
  std::transform(span->reply + 1, span->end, std::back_inserter(scenario.handshake),
                 [](const LogLine &line) { return line.text; });

  double sense_at = 0;
  // span->end is the first body sense or the end of the log, so the first pass either adds a step
  // or stops, and steps.back() below never meets an empty vector.
  for (auto line = span->end; line != lines.end(); ++line) {
    if (is_sense_body(*line)) {
      // Tested at the next body sense, not after adding a step, so the last step kept still
      // collects its extras.
      if (static_cast<int>(scenario.steps.size()) >= max_steps) break;
      int cycle = 0;
      std::sscanf(line->text.c_str(), "(sense_body %d", &cycle);
      scenario.steps.push_back({cycle, line->text, {}});
      sense_at = line->seconds;
    } else {
      // With a body sense at 3.000 s, a line at 3.012 s gets a delay of 12 ms. One at 3.140 s
      // would get 140 and is clamped to 99 for a 100 ms step, which keeps it ahead of the next
      // step's body sense.
      const long delay = std::lround((line->seconds - sense_at) * 1000);
      scenario.steps.back().extras.push_back(
          {static_cast<int>(std::clamp(delay, 0L, static_cast<long>(scenario.step_ms - 1))),
           line->text});
    }
  }
  return scenario;
}

std::string SenseBody(int cycle, const std::string &quality, const std::string &width,
                      const Counts &counts) {
  std::ostringstream text;
  text << "(sense_body " << cycle << " (view_mode " << quality << ' ' << width
       << ") (stamina 8000 1) (speed 0 0) (head_angle 0) (kick " << counts.kicks << ") (dash "
       << counts.dashes << ") (turn " << counts.turns << ") (say " << counts.says << ") (turn_neck "
       << counts.turn_necks << ") (catch " << counts.catches << ") (move " << counts.moves
       << ") (change_view " << counts.change_views
       << ") (arm (movable 0) (expires 0) (target 0 0) (count 0)) (focus (target none) (count 0))"
          " (tackle (expires 0) (count 0)))";
  return text.str();
}

// Start fills in the sockets, port and start time before it launches the thread, which afterwards
// works on the schedule alone. Callers meet the thread only in received and sent, under the mutex,
// and in the atomic finished.
struct ScriptedServer::Impl {
  // A scheduled datagram: a step's body sense, one of its extras (extra >= 0) or, when
  // synchronous, its think.
  static constexpr int kSense = -1;
  static constexpr int kThink = -2;
  struct Event {
    Clock::time_point at;
    std::size_t step;
    // An index into the step's extras, or one of the negative marks above, which no index can
    // equal.
    int extra;
  };

  explicit Impl(Scenario s) : scenario(std::move(s)) {}

  void Run();
  void Drain(Port port);
  void Begin(const std::string &first, const sockaddr_in &from);
  void Fire(const Event &event);
  // Only steps after the awaited one are held, so the awaited step's own extras still go out on
  // time.
  bool Held(const Event &event) const { return awaited && event.step > *awaited; }
  void Release(Clock::time_point next_at_soonest);
  void Send(Port from, const std::string &text);
  void Count(const std::string &text);
  double Elapsed() const { return std::chrono::duration<double>(Clock::now() - start).count(); }
  void CloseAll();

  const Scenario scenario;
  int sockets[kPorts] = {-1, -1, -1};  // indexed by Port
  int wake[2] = {-1, -1};              // a byte in this pipe ends the thread's poll
  int port = 0;
  bool started = false;
  Clock::time_point start;
  std::thread thread;

  // The thread's own.
  std::optional<sockaddr_in> player;
  std::vector<Event> events;
  std::size_t next_event = 0;
  std::optional<std::size_t> awaited;  // the step whose answer holds the later ones back
  Clock::time_point await_until;
  Counts counts;
  std::string view_quality = "high";
  std::string view_width = "normal";

  mutable std::mutex mutex;
  std::vector<Received> received;
  std::vector<Sent> sent;
  std::atomic<bool> finished{false};
};

// Each round works out the next deadline, sleeps in poll until then or until input, and handles
// input before sending what is due. It goes on after finished is set, so late datagrams are still
// recorded, until Stop writes to the wake pipe or poll fails.
void ScriptedServer::Impl::Run() {
  for (;;) {
    std::optional<Clock::time_point> wake_at;
    if (player && next_event < events.size()) {
      const Event &next = events[next_event];
      wake_at = Held(next) ? await_until : next.at;
    } else if (awaited) {
      // The events have run out but the last step still awaits its answer; the wait must end for
      // finished to be set.
      wake_at = await_until;
    }
    // Poll's "no timeout": before a player appears, or once the schedule is done, only a datagram
    // or the wake pipe matters.
    int timeout_ms = -1;
    if (wake_at) {
      // Rounded up, since 0.4 ms rounded down to 0 would make the loop spin until the deadline. An
      // overdue deadline is raised to 0, because poll takes a negative timeout as endless.
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*wake_at - Clock::now());
      timeout_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
    }
    pollfd fds[kPorts + 1];
    for (int i = 0; i < kPorts; ++i) fds[i] = {sockets[i], POLLIN, 0};
    fds[kPorts] = {wake[0], POLLIN, 0};
    // An interrupted poll falls through harmlessly: fds was just built with revents 0, so no
    // socket looks ready.
    if (poll(fds, kPorts + 1, timeout_ms) < 0 && errno != EINTR) return;
    if (fds[kPorts].revents != 0) return;
    for (int i = 0; i < kPorts; ++i) {
      if (fds[i].revents & POLLIN) Drain(static_cast<Port>(i));
    }
    // Comes after the sockets are drained, so an answer already waiting there counts before the
    // wait is given up.
    if (awaited && Clock::now() >= await_until) Release(Clock::now());
    // Absolute deadlines: a late wake-up delays one datagram, not every later one.
    while (next_event < events.size() && events[next_event].at <= Clock::now() &&
           !Held(events[next_event]))
      Fire(events[next_event++]);
    if (player && next_event == events.size() && !awaited) finished = true;
  }
}

void ScriptedServer::Impl::Drain(Port port) {
  std::vector<char> buffer(kMaxDatagram);
  // Reads until the socket has nothing more, as one wake-up may stand for several datagrams.
  // MSG_DONTWAIT turns the empty socket into an error return instead of a block.
  for (;;) {
    sockaddr_in from{};
    socklen_t from_length = sizeof from;
    const ssize_t n = recvfrom(sockets[static_cast<int>(port)], buffer.data(), buffer.size(),
                               MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &from_length);
    if (n < 0) return;
    // The n > 0 test covers an empty datagram, which has no last byte to look at. Only one
    // trailing NUL is removed.
    const bool nul = n > 0 && buffer[n - 1] == '\0';
    const std::string text(buffer.data(), static_cast<std::size_t>(nul ? n - 1 : n));
    {
      // Held for the push alone: Send, reached from the lines below, takes the same non-recursive
      // mutex and would deadlock.
      const std::lock_guard<std::mutex> lock(mutex);
      received.push_back({Elapsed(), text, nul, port});
    }
    if (port == Port::Player) Count(text);
    if (port == Port::Player && text == "(synch_see)") Send(Port::Player, "(ok synch_see)");
    // For a 100 ms step the next one goes out at least 50 ms after the answer. Release clears
    // awaited, so further datagrams of the same answer do not push the schedule again.
    if (port == Port::Player && awaited && !scenario.synchronous)
      Release(Clock::now() + std::chrono::milliseconds(scenario.step_ms / 2));
    // In synchronous mode the player's other commands are recorded and counted, but only "(done)"
    // lets the next step go.
    if (port == Port::Player && awaited && scenario.synchronous && text == "(done)")
      Release(Clock::now());
    if (port == Port::WellKnown && !player) Begin(text, from);
  }
}

void ScriptedServer::Impl::Begin(const std::string &first, const sockaddr_in &from) {
  std::optional<std::string> reply;
  switch (scenario.reply) {
    case Scenario::Reply::None: break;
    case Scenario::Reply::Custom: reply = scenario.custom_reply; break;
    case Scenario::Reply::Auto:
      if (starts_with(first, "(init")) {
        reply = "(init " + std::string(1, scenario.side) + ' ' + std::to_string(scenario.unum) +
                ' ' + scenario.play_mode + ')';
      } else if (starts_with(first, "(reconnect")) {
        reply = "(reconnect " + std::string(1, scenario.side) + ' ' + scenario.play_mode + ')';
      } else {
        // Not a player announcing itself: answered as the real server answers, and the
        // wait for a player goes on.
        constexpr char kUnknown[] = "(error unknown_command)";
        // sizeof takes in the literal's NUL, matching what Send puts on the wire. player stays
        // unset, so the next datagram on this port is tried afresh.
        sendto(sockets[static_cast<int>(Port::WellKnown)], kUnknown, sizeof kUnknown, 0,
               reinterpret_cast<const sockaddr *>(&from), sizeof from);
        return;
      }
      break;
  }
  // Set before the first Send, which takes its destination from here. It also keeps Drain from
  // calling Begin a second time.
  player = from;
  if (reply) Send(Port::Player, *reply);
  for (const std::string &message : scenario.handshake) Send(Port::Player, message);

  const Clock::time_point handshake_end = Clock::now();
  const std::chrono::milliseconds step(scenario.step_ms);
  // With 100 ms steps the body senses fall 100, 200, 300 ms after the handshake, or 0, 100, 200 ms
  // when synchronous. A step with send_sense off still schedules its extras from that moment.
  for (std::size_t k = 0; k < scenario.steps.size(); ++k) {
    // Synchronous steps are also held back by the think of the one before.
    const Clock::time_point sense_at =
        handshake_end + static_cast<int>(scenario.synchronous ? k : k + 1) * step;
    if (scenario.steps[k].send_sense) events.push_back({sense_at, k, kSense});
    const std::vector<Timed> &extras = scenario.steps[k].extras;
    // Sorts indices, not the extras, because an event refers to its extra by position. Delays of
    // 30, 10 and 30 ms give the order 1, 0, 2; the stable sort keeps equal delays as listed.
    std::vector<int> order(extras.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&extras](int a, int b) { return extras[a].delay_ms < extras[b].delay_ms; });
    for (const int i : order) {
      const auto delay = scenario.synchronous ? std::chrono::milliseconds(0)
                                              : std::chrono::milliseconds(extras[i].delay_ms);
      events.push_back({sense_at + delay, k, i});
    }
    if (scenario.synchronous) events.push_back({sense_at, k, kThink});
  }
  // Needed because a long delay can put an extra behind a later step's body sense. Stable, so that
  // events due together stay as pushed: body sense, extras, think.
  std::stable_sort(events.begin(), events.end(),
                   [](const Event &a, const Event &b) { return a.at < b.at; });
}

void ScriptedServer::Impl::Fire(const Event &event) {
  const Step &step = scenario.steps[event.step];
  // A synchronous step waits from its think, whatever awaits_answer says. Otherwise the wait hangs
  // on the body sense, so a step that sends none never waits.
  const bool awaits =
      scenario.synchronous ? event.extra == kThink : event.extra == kSense && step.awaits_answer;
  if (event.extra >= 0) {
    const Timed &extra = step.extras[static_cast<std::size_t>(event.extra)];
    Send(extra.foreign ? Port::Foreign : Port::Player, extra.text);
  } else if (event.extra == kThink) {
    Send(Port::Player, "(think)");
  } else {
    // Composed at the moment of sending, so it carries the counts and view mode of the commands
    // received so far.
    Send(Port::Player, step.sense_text.empty()
                           ? SenseBody(step.cycle, view_quality, view_width, counts)
                           : step.sense_text);
  }
  if (awaits) {
    awaited = event.step;
    await_until = Clock::now() + std::chrono::milliseconds(scenario.answer_wait_ms);
  }
}

// The later steps keep their spacing, moved as a whole when the next of them was due
// before next_at_soonest.
void ScriptedServer::Impl::Release(Clock::time_point next_at_soonest) {
  const auto later = events.begin() + static_cast<std::ptrdiff_t>(next_event);
  const auto first_held =
      std::find_if(later, events.end(), [this](const Event &e) { return Held(e); });
  // A body sense sent at 1000 ms and answered at 1080 gives 1130 as the soonest. The next step,
  // due at 1100, moves by 30 ms and so do those after it. An answer at 1020 gives 1070 and moves
  // nothing.
  if (first_held != events.end() && first_held->at < next_at_soonest) {
    const Clock::duration delay = next_at_soonest - first_held->at;
    for (auto it = later; it != events.end(); ++it)
      if (Held(*it)) it->at += delay;
    // Only held events moved, so they may now belong behind extras of the awaited step. Sorting
    // starts at next_event to leave what was already fired in place.
    std::stable_sort(later, events.end(),
                     [](const Event &a, const Event &b) { return a.at < b.at; });
  }
  // Last, because Held reads awaited: cleared any earlier, no event would count as held and none
  // would move.
  awaited.reset();
}

void ScriptedServer::Impl::Send(Port from, const std::string &text) {
  // c_str() brings the terminating NUL along, as the real server sends it.
  const ssize_t n = sendto(sockets[static_cast<int>(from)], text.c_str(), text.size() + 1, 0,
                           reinterpret_cast<const sockaddr *>(&*player), sizeof *player);
  // A datagram that was not sent whole is left out of the record, and the conversation goes on.
  if (n != static_cast<ssize_t>(text.size() + 1)) return;
  const std::lock_guard<std::mutex> lock(mutex);
  sent.push_back({Elapsed(), text, from});
}

void ScriptedServer::Impl::Count(const std::string &text) {
  const std::string word = command_word(text);
  for (const auto &[name, count] : kCountedCommands) {
    if (word == name) ++(counts.*count);
  }
  if (word == "change_view") {
    std::istringstream arguments(text.substr(word.size() + 1));
    std::string width, quality;
    // The command names the width first, while the body sense prints the quality first.
    // "(change_view narrow high)" gives "narrow" and "high)", whose parenthesis is stripped below.
    // After "(change_view wide)" the quality is empty and the old one stays.
    arguments >> width >> quality;
    const auto strip = [](std::string &w) {
      w.erase(std::remove(w.begin(), w.end(), ')'), w.end());
    };
    strip(width);
    strip(quality);
    if (!width.empty()) view_width = width;
    if (!quality.empty()) view_quality = quality;
  }
}

// Resets each descriptor to -1, so a second call closes nothing. While the thread runs it still
// polls these descriptors, so it must be joined first.
void ScriptedServer::Impl::CloseAll() {
  for (int &fd : sockets) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  for (int &fd : wake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

ScriptedServer::ScriptedServer(Scenario scenario)
    : impl_(std::make_unique<Impl>(std::move(scenario))) {}

// The thread has to be joined here, as destroying a joinable std::thread ends the program.
ScriptedServer::~ScriptedServer() { Stop(); }

bool ScriptedServer::Start(int well_known_port) {
  Impl &impl = *impl_;
  // started is never cleared, so a server that was stopped cannot be started again; after a failed
  // Start another try is allowed.
  if (impl.started) return false;
  impl.sockets[static_cast<int>(Port::WellKnown)] = bound_socket(well_known_port);
  impl.sockets[static_cast<int>(Port::Player)] = bound_socket(0);
  impl.sockets[static_cast<int>(Port::Foreign)] = bound_socket(0);
  const bool sockets_open =
      std::none_of(std::begin(impl.sockets), std::end(impl.sockets), [](int fd) { return fd < 0; });
  if (!sockets_open || pipe2(impl.wake, O_CLOEXEC) != 0) {
    impl.CloseAll();
    return false;
  }
  impl.port = local_port(impl.sockets[static_cast<int>(Port::WellKnown)]);
  impl.started = true;
  // Set before the thread exists, since Elapsed reads it there without a lock.
  impl.start = Clock::now();
  impl.thread = std::thread(&Impl::Run, &impl);
  return true;
}

int ScriptedServer::port() const { return impl_->port; }

void ScriptedServer::Stop() {
  Impl &impl = *impl_;
  if (impl.thread.joinable()) {
    const char byte = 0;
    // The thread may be sleeping in a poll without a timeout; this byte makes the wake pipe
    // readable and Run returns. Without it the join could block forever.
    if (write(impl.wake[1], &byte, 1) != 1) std::perror("ScriptedServer::Stop");
    impl.thread.join();
  }
  impl.CloseAll();
}

std::vector<Received> ScriptedServer::received() const {
  const std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->received;
}

std::vector<Sent> ScriptedServer::sent() const {
  const std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->sent;
}

// Runs done on a fresh copy with the mutex released, so it may take its time or query the server.
// The record is tested before the deadline, so even a timeout of 0 gets one look.
bool ScriptedServer::WaitFor(std::function<bool(const std::vector<Received> &)> done,
                             double timeout_s) const {
  const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(timeout_s));
  for (;;) {
    if (done(received())) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool ScriptedServer::finished() const { return impl_->finished; }

}  // namespace test_server
