// The viewer program on a queue of the test's own: what it logs and draws, how it ends.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runtime/external_timer.h"
#include "support/svg_reader.h"
#include "support/temp_dir.h"
#include "tools/viewer_payloads.h"
#include "viewer/options.h"

// POSIX leaves it to the program to declare this; Start passes it on so that the viewer inherits
// the test's environment.
extern char **environ;

namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using viewer_test::BatchEnd;
using viewer_test::Clear;
using viewer_test::Line;
using viewer_test::ReadSvg;
using viewer_test::TableEnd;

const std::string kViewer = std::string(QUORVEX_BIN_DIR) + "/quorvex_viewer";
// In seconds. It is an upper limit only, as the waits below return as soon as their condition
// holds.
constexpr double kTimeout = 10;

// A key in the port range that has no queue now.
std::optional<int> FreeKey() {
  std::random_device seed;
  std::uniform_int_distribution<int> pick(40000, 65535);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int key = pick(seed);
    // Without IPC_CREAT the call only looks. ENOENT alone means that no queue exists; a queue of
    // another user fails too, but with a different error. The answer can be out of date at once,
    // which CreateQueue allows for.
    if (msgget(key, 0) < 0 && errno == ENOENT) return key;
  }
  return std::nullopt;
}

// A file that does not exist reads as an empty string.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tests the condition at least once and again after every pause of 10 ms. The steady clock keeps
// the limit right when the system time is changed.
template <typename Predicate>
bool WaitUntil(Predicate done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kTimeout);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Each test has its own queue, directory and at most one running viewer, so a failing test leaves
// nothing behind for the next.
class ViewerProgram : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.made()); }

  void TearDown() override {
    // The test on pid_ is essential: kill with -1 would signal every process this user may signal.
    // A viewer is still running here if the test failed early or Wait gave up on it; waitpid then
    // collects it so that no zombie remains.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    // A System V queue outlives the processes that use it and has to be removed explicitly.
    RemoveQueue();
  }

  // Our own queue under a free key: created exclusively, so never one another test uses.
  void CreateQueue() {
    for (int attempt = 0; attempt < 10 && queue_ < 0; ++attempt) {
      const std::optional<int> key = FreeKey();
      ASSERT_TRUE(key.has_value());
      // If someone takes the key after FreeKey looked, IPC_EXCL makes this fail with -1 instead of
      // opening the other queue, and the loop tries another key.
      queue_ = msgget(*key, IPC_CREAT | IPC_EXCL | 0600);
      key_ = *key;
    }
    ASSERT_GE(queue_, 0);
  }

  void RemoveQueue() {
    if (queue_ >= 0) msgctl(queue_, IPC_RMID, nullptr);
    // Forgetting the id makes a second call harmless, as when a test removes the queue itself and
    // TearDown follows.
    queue_ = -1;
  }

  // Messages still on the queue, or -1 when it cannot be asked, so that a removed queue is not
  // taken for an empty one.
  int Waiting() const {
    msqid_ds state{};
    return msgctl(queue_, IPC_STAT, &state) == 0 ? static_cast<int>(state.msg_qnum) : -1;
  }

  // The records must fit the message's payload, since nothing here checks their size. The length
  // given to msgsnd leaves out the type field, and IPC_NOWAIT turns a full queue into a failure
  // instead of a hang.
  template <typename Record>
  void Send(long mtype, const std::vector<Record> &records) {
    MessageStruct message;
    message.mtype = mtype;
    const std::size_t bytes = records.size() * sizeof(Record);
    std::memcpy(message.payload, records.data(), bytes);
    ASSERT_EQ(msgsnd(queue_, &message, bytes, IPC_NOWAIT), 0) << std::strerror(errno);
  }

  // Taken by value because argv needs writable strings that live until the spawn. The pointers are
  // collected only after the program's name is inserted, which may move the strings.
  void Start(std::vector<std::string> args) {
    args.insert(args.begin(), kViewer);
    std::vector<char *> argv;
    for (std::string &arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The child's output goes to files that are truncated on every start, so a test that starts
    // several viewers reads only the latest one's words.
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, (dir_ / "stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, (dir_ / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The viewer relies on SIGINT and SIGTERM reaching it, whatever the test runner blocks.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without this flag the empty mask set above would be ignored and the child would inherit the
    // runner's.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    const int failed =
        posix_spawn(&pid_, kViewer.c_str(), &files, &attributes, argv.data(), environ);
    // Released before the assertion, which would otherwise return past the two calls. posix_spawn
    // returns its error number directly, so these calls cannot overwrite it.
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    ASSERT_EQ(failed, 0);
  }

  // The exit status, or nothing when the viewer did not end in time.
  std::optional<int> Wait() {
    int status = 0;
    // With WNOHANG waitpid returns 0 while the viewer is still running, so the time limit stays in
    // force.
    const bool ended = WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended) return std::nullopt;
    // Once collected, the process id may be given to another process, and TearDown must not kill
    // that one. After a timeout the id is kept, so that TearDown ends the viewer.
    pid_ = -1;
    // Death by a signal becomes 128 plus its number, as shells report it: an unhandled SIGTERM,
    // 15, would give 143 and could not pass for a clean end.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  const TempDir dir_{"quorvex-viewer-run"};
  int key_ = 0;
  int queue_ = -1;
  pid_t pid_ = -1;
};

// All messages are queued before the viewer starts, so it finds them in a fixed order with the
// timer's announcement at the head. It has to pick out the players' types and step over that one.
TEST_F(ViewerProgram, LogsAndDrawsEachPlayersFrameAndLeavesTheAnnouncementsAlone) {
  CreateQueue();
  MessageStruct announcement;
  announcement.mtype = kPidMessageType;
  announcement.PID[0] = 4321;
  announcement.PID[1] = 10;
  ASSERT_EQ(msgsnd(queue_, &announcement, kPidMessageBytes, IPC_NOWAIT), 0);
  // Player 7 on the left at (-10, 5) looking along x with a 45-degree cone: its 20 m
  // edges end at (-10 + 14.14, 5 +- 14.14).
  const float reach = 20 * std::sqrt(0.5f);
  Send<ObjInfo>(73, {{OT_player, -10, 5, 0, 0, 0, 0, 0, 1, 1},
                     {OT_ball, 0, 0, 1, -0.5f, 0, 0, 1, 0, 0},
                     TableEnd()});
  Send<DrawInfo>(74, {Clear(), Line(-10, 5, -10 + reach, 5 + reach, 5),
                      Line(-10, 5, -10 + reach, 5 - reach, 5), BatchEnd()});
  // Player 3 on the right, in its own frame.
  Send<ObjInfo>(1033, {{OT_player, 20, -10, 0, 0, 180, 90, 0, 1, 1},
                       {OT_opponent, 25, -12, 0, 0, 0, 0, 0, 0, 0},
                       TableEnd()});
  Send<DrawInfo>(1034, {Clear(), Line(20, -10, 20, 10, 4), BatchEnd()});

  Start({"-p", std::to_string(key_), "-o", dir_ / "viewer.log", "-svg", dir_ / "svg"});
  // One message left means that only the announcement remains. Signalling earlier could end the
  // viewer with frames unread.
  ASSERT_TRUE(WaitUntil([&] { return Waiting() == 1; })) << Waiting() << " messages left";
  kill(pid_, SIGTERM);
  // Neither player sends a second snapshot, so both frames are still open when the signal comes.
  // Status 0 shows that the viewer caught it, and the log below that it finished its frames first.
  EXPECT_EQ(Wait(), 0) << ReadFile(dir_ / "stderr");

  EXPECT_EQ(ReadFile(dir_ / "viewer.log"),
            "frame 1 player 7 side l\n"
            "  self at (-10.00, 5.00) body 0.00 neck 0.00\n"
            "  ball at (0.00, 0.00) vel (1.00, -0.50)\n"
            "  clear\n"
            "  line from (-10.00, 5.00) to (4.14, 19.14) colour 5\n"
            "  line from (-10.00, 5.00) to (4.14, -9.14) colour 5\n"
            "frame 1 player 3 side r\n"
            "  self at (20.00, -10.00) body 180.00 neck 90.00\n"
            "  opponent at (25.00, -12.00)\n"
            "  clear\n"
            "  line from (20.00, -10.00) to (20.00, 10.00) colour 4\n");
  // With -o the log goes to the file alone.
  EXPECT_EQ(ReadFile(dir_ / "stdout"), "");

  // The timer's announcement is still there for the timer.
  MessageStruct left;
  // Type 0 asks for the first message of any type, and IPC_NOWAIT fails the test instead of
  // blocking it if the queue is empty.
  ASSERT_EQ(msgrcv(queue_, &left, kMessagePayloadBytes, 0, IPC_NOWAIT), kPidMessageBytes);
  EXPECT_EQ(left.mtype, kPidMessageType);
  EXPECT_EQ(left.PID[0], 4321);

  std::vector<std::string> files;
  // The test never makes this directory, so the program must have created it.
  for (const auto &entry : std::filesystem::directory_iterator(dir_ / "svg"))
    files.push_back(entry.path().filename());
  EXPECT_THAT(files, UnorderedElementsAre("l7_000001.svg", "r3_000001.svg"));
  const viewer_test::Document left_svg = ReadSvg(ReadFile(dir_ / "svg/l7_000001.svg"));
  ASSERT_EQ(left_svg.error, "");
  // (-10, 5) is (47.5 * 8, 44 * 8) on the picture; the edges end at (61.64 * 8, 58.14 * 8)
  // and (61.64 * 8, 29.86 * 8).
  const auto self = left_svg.All("ellipse", "self");
  ASSERT_EQ(self.size(), 1u);
  EXPECT_NEAR(self[0]->Number("cx"), 380, 0.01);
  EXPECT_NEAR(self[0]->Number("cy"), 352, 0.01);
  const auto cone = left_svg.All("line", "drawing");
  ASSERT_EQ(cone.size(), 2u);
  EXPECT_NEAR(cone[0]->Number("x2"), 493.14, 0.01);
  EXPECT_NEAR(cone[0]->Number("y2"), 465.14, 0.01);
  EXPECT_NEAR(cone[1]->Number("y2"), 238.86, 0.01);
  const viewer_test::Document right_svg = ReadSvg(ReadFile(dir_ / "svg/r3_000001.svg"));
  ASSERT_EQ(right_svg.error, "");
  EXPECT_THAT(right_svg.elements.at(1).text, HasSubstr("own mirrored frame"));
  EXPECT_EQ(right_svg.All("ellipse", "opponent").size(), 1u);
}

// Player 5's snapshot, type 53, is filtered out silently. Type 1039 is refused although it carries
// number 3, because 9 is no kind, and it is logged at once, ahead of the frame that stays open
// until the end.
TEST_F(ViewerProgram, EndsWhenTheQueueIsRemovedWritingTheOpenFramesOfTheChosenPlayer) {
  CreateQueue();
  Start({"-p", std::to_string(key_), "-n", "3"});
  Send<ObjInfo>(33, {{OT_ball, 1, 2, 0, 0, 0, 0, 0, 0, 0}, TableEnd()});
  Send<ObjInfo>(53, {{OT_ball, 3, 4, 0, 0, 0, 0, 0, 0, 0}, TableEnd()});
  Send<char>(1039, {'x'});
  // Removing a queue discards whatever is still on it, so the viewer must have taken every message
  // before that.
  ASSERT_TRUE(WaitUntil([&] { return Waiting() == 0; }));
  RemoveQueue();
  // A queue that disappears is a normal end, unlike one that is missing at the start, which gives
  // status 1 in the next test.
  EXPECT_EQ(Wait(), 0);
  EXPECT_EQ(ReadFile(dir_ / "stdout"),
            "refused type 1039, 1 bytes: no player sends this type\n"
            "frame 1 player 3 side l\n"
            "  ball at (1.00, 2.00)\n"
            "refused 1 messages\n");
}

struct FailureCase {
  std::vector<std::string> args;  // after -p KEY of a key without a queue
  int status;
  const char *message;
};

// A missing queue ends with status 1 and bad arguments with 2. The messages are matched as
// substrings because the key, chosen at random, follows the first one.
TEST_F(ViewerProgram, FailsWithoutAQueueOrOnBadArguments) {
  const std::optional<int> key = FreeKey();
  ASSERT_TRUE(key.has_value());
  const FailureCase cases[] = {
      {{}, 1, "quorvex_viewer: no message queue for port "},
      {{"-n", "13"}, 2, "quorvex_viewer: bad player number 13"},
      {{"-q"}, 2, "quorvex_viewer: unknown option -q\nusage: quorvex_viewer"},
  };
  for (const FailureCase &c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"-p", std::to_string(*key)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Start(args);
    EXPECT_EQ(Wait(), c.status);
    EXPECT_THAT(ReadFile(dir_ / "stderr"), HasSubstr(c.message));
    // No failed start may leave a queue behind; without IPC_CREAT this call does not make one
    // itself.
    EXPECT_EQ(msgget(*key, 0), -1) << "the viewer made a queue";
  }
}

// The expected result of one command line. Rows with an error leave the other fields at
// placeholders, which are not compared.
struct ArgumentCase {
  std::vector<std::string> args;
  const char *error;  // nullptr when the arguments are good
  int port;
  const char *log;
  const char *svg;
  int number;  // 0: every player
};

// The empty row gives the defaults, port 6000 among them. Ports run from 1 to 65535, a number with
// trailing characters such as "60x" is refused as a whole, and "-port" is not read as -p with a
// value attached.
TEST(ParseArguments, ReadsEachOptionAndRefusesBadValues) {
  const ArgumentCase cases[] = {
      {{}, nullptr, 6000, "", "", 0},
      {{"-p", "6001", "-o", "x.log", "-svg", "pics", "-n", "7"}, nullptr, 6001, "x.log", "pics", 7},
      {{"-n", "12", "-p", "65535"}, nullptr, 65535, "", "", 12},
      {{"-p"}, "option -p needs a value", 0, "", "", 0},
      {{"-p", "0"}, "bad port 0", 0, "", "", 0},
      {{"-p", "65536"}, "bad port 65536", 0, "", "", 0},
      {{"-p", "60x"}, "bad port 60x", 0, "", "", 0},
      {{"-n", "0"}, "bad player number 0 (1 to 11, 12 for the special batches)", 0, "", "", 0},
      {{"-o", ""}, "option -o needs a value", 0, "", "", 0},
      {{"-port", "6000"}, "unknown option -port", 0, "", "", 0},
  };
  for (const ArgumentCase &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Fresh for every row, so that an option missing from it shows its default and not the value
    // of the row before.
    viewer::ProgramOptions options;
    std::string error;
    const bool good = viewer::ParseArguments(c.args, options, error);
    if (c.error) {
      EXPECT_FALSE(good);
      EXPECT_EQ(error, c.error);
      continue;
    }
    ASSERT_TRUE(good) << error;
    EXPECT_EQ(options.port, c.port);
    EXPECT_EQ(options.log_path, c.log);
    EXPECT_EQ(options.viewer.svg_dir, c.svg);
    // Without -n the number is unset. 0 can stand for that here because the parser refuses 0 as a
    // player number.
    EXPECT_EQ(options.viewer.only_number.value_or(0), c.number);
  }
}

}  // namespace
