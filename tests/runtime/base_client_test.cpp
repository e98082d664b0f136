/*
 * Drives a client socket over loopback against plain UDP endpoints that play the server, and
 * checks what arrives at each end. A fixture opens the client towards the well-known port; a test
 * usually sends an init there, learns the client's port from that datagram, and answers from a
 * second port that the client must then adopt. Reads don't block, so tests either poll or wait for
 * readability before the single read they examine. Other tests use clients outside the fixture to
 * check address setup, the process-wide list of clients, and a socket that was never opened.
 */
#include "runtime/base_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/error_capture.h"
#include "support/udp_endpoint.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gives the two callbacks empty bodies, since the tests call the send and receive methods
// directly. The destructor closes the socket, so a client that goes out of scope leaves no
// descriptor open.
class Client : public BaseClient {
 public:
  void TimerCallback() override {}
  void SocketCallback() override {}
  ~Client() override { CloseSocketConnection(); }
};

// A connected client and the server's two ports: the well-known one it sends to first
// and the one the server answers from.
class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The socket raises SIGIO on input; the tests read it by polling instead.
    previous_ = std::signal(SIGIO, SIG_IGN);
    // A fatal failure here skips the test body, but TearDown still runs and puts the signal
    // handler back.
    ASSERT_EQ(client_.InitSocketConnection("127.0.0.1", well_known_.port()), 0);
  }
  void TearDown() override { std::signal(SIGIO, previous_); }

  // Polls until something is read, as the handshake does, but briefly.
  int ReceiveSoon() {
    // 200 attempts 5 ms apart wait about one second. Any nonzero result ends the wait, so an error
    // of -1 reaches the caller at once instead of looking like silence.
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (const int result = client_.ReceiveSocketMessage(); result != 0) return result;
      usleep(5000);
    }
    return 0;
  }

  void (*previous_)(int) = nullptr;
  UdpEndpoint well_known_;
  UdpEndpoint per_player_;
  Client client_;
};

TEST(BaseClientHosts, LoopbackByNameAndInDottedForm) {
  Client by_name, dotted;
  EXPECT_EQ(by_name.InitSocketConnection("localhost", 6000), 0);
  EXPECT_EQ(dotted.InitSocketConnection("127.0.0.1", 6000), 0);
  // The address is held in network byte order, so the expected loopback constant is converted
  // before the comparison.
  EXPECT_EQ(by_name.Sock.serv_addr.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  EXPECT_EQ(ntohs(dotted.Sock.serv_addr.sin_port), 6000);
  EXPECT_GE(dotted.Sock.socketfd, 0);
}

TEST(BaseClientList, KeepsConstructionOrderAndUnlinks) {
  // The list is shared by the whole process, so a client left alive by another test would fail
  // here.
  ASSERT_EQ(BaseClient::First, nullptr);
  auto *a = new Client;
  auto *b = new Client;
  auto *c = new Client;
  EXPECT_EQ(BaseClient::First, a);
  EXPECT_EQ(BaseClient::Last, c);
  // Removes the middle, then the head, then the sole remaining client, so each kind of unlinking
  // is covered.
  delete b;
  EXPECT_EQ(a->Next, c);
  EXPECT_EQ(c->Prev, a);
  delete a;
  EXPECT_EQ(BaseClient::First, c);
  EXPECT_EQ(c->Prev, nullptr);
  delete c;
  EXPECT_EQ(BaseClient::First, nullptr);
  EXPECT_EQ(BaseClient::Last, nullptr);
}

TEST_F(ClientTest, EveryDatagramCarriesItsTerminator) {
  ASSERT_EQ(client_.SendSocketMessage("(bye)"), 0);
  const auto got = well_known_.Receive(1.0);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->text, "(bye)");
  EXPECT_TRUE(got->nul_terminated);
}

TEST_F(ClientTest, AdoptsTheServersOwnPortFromItsReply) {
  ASSERT_EQ(client_.SendSocketMessage("(init Quorvex (version 8.05))"), 0);
  const auto init = well_known_.Receive(1.0);
  ASSERT_TRUE(init);
  // The reply goes to the port the init came from, but leaves from a different port than the one
  // the init was sent to.
  per_player_.SendTo(init->from_port, "(init l 2 before_kick_off)");
  ASSERT_EQ(ReceiveSoon(), 1);
  EXPECT_STREQ(client_.Recvbuf, "(init l 2 before_kick_off)");

  ASSERT_EQ(client_.SendSocketMessage("(dash 10.00)"), 0);
  const auto dash = per_player_.Receive(1.0);
  ASSERT_TRUE(dash);
  EXPECT_EQ(dash->text, "(dash 10.00)");
  EXPECT_TRUE(dash->nul_terminated);
  // A short wait is enough: the dash has already arrived at the other port, and this only shows
  // that no copy went to the old one.
  EXPECT_FALSE(well_known_.Receive(0.05));
}

TEST_F(ClientTest, DropsDatagramsFromAnyOtherPortOnceTheServerSpoke) {
  client_.SendSocketMessage("(init Quorvex (version 8.05))");
  const auto init = well_known_.Receive(1.0);
  ASSERT_TRUE(init);
  per_player_.SendTo(init->from_port, "(init l 2 before_kick_off)");
  ASSERT_EQ(ReceiveSoon(), 1);

  // A stranger on the same host, then the server: the stranger is reported and skipped
  // within the same read, and the server keeps its port.
  UdpEndpoint stranger;
  ErrorCapture errors;
  stranger.SendTo(init->from_port, "(sense_body 500)");
  // Cleared by hand, because the accepted init reply came from the server; the flag now shows only
  // what the following reads do.
  client_.HeardServer = false;
  ASSERT_TRUE(WaitUntilReadable(client_.Sock.socketfd));
  ASSERT_EQ(client_.ReceiveSocketMessage(), 0);
  EXPECT_FALSE(client_.HeardServer) << "a stranger is no sign of the server";
  stranger.SendTo(init->from_port, "(sense_body 500)");
  per_player_.SendTo(init->from_port, "(sense_body 7)");
  ASSERT_TRUE(WaitUntilReadable(client_.Sock.socketfd));
  // The stranger's datagram is queued first, so a result of 1 means the call went on reading after
  // dropping it.
  ASSERT_EQ(client_.ReceiveSocketMessage(), 1);
  EXPECT_STREQ(client_.Recvbuf, "(sense_body 7)");
  EXPECT_TRUE(client_.HeardServer);
  // One report for each of the stranger's two datagrams.
  ASSERT_EQ(errors.reports().size(), 2u);
  EXPECT_THAT(errors.reports()[1], HasSubstr("Dropped a datagram from 127.0.0.1:"));

  client_.SendSocketMessage("(turn 5.00)");
  EXPECT_TRUE(per_player_.Receive(1.0));
  EXPECT_FALSE(stranger.Receive(0.05));
}

TEST_F(ClientTest, FullSizeDatagramIsTerminatedAndLongerOnesAreCut) {
  client_.SendSocketMessage("(init Quorvex (version 8.05))");
  const auto init = well_known_.Receive(1.0);
  ASSERT_TRUE(init);
  const std::string full(kMaxMessage, 'x');
  per_player_.SendTo(init->from_port, full, false);
  ASSERT_EQ(ReceiveSoon(), 1);
  // The sender adds no terminator, so an equal string shows that the client wrote one after the
  // last of the kMaxMessage characters. The buffer therefore needs room for one byte more than
  // kMaxMessage.
  EXPECT_EQ(std::string(client_.Recvbuf), full);

  per_player_.SendTo(init->from_port, full + "yz", false);
  ASSERT_EQ(ReceiveSoon(), 1);
  EXPECT_EQ(std::string(client_.Recvbuf), full);
}

TEST_F(ClientTest, NothingWaitingAndEmptyDatagrams) {
  ErrorCapture errors;
  // An empty queue and an empty datagram both return 0; only the empty datagram leaves a report.
  EXPECT_EQ(client_.ReceiveSocketMessage(), 0);
  EXPECT_TRUE(errors.reports().empty());

  client_.SendSocketMessage("(init Quorvex (version 8.05))");
  const auto init = well_known_.Receive(1.0);
  ASSERT_TRUE(init);
  per_player_.SendTo(init->from_port, "", false);
  ASSERT_TRUE(WaitUntilReadable(client_.Sock.socketfd));
  EXPECT_EQ(client_.ReceiveSocketMessage(), 0);
  EXPECT_THAT(errors.reports(), ElementsAre("Received null message"));
  EXPECT_TRUE(client_.HeardServer) << "the server is there all the same";

  // One queued behind an empty one is read in the same call: it raises no signal of its own.
  per_player_.SendTo(init->from_port, "", false);
  per_player_.SendTo(init->from_port, "(sense_body 7)");
  ASSERT_TRUE(WaitUntilReadable(client_.Sock.socketfd));
  ASSERT_EQ(client_.ReceiveSocketMessage(), 1);
  EXPECT_STREQ(client_.Recvbuf, "(sense_body 7)");
  // One report from the first empty datagram and one from the second.
  EXPECT_EQ(errors.reports().size(), 2u);
}

TEST(BaseClientErrors, ReceiveOnAClosedSocketFails) {
  Client client;
  ErrorCapture errors;
  // Keeps the failing read's console output out of the test log; the text itself is not checked.
  testing::internal::CaptureStderr();
  EXPECT_EQ(client.ReceiveSocketMessage(), -1);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(errors.reports().size(), 1u);
  // The socket was never opened, so its descriptor is still -1 and the system answers with error
  // 9, a bad descriptor.
  EXPECT_THAT(errors.reports()[0], HasSubstr("Receive error: 9 on -1"));
  EXPECT_EQ(client.SendSocketMessage("(bye)"), -1);
}

}  // namespace
