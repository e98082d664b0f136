/*
 * Checks the tools the end-to-end tests stand on: the scripted server, the replay of recorded
 * logs, the composed body senses and the child process wrapper. Most server tests build a
 * Scenario, start a server on it, announce a client over UDP, then compare what the client got
 * with the server's own record of datagrams sent and received. Timing is judged from that record,
 * so a slow client does not blur it. The replay and layout tests take recorded logs as the
 * reference, reading them separately from the code under test. The child process tests run small
 * shell scripts or sleep and look at the status, the output and the reaping.
 */
#include "test_server/scripted_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/child_process.h"
#include "support/udp_endpoint.h"

namespace test_server {

// Lets gtest print a Port by name in failure messages. It is found through the argument's
// namespace, so it has to stay in test_server. The array is indexed by the enumerator's value: the
// names must follow the order of the enum, and a new enumerator needs a name here or the index
// runs past the end.
void PrintTo(Port port, std::ostream *out) {
  constexpr const char *kNames[] = {"WellKnown", "Player", "Foreign"};
  *out << kNames[static_cast<int>(port)];
}

}  // namespace test_server

namespace {

using test_server::Counts;
using test_server::Port;
using test_server::Received;
using test_server::RecordedHandshake;
using test_server::ReplayScenario;
using test_server::Scenario;
using test_server::ScriptedServer;
using test_server::SenseBody;
using test_server::Sent;
using test_server::Step;

// An upper bound only: a wait ends as soon as the awaited thing arrives, so raising it slows down
// failing tests but not passing ones.
constexpr double kPatience = 3.0;  // seconds to wait for something that must come
// Spent in full wherever silence is checked. It must stay longer than the gaps between the
// datagrams of a scenario, or a gathering of several steps would end early.
constexpr double kQuiet = 0.3;     // seconds of silence taken as "nothing more comes"
// The server sends on a schedule of absolute times, never early; a loaded machine may wake
// its thread late, by far less than this many seconds.
constexpr double kLateness = 0.2;

// The name is not checked: one without a log gives a path that cannot be opened, which the tests
// of missing logs rely on.
std::string log_path(const std::string &name) {
  return std::string(QUORVEX_TEST_DATA) + "/rcssserver-19/tour/" + name + ".log";
}

// The texts of a log's recv lines, in order.
std::vector<std::string> recorded_receipts(const std::string &name) {
  std::vector<std::string> texts;
  // A log that cannot be opened gives an empty list, because the first getline already fails.
  // Callers that need the texts have to check for that.
  std::ifstream in(log_path(name));
  std::string line;
  const std::string marker = "\trecv\t";
  while (std::getline(in, line)) {
    const std::size_t at = line.find(marker);
    // Keeps what follows the first marker: a line "7", tab, "recv", tab, "(think)" gives
    // "(think)". Lines without the marker are skipped.
    if (at != std::string::npos) texts.push_back(line.substr(at + marker.size()));
  }
  return texts;
}

bool starts_with(const std::string &text, const std::string &prefix) {
  // Searching backwards from position 0 can only match at the very start, so the rest of a long
  // message is not scanned.
  return text.rfind(prefix, 0) == 0;
}

using Datagram = UdpEndpoint::Datagram;

// Drops the port and the NUL flag so that whole sequences compare as plain strings; tests that
// care about those two check them on the datagrams.
std::vector<std::string> texts_of(const std::vector<Datagram> &datagrams) {
  std::vector<std::string> texts;
  std::transform(datagrams.begin(), datagrams.end(), std::back_inserter(texts),
                 [](const Datagram &d) { return d.text; });
  return texts;
}

// A server started on an ephemeral port, with a client that has announced itself and
// read the reply (when one is expected).
class ScriptedServerTest : public ::testing::Test {
 protected:
  // An ASSERT in here leaves only this helper, not the test, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE. The first datagram is consumed and kept in reply_, so later reads
  // begin with the handshake or, if that is empty, with the first step.
  void Connect(const Scenario &scenario,
               const std::string &announce = "(init Quorvex (version 8.05))") {
    server_.emplace(scenario);
    ASSERT_TRUE(server_->Start());
    ASSERT_TRUE(client_.ok());
    ASSERT_TRUE(client_.SendTo(server_->port(), announce));
    const std::optional<Datagram> reply = client_.Receive(kPatience);
    ASSERT_TRUE(reply.has_value());
    reply_ = *reply;
  }

  // Optional because the server is built from a scenario that each test puts together in its own
  // body.
  std::optional<ScriptedServer> server_;
  UdpEndpoint client_;
  // Its from_port is the port the server plays from, and the address for every command after the
  // announcement.
  Datagram reply_;
};

TEST(RecordedHandshake, IsTheTwoParameterMessagesAndEighteenPlayerTypes) {
  const std::vector<std::string> handshake = RecordedHandshake(log_path("Quorvex_2"));
  // Fatal, since the lines below index up to 19: two parameter messages, then type id at index 2 +
  // id, so id 17 is the last.
  ASSERT_EQ(handshake.size(), 20u);
  EXPECT_TRUE(starts_with(handshake[0], "(server_param ("));
  EXPECT_TRUE(starts_with(handshake[1], "(player_param ("));
  for (int id = 0; id < 18; ++id) {
    EXPECT_TRUE(starts_with(handshake[2 + id], "(player_type (id " + std::to_string(id) + ")"))
        << id;
  }
  // A log that cannot be read gives an empty handshake and no other sign of failure, so users of
  // it should check the size.
  EXPECT_TRUE(RecordedHandshake(log_path("no_such_log")).empty());
}

TEST_F(ScriptedServerTest, RepliesFromItsOwnPortThenSendsTheWholeHandshakeInOrder) {
  Scenario scenario;
  scenario.side = 'l';
  scenario.unum = 2;
  scenario.handshake = RecordedHandshake(log_path("Quorvex_2"));
  ASSERT_NO_FATAL_FAILURE(Connect(scenario));

  EXPECT_EQ(reply_.text, "(init l 2 before_kick_off)");
  EXPECT_TRUE(reply_.nul_terminated);
  // The reply comes from a second port, not from the one the client announced itself to.
  EXPECT_NE(reply_.from_port, server_->port());
  const std::vector<Datagram> rest = client_.ReceiveUntilQuiet(kQuiet);
  EXPECT_EQ(texts_of(rest), scenario.handshake);
  for (const Datagram &datagram : rest) {
    EXPECT_TRUE(datagram.nul_terminated) << datagram.text;
    EXPECT_EQ(datagram.from_port, reply_.from_port) << datagram.text;
  }

  const std::vector<Sent> sent = server_->sent();
  // The reply and the 20 handshake messages.
  ASSERT_EQ(sent.size(), 21u);
  EXPECT_EQ(sent[0].text, reply_.text);
  EXPECT_TRUE(
      std::all_of(sent.begin(), sent.end(), [](const Sent &s) { return s.port == Port::Player; }));
  EXPECT_TRUE(server_->finished());  // no steps to send
}

// One way of answering an announcement. The name becomes the suffix of the test's name, so it must
// be unique and made of letters and digits only.
struct ReplyCase {
  const char *name;
  Scenario::Reply reply;
  std::string custom_reply;
  std::string announce;
  std::vector<std::string> expected;  // every datagram the client gets
};

class ServerReply : public ::testing::TestWithParam<ReplyCase> {};

// Does not use Connect, which would take the first handshake message for the reply in the case
// that sends none. Side, number and play mode differ from the defaults, so the expected texts show
// that the scenario's values were used.
TEST_P(ServerReply, PrecedesTheHandshake) {
  const ReplyCase &c = GetParam();
  Scenario scenario;
  scenario.reply = c.reply;
  scenario.custom_reply = c.custom_reply;
  scenario.side = 'r';
  scenario.unum = 3;
  scenario.play_mode = "play_on";
  scenario.handshake = {"(server_param (x 1))"};
  ScriptedServer server(scenario);
  ASSERT_TRUE(server.Start());
  UdpEndpoint client;
  ASSERT_TRUE(client.SendTo(server.port(), c.announce));
  const std::vector<Datagram> datagrams = client.ReceiveUntilQuiet(kQuiet);
  EXPECT_EQ(texts_of(datagrams), c.expected);
  // Even a refusal or a handshake without a reply must come from the player's port, not from the
  // well-known one.
  const auto from_player_port = [&](const Datagram &d) { return d.from_port != server.port(); };
  EXPECT_TRUE(std::all_of(datagrams.begin(), datagrams.end(), from_player_port));
}

// The reply chosen automatically follows the announcement: a reconnect is answered with side and
// play mode but no number. The handshake follows in all four cases, even after an error, so a
// scenario that wants the error alone has to leave its handshake empty.
INSTANTIATE_TEST_SUITE_P(
    Modes, ServerReply,
    ::testing::Values(ReplyCase{"Goalie",
                                Scenario::Reply::Auto,
                                "",
                                "(init Quorvex (version 8.05) (goalie))",
                                {"(init r 3 play_on)", "(server_param (x 1))"}},
                      ReplyCase{"Reconnect",
                                Scenario::Reply::Auto,
                                "",
                                "(reconnect Quorvex 3)",
                                {"(reconnect r play_on)", "(server_param (x 1))"}},
                      ReplyCase{
                          "Custom",
                          Scenario::Reply::Custom,
                          "(error no_more_team_or_player_or_goalie)",
                          "(init Quorvex (version 8.05))",
                          {"(error no_more_team_or_player_or_goalie)", "(server_param (x 1))"}},
                      ReplyCase{"None",
                                Scenario::Reply::None,
                                "",
                                "(init Quorvex (version 8.05))",
                                {"(server_param (x 1))"}}),
    [](const ::testing::TestParamInfo<ReplyCase> &info) { return std::string(info.param.name); });

// Like the real server, it answers anything but an announcement with an error from its
// well-known port, and waits on for a player.
TEST(ScriptedServer, AnswersAnythingButAnAnnouncementWithAnErrorAndWaitsForOne) {
  ScriptedServer server(Scenario{});
  ASSERT_TRUE(server.Start());
  UdpEndpoint client;
  ASSERT_TRUE(client.SendTo(server.port(), "(move 1 2)"));
  const std::optional<Datagram> error = client.Receive(kPatience);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->text, "(error unknown_command)");
  EXPECT_EQ(error->from_port, server.port());
  // The silence shows that the error was the whole answer: no reply and no handshake slipped out
  // before the announcement.
  EXPECT_FALSE(client.Receive(kQuiet).has_value());
  ASSERT_TRUE(client.SendTo(server.port(), "(init Quorvex (version 8.05))"));
  const std::optional<Datagram> reply = client.Receive(kPatience);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->text, "(init l 1 before_kick_off)");
}

TEST_F(ScriptedServerTest, BodySensesComeEveryStepWithTheCountsAndViewOfTheCommandsReceived) {
  Scenario scenario;
  // Leaves room for the commands: those sent right after the reply must arrive before the first
  // sense is composed 100 ms later.
  scenario.step_ms = 100;
  for (int cycle = 1; cycle <= 4; ++cycle) scenario.steps.push_back({cycle, {}, {}});
  ASSERT_NO_FATAL_FAILURE(Connect(scenario));

  for (const char *command : {"(move -5 10)", "(turn_neck 30)", "(change_view narrow low)"}) {
    ASSERT_TRUE(client_.SendTo(reply_.from_port, command));
  }
  std::vector<Datagram> senses;
  for (int i = 0; i < 4; ++i) {
    const std::optional<Datagram> sense = client_.Receive(kPatience);
    ASSERT_TRUE(sense.has_value()) << i;
    senses.push_back(*sense);
    // Sent between the second and the third sense. The third may be composed before all of them
    // have arrived, so its text is not checked; the fourth, a full step later, must count them
    // all.
    if (i == 1) {
      // Uncounted: the body-sense request and a command the server does not know.
      for (const char *command :
           {"(dash 50)", "(kick 20 0)", "(say abc)", "(turn 10)", "(catch 0)", "(turn_neck -5)",
            "(change_view wide)", "(sense_body)", "(point 1 1)"}) {
        ASSERT_TRUE(client_.SendTo(reply_.from_port, command));
      }
    }
  }

  Counts first;
  first.moves = first.turn_necks = first.change_views = 1;
  EXPECT_EQ(senses[0].text, SenseBody(1, "low", "narrow", first));
  EXPECT_EQ(senses[1].text, SenseBody(2, "low", "narrow", first));
  // Counts add up over the run and are not reset at each step: the neck turns 30 and -5 give 2, as
  // do the two view changes.
  Counts last = first;
  last.kicks = last.dashes = last.turns = last.says = last.catches = 1;
  last.turn_necks = last.change_views = 2;
  EXPECT_EQ(senses[3].text, SenseBody(4, "low", "wide", last));  // the quality stays when not given

  for (std::size_t i = 1; i < senses.size(); ++i) {
    EXPECT_TRUE(senses[i].nul_terminated);
    EXPECT_EQ(senses[i].from_port, reply_.from_port);
  }
  EXPECT_TRUE(client_.ReceiveUntilQuiet(kQuiet).empty());
  EXPECT_TRUE(server_->finished());

  // When the server sent them, by its record: step k's sense k steps after the reply.
  const double step_s = scenario.step_ms / 1000.0;
  const std::vector<Sent> sent = server_->sent();
  // The reply and four senses, so the index of a record is also its step number.
  ASSERT_EQ(sent.size(), 5u);
  for (std::size_t k = 1; k < sent.size(); ++k) {
    // Measured from the reply and not from the sense before, so delays cannot add up unseen: step
    // 3 is due 0.3 s after the reply, however late step 2 was.
    const double due = static_cast<double>(k) * step_s;
    EXPECT_GE(sent[k].at - sent[0].at, due) << k;
    EXPECT_LT(sent[k].at - sent[0].at, due + kLateness) << k;
  }
}

TEST_F(ScriptedServerTest, ExtrasFollowTheirStepsSenseAndForeignOnesComeFromAThirdPort) {
  Scenario scenario;
  // An empty sense text asks for a composed one, as in step 1, while step 3 gives its own. The
  // trailing false in step 2 holds back the body sense but not the extras.
  scenario.steps = {
      {1, {}, {{10, "(hear 1 referee play_on)"}, {20, "(see 1 ((b) 10 0))", true}}},
      {2, {}, {{5, "(hear 2 referee kick_off_l)"}}, false},
      {3, "(sense_body 3 (view_mode high normal))", {}},
  };
  ASSERT_NO_FATAL_FAILURE(Connect(scenario));

  const std::vector<Datagram> datagrams = client_.ReceiveUntilQuiet(kQuiet);
  ASSERT_EQ(texts_of(datagrams),
            (std::vector<std::string>{SenseBody(1, "high", "normal", Counts{}),
                                      "(hear 1 referee play_on)", "(see 1 ((b) 10 0))",
                                      "(hear 2 referee kick_off_l)",
                                      "(sense_body 3 (view_mode high normal))"}));
  const int player_port = reply_.from_port;
  // Index 2 is the sight marked as foreign; the other four datagrams must share the player's port.
  const int foreign_port = datagrams[2].from_port;
  EXPECT_NE(foreign_port, player_port);
  EXPECT_NE(foreign_port, server_->port());
  for (const std::size_t i : {0, 1, 3, 4}) EXPECT_EQ(datagrams[i].from_port, player_port) << i;

  const std::vector<Sent> sent = server_->sent();
  std::vector<Port> ports;
  for (const Sent &s : sent) ports.push_back(s.port);
  // The server's record also holds the reply, so it runs one ahead of what the client gathered:
  // the foreign sight is at index 3 here and at index 2 above.
  EXPECT_EQ(ports, (std::vector<Port>{Port::Player, Port::Player, Port::Player, Port::Foreign,
                                      Port::Player, Port::Player}));

  // The step without a body sense still keeps its place in the schedule, by the server's
  // record: its hear goes out two steps and 5 ms after the reply, the third step's sense
  // three steps after it.
  ASSERT_EQ(sent.size(), 6u);
  const double step_s = scenario.step_ms / 1000.0;
  const double hear = sent[4].at - sent[0].at;
  EXPECT_GE(hear, 2 * step_s + 0.005);
  EXPECT_LT(hear, 2 * step_s + 0.005 + kLateness);
  EXPECT_GE(sent[5].at - sent[0].at, 3 * step_s);
}

// A step that awaits the player's answer holds the later ones back: an answer in time moves
// nothing, a late one puts the next step half a step after it, and without one the next
// step goes once the wait is over; the last step's answer is awaited too.
TEST_F(ScriptedServerTest, StepsThatAwaitAnAnswerHoldTheNextUntilItCame) {
  Scenario scenario;
  // Has to be well above the 250 ms pause below, so that the second answer is late but still falls
  // within the wait.
  scenario.answer_wait_ms = 600;
  for (int cycle = 1; cycle <= 4; ++cycle) {
    scenario.steps.push_back({cycle, {}, {}});
    scenario.steps.back().awaits_answer = true;
  }
  ASSERT_NO_FATAL_FAILURE(Connect(scenario));
  // Each call takes one datagram off the socket, so the order of the calls below is the order of
  // the steps.
  const auto sense = [this] { return client_.Receive(kPatience).has_value(); };

  ASSERT_TRUE(sense());
  ASSERT_TRUE(client_.SendTo(reply_.from_port, "(turn 1)"));
  ASSERT_TRUE(sense());
  // Long enough for the next step to fall due while this one is still unanswered, which makes the
  // answer a late one.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  ASSERT_TRUE(client_.SendTo(reply_.from_port, "(turn 2)"));
  ASSERT_TRUE(sense());  // not answered
  ASSERT_TRUE(sense());
  EXPECT_FALSE(server_->finished());
  ASSERT_TRUE(client_.SendTo(reply_.from_port, "(turn 4)"));
  // The condition calls back into the server, so WaitFor must not run it while holding a plain
  // lock that finished() takes as well.
  EXPECT_TRUE(server_->WaitFor([this](const auto &) { return server_->finished(); }, kPatience));

  const double step_s = scenario.step_ms / 1000.0;
  const std::vector<Sent> sent = server_->sent();
  const std::vector<Received> received = server_->received();
  // The reply and four senses were sent; the announcement and the answers to steps 1, 2 and 4 were
  // received. So sent[k] is the sense of step k, and received[2] is the late "(turn 2)".
  ASSERT_EQ(sent.size(), 5u);
  ASSERT_EQ(received.size(), 4u);
  const double on_time = sent[2].at - sent[0].at;
  EXPECT_GE(on_time, 2 * step_s);
  EXPECT_LT(on_time, 2 * step_s + kLateness);
  const double after_late_answer = sent[3].at - received[2].at;
  EXPECT_GE(after_late_answer, step_s / 2);
  EXPECT_LT(after_late_answer, step_s / 2 + kLateness);
  // Step 3 got no answer, so step 4 follows once the full 0.6 s have run out.
  const double unanswered = sent[4].at - sent[3].at;
  EXPECT_GE(unanswered, scenario.answer_wait_ms / 1000.0);
  EXPECT_LT(unanswered, scenario.answer_wait_ms / 1000.0 + kLateness);
}

// As a synchronous server: a step's messages, then a think; the next step only once the
// player said it is done, and a player that never says so is waited for answer_wait_ms.
TEST_F(ScriptedServerTest, SynchronousStepsEndInAThinkAndWaitForDone) {
  Scenario scenario;
  scenario.synchronous = true;
  scenario.answer_wait_ms = 600;
  // The extras are listed out of order on purpose: they must go out by their delay, the one of 3
  // ms before the one of 40 ms, and the think only after both.
  scenario.steps = {{1, "(sense_body 1)", {{40, "(see 1 late)"}, {3, "(hear 1 early)"}}},
                    {2, "(sense_body 2)", {}},
                    {3, "", {}, false},
                    {4, "(sense_body 4)", {}}};
  ASSERT_NO_FATAL_FAILURE(Connect(scenario));
  ASSERT_TRUE(client_.SendTo(reply_.from_port, "(synch_see)"));
  const auto next = [this] {
    const std::optional<Datagram> datagram = client_.Receive(kPatience);
    return datagram ? datagram->text : "(nothing)";
  };
  // The answer to synch_see may come before or after the first step.
  std::vector<std::string> first;
  // Five datagrams: the four of step 1 and the answer to synch_see.
  for (int i = 0; i < 5; ++i) first.push_back(next());
  std::vector<std::string> without_answer = first;
  without_answer.erase(std::remove(without_answer.begin(), without_answer.end(), "(ok synch_see)"),
                       without_answer.end());
  // Four left out of five means that exactly one answer came, wherever it fell among the others.
  EXPECT_EQ(without_answer.size(), 4u);
  EXPECT_EQ(without_answer, (std::vector<std::string>{"(sense_body 1)", "(hear 1 early)",
                                                      "(see 1 late)", "(think)"}));
  // Nothing more until the player is done, however long it takes.
  EXPECT_TRUE(client_.ReceiveUntilQuiet(0.2).empty());
  ASSERT_TRUE(client_.SendTo(reply_.from_port, "(turn 1)"));
  // A command alone does not end the step; only "(done)" does.
  EXPECT_TRUE(client_.ReceiveUntilQuiet(0.1).empty());
  ASSERT_TRUE(client_.SendTo(reply_.from_port, "(done)"));
  EXPECT_EQ(next(), "(sense_body 2)");
  EXPECT_EQ(next(), "(think)");
  // Not answered: the wait runs out, and a step without a body sense is a think alone.
  EXPECT_EQ(next(), "(think)");
  ASSERT_TRUE(client_.SendTo(reply_.from_port, "(done)"));
  EXPECT_EQ(next(), "(sense_body 4)");
  EXPECT_EQ(next(), "(think)");
  ASSERT_TRUE(client_.SendTo(reply_.from_port, "(done)"));
  EXPECT_TRUE(server_->WaitFor([this](const auto &) { return server_->finished(); }, kPatience));

  const std::vector<Sent> sent = server_->sent();
  // Gives the time of the first record with this text, so it suits only texts sent once, not
  // "(think)". The text must be there, as the result of the search is dereferenced unchecked.
  const auto at = [&sent](const std::string &text) {
    return std::find_if(sent.begin(), sent.end(), [&](const Sent &s) { return s.text == text; })
        ->at;
  };
  // Spans the unanswered think of step 2 and the think of step 3, which is answered at once, so
  // nearly all of it is the one wait of 0.6 s.
  const double unanswered = at("(sense_body 4)") - at("(sense_body 2)");
  EXPECT_GE(unanswered, scenario.answer_wait_ms / 1000.0);
  EXPECT_LT(unanswered, scenario.answer_wait_ms / 1000.0 + kLateness);
}

TEST_F(ScriptedServerTest, RecordsWhatItReceivesWithTheNulAndThePortReached) {
  ASSERT_NO_FATAL_FAILURE(Connect(Scenario{}));
  ASSERT_TRUE(client_.SendTo(reply_.from_port, "(dash 10)"));
  // The last argument leaves out the closing NUL. The record must keep that apart from the text,
  // and must count the empty datagram below as a datagram too.
  ASSERT_TRUE(client_.SendTo(reply_.from_port, "(turn 5)", false));
  ASSERT_TRUE(client_.SendTo(reply_.from_port, "", false));
  // Datagrams to different sockets have no order between them: wait before switching.
  ASSERT_TRUE(
      server_->WaitFor([](const std::vector<Received> &r) { return r.size() == 4; }, kPatience));
  ASSERT_TRUE(client_.SendTo(server_->port(), "(init Other (version 8.05))"));

  ASSERT_TRUE(
      server_->WaitFor([](const std::vector<Received> &r) { return r.size() == 5; }, kPatience));
  const std::vector<Received> received = server_->received();
  struct Expected {
    std::string text;
    bool nul;
    Port port;
  };
  const std::vector<Expected> expected{{"(init Quorvex (version 8.05))", true, Port::WellKnown},
                                       {"(dash 10)", true, Port::Player},
                                       {"(turn 5)", false, Port::Player},
                                       {"", false, Port::Player},
                                       {"(init Other (version 8.05))", true, Port::WellKnown}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(received[i].text, expected[i].text) << i;
    EXPECT_EQ(received[i].nul_terminated, expected[i].nul) << i;
    EXPECT_EQ(received[i].port, expected[i].port) << i;
    // The times count from the server's start, so none is negative, and the records stand in the
    // order of their arrival.
    EXPECT_GE(received[i].at, i == 0 ? 0.0 : received[i - 1].at) << i;
  }
  // A second announcement is only recorded: one reply in all.
  EXPECT_FALSE(client_.Receive(kQuiet).has_value());
  EXPECT_EQ(server_->sent().size(), 1u);

  const auto start = std::chrono::steady_clock::now();
  // A condition that never comes true must use up the whole timeout and then report false, not
  // return early.
  EXPECT_FALSE(server_->WaitFor([](const std::vector<Received> &r) { return r.size() > 5; }, 0.1));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST(ReplayScenario, RebuildsTheHandshakeAndOneStepPerRecordedBodySense) {
  // INT_MAX sets no practical limit, so every body sense in the log becomes a step.
  const Scenario scenario = ReplayScenario(log_path("Quorvex_1"), INT_MAX);
  EXPECT_EQ(scenario.side, 'l');
  EXPECT_EQ(scenario.unum, 1);
  EXPECT_EQ(scenario.play_mode, "before_kick_off");
  EXPECT_EQ(scenario.handshake, RecordedHandshake(log_path("Quorvex_1")));
  const std::vector<std::string> receipts = recorded_receipts("Quorvex_1");
  ASSERT_FALSE(scenario.steps.empty());
  EXPECT_EQ(scenario.steps.size(), static_cast<std::size_t>(std::count_if(
                                       receipts.begin(), receipts.end(), [](const std::string &t) {
                                         return starts_with(t, "(sense_body ");
                                       })));
  for (const Step &step : scenario.steps) {
    EXPECT_TRUE(starts_with(step.sense_text, "(sense_body " + std::to_string(step.cycle) + " ("))
        << step.cycle;
    EXPECT_TRUE(step.send_sense);
    for (const test_server::Timed &extra : step.extras) {
      EXPECT_GE(extra.delay_ms, 0);
      // An extra delayed by a whole step or more would fall due no sooner than the next body sense
      // and break the recorded order.
      EXPECT_LT(extra.delay_ms, scenario.step_ms);
      EXPECT_FALSE(extra.foreign);
    }
  }
  EXPECT_EQ(scenario.steps.back().cycle, 229);
  EXPECT_EQ(ReplayScenario(log_path("Quorvex_1"), 3).steps.size(), 3u);

  const Scenario missing = ReplayScenario(log_path("no_such_log"), INT_MAX);
  EXPECT_TRUE(missing.handshake.empty());
  EXPECT_TRUE(missing.steps.empty());
}

TEST_F(ScriptedServerTest, ReplayOfARecordedLogSendsTheRecordedTextsInOrder) {
  constexpr int kSteps = 8;
  const Scenario scenario = ReplayScenario(log_path("Quorvex_1"), kSteps);
  ASSERT_NO_FATAL_FAILURE(Connect(scenario, "(init Quorvex (version 8.05) (goalie))"));
  // The condition ignores the receipts and asks only whether the script has run out. What was sent
  // meanwhile waits in the client's socket until it is read below.
  ASSERT_TRUE(server_->WaitFor([&](const std::vector<Received> &) { return server_->finished(); },
                               10 * kPatience));

  std::vector<std::string> expected = recorded_receipts("Quorvex_1");
  int senses = 0;
  // Stops at the ninth body sense: the count goes up only on body senses, and the first to exceed
  // 8 marks the cut. What was recorded after the eighth sense therefore still belongs to the
  // expected texts.
  const auto end = std::find_if(expected.begin(), expected.end(), [&](const std::string &text) {
    return starts_with(text, "(sense_body ") && ++senses > kSteps;
  });
  expected.erase(end, expected.end());
  // Connect has already read the reply, so it is put back in front; the log's receipts begin with
  // it.
  std::vector<std::string> got{reply_.text};
  const std::vector<std::string> rest = texts_of(client_.ReceiveUntilQuiet(kQuiet));
  got.insert(got.end(), rest.begin(), rest.end());
  EXPECT_EQ(got, expected);
}

TEST(SenseBody, HasTheRecordedLayout) {
  const std::vector<std::string> quorvex = recorded_receipts("Quorvex_1");
  const auto first_sense = std::find_if(quorvex.begin(), quorvex.end(), [](const std::string &t) {
    return starts_with(t, "(sense_body ");
  });
  ASSERT_NE(first_sense, quorvex.end());
  // Compares the whole text with a recorded message, so a change of field order, spacing or
  // default value in the composed sense shows up here.
  EXPECT_EQ(SenseBody(0, "high", "normal", Counts{}), *first_sense);

  // After the move of a player that has not yet turned its neck or dashed.
  Counts moved;
  moved.moves = 1;
  const std::vector<std::string> rival = recorded_receipts("Rival_3");
  EXPECT_NE(std::find(rival.begin(), rival.end(), SenseBody(0, "high", "normal", moved)),
            rival.end());
}

// A shell script with the status and outputs it must give. The name becomes part of the test's
// name, so only letters and digits are allowed.
struct ChildCase {
  const char *name;
  std::string script;
  std::string workdir;
  int status;
  std::string out;
  std::string err;
};

class ChildRun : public ::testing::TestWithParam<ChildCase> {};

TEST_P(ChildRun, GivesStatusAndBothOutputs) {
  const ChildCase &c = GetParam();
  ChildProcess child;
  ASSERT_TRUE(child.Start("/bin/sh", {"-c", c.script}, c.workdir));
  EXPECT_GT(child.pid(), 0);
  EXPECT_EQ(child.Wait(kPatience), std::optional<int>(c.status));
  EXPECT_EQ(child.Stdout(), c.out);
  EXPECT_EQ(child.Stderr(), c.err);
  EXPECT_EQ(child.Wait(0), std::optional<int>(c.status));  // remembered once reaped
}

// In NoInput, cat returns only if the child's standard input is at its end; an inherited terminal
// would make it hang. Signal expects the shell's convention for a death by signal, 128 plus the
// signal's number, so 143 for SIGTERM.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ChildRun,
    ::testing::Values(ChildCase{"Exit", "echo out; echo err >&2; exit 3", "", 3, "out\n", "err\n"},
                      ChildCase{"Workdir", "pwd -P", "/", 0, "/\n", ""},
                      ChildCase{"NoInput", "cat; echo done", "", 0, "done\n", ""},
                      ChildCase{"Signal", "kill -TERM $$", "", 128 + SIGTERM, "", ""}),
    [](const ::testing::TestParamInfo<ChildCase> &info) { return std::string(info.param.name); });

TEST(ChildProcess, KillsAChildThatOutlivesTheWait) {
  ChildProcess child;
  ASSERT_TRUE(child.Start("sleep", {"30"}));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(child.Wait(0.2).has_value());
  // Far below the 30 s of the sleep, so the child was killed and not waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Signal 0 delivers nothing and only asks whether the process exists. A killed child that nobody
  // has reaped would still count as existing, so the failure shows that Wait did both.
  EXPECT_EQ(kill(child.pid(), 0), -1);  // reaped: the process is gone
  // Must follow the kill directly, before another call can overwrite errno.
  EXPECT_EQ(errno, ESRCH);
}

TEST(ChildProcess, SignalReachesTheChild) {
  ChildProcess child;
  ASSERT_TRUE(child.Start("sleep", {"30"}));
  child.Signal(SIGINT);
  // SIGINT is 2, so the status is 130. A signal that missed the child would leave it sleeping past
  // the wait, and no status would come back.
  EXPECT_EQ(child.Wait(kPatience), std::optional<int>(128 + SIGINT));
}

TEST(ChildProcess, ReportsAProgramThatCannotStart) {
  ChildProcess child;
  // The failure has to show in Start itself and not as an exit status later; the Wait that follows
  // has no child and so gives no status.
  EXPECT_FALSE(child.Start("/nonexistent/program", {}));
  EXPECT_FALSE(child.Wait(0).has_value());
}

}  // namespace
