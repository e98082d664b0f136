// The planned-command queue: what it prints, how it releases its commands a batch per
// call through the behaviour's primitive commands, and how it empties.
#include "action/tp_queue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "action/behaviour_fixture.h"
#include "support/error_capture.h"

namespace {

// Player 7's queue in play on; what the queue prints is collected per call.
class QueueTest : public BehaviourTest {
 protected:
  // The queue is built last, on the fixture's own behaviour object, once the player's number, play
  // mode and model are set. Each test therefore starts with an empty queue for player 7.
  void SetUp() override {
    BehaviourTest::SetUp();
    player().MyNumber = 7;
    player().PlayMode = PM_Play_On;
    Localise(Vector(-10, 0), 0);
    model().vel_conf = 0;  // turns are sent as wanted
    // With these values the tests expect a dash to go out at the power it was queued with, such as
    // 50 as "(dash 50.00)".
    model().stamina = 4000;
    model().effort = 1;
    queue_ = std::make_unique<TP_Queue>(&behaviour());
  }
  // Destroying the queue prints its clearing line, so the capture keeps that out of the test log.
  // The queue holds a pointer to the behaviour and so goes before the base class tears down. When
  // a test has already reset queue_, the second reset does nothing.
  void TearDown() override {
    testing::internal::CaptureStdout();
    queue_.reset();
    testing::internal::GetCapturedStdout();
    BehaviourTest::TearDown();
  }

  TP_Queue &queue() { return *queue_; }

  // What `action` printed.
  static std::string Printed(const std::function<void()> &action) {
    // GoogleTest allows one stdout capture at a time, so an action must not itself call Printed or
    // DoAt.
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
  }

  // Runs one batch as the player would at step t: the previous step's record was sent.
  Bool DoAt(int t) {
    AtCycle(t);
    // Without this, a command left from the previous step could be taken for one that this batch
    // produced.
    pending().clear_types();
    // Printed returns only the text, so the queue's result comes out through the captured
    // variable.
    Bool done = FALSE;
    Printed([&] { done = queue().TP_QueueDo(); });
    return done;
  }

  ErrorCapture errors_;  // reports of the executed commands are not this test's concern
  std::unique_ptr<TP_Queue> queue_;
};

TEST_F(QueueTest, EachQueueingPrintsOneLineWithThePlayersNumber) {
  struct Case {
    std::function<Bool(TP_Queue &)> queue_one;
    const char *line;
  };
  const Case cases[] = {
      {[](TP_Queue &q) { return q.TP_QueueNop(); }, "Nop command added"},
      {[](TP_Queue &q) { return q.TP_QueueTurn(30); }, "Turn command added"},
      {[](TP_Queue &q) { return q.TP_QueueDash(40); }, "Dash command added"},
      {[](TP_Queue &q) { return q.TP_QueueKick(50, 10); }, "Kick command added"},
      {[](TP_Queue &q) { return q.TP_QueueCatch(-20); }, "Catch command added"},
      {[](TP_Queue &q) { return q.TP_QueueMove(Vector(-10, 5)); }, "Move command added"},
      {[](TP_Queue &q) { return q.TP_QueueMove(-3, 4); }, "Move command added"},
      {[](TP_Queue &q) { return q.TP_QueueTurnNeck(15); }, "TurnNeck command added"},
  };
  for (const Case &c : cases) {
    Bool added = FALSE;
    // The whole output is compared, so an extra line or a missing newline fails as well.
    EXPECT_EQ(Printed([&] { added = c.queue_one(queue()); }),
              std::string("Player 7 TP_Queue message: ") + c.line + "\n");
    EXPECT_TRUE(added) << c.line;
  }
  EXPECT_EQ(Printed([&] { queue().TP_QueueClear(); }),
            "Player 7 TP_Queue message: Clearing the queue\n");
}

TEST_F(QueueTest, EachCommandIsExecutedThroughItsPrimitiveCommand) {
  player().PlayMode = PM_Before_Kick_Off;  // where a move goes without a report
  struct Case {
    std::function<Bool(TP_Queue &)> queue_one;
    const char *action;
    const char *neck;
  };
  // A nullptr means that kind of command must not be pending after the batch; the nop expects
  // neither.
  const Case cases[] = {
      {[](TP_Queue &q) { return q.TP_QueueTurn(30); }, "(turn 30.00)", nullptr},
      {[](TP_Queue &q) { return q.TP_QueueMove(Vector(-10, 5)); }, "(move -10.00 5.00)", nullptr},
      {[](TP_Queue &q) { return q.TP_QueueMove(-3, 4); }, "(move -3.00 4.00)", nullptr},
      {[](TP_Queue &q) { return q.TP_QueueTurnNeck(15); }, nullptr, "(turn_neck 15.00)"},
      {[](TP_Queue &q) { return q.TP_QueueNop(); }, nullptr, nullptr},
  };
  const Case in_play[] = {
      {[](TP_Queue &q) { return q.TP_QueueDash(40); }, "(dash 40.00)", nullptr},
      {[](TP_Queue &q) { return q.TP_QueueKick(50, 10); }, "(kick 50.00 10.00)", nullptr},
      {[](TP_Queue &q) { return q.TP_QueueCatch(-20); }, "(catch -20.00)", nullptr},
  };
  int t = 20;
  // Each check uses two cycles, one to execute and one to find the queue empty again: the first
  // case runs at 21 and 22, and the first in_play case at 31 and 32.
  auto check = [&](const Case &c) {
    Printed([&] { c.queue_one(queue()); });
    // A failed ASSERT leaves only this lambda, so the loops below still go on to the next case.
    ASSERT_TRUE(DoAt(++t));
    const std::string what = c.action ? c.action : c.neck ? c.neck : "nop";
    EXPECT_EQ(pending().action_valid(Time(t, 0)), c.action != nullptr) << what;
    EXPECT_EQ(pending().turn_neck_valid(Time(t, 0)), c.neck != nullptr) << what;
    if (c.action) {
      EXPECT_STREQ(pending().action_command, c.action);
    }
    if (c.neck) {
      EXPECT_STREQ(pending().turn_neck_command, c.neck);
    }
    EXPECT_FALSE(DoAt(++t)) << what << ": executed once";
  };
  for (const Case &c : cases) check(c);
  player().PlayMode = PM_Play_On;
  for (const Case &c : in_play) check(c);
}

TEST_F(QueueTest, EmptyQueueExecutesNothing) {
  EXPECT_FALSE(DoAt(11));
  EXPECT_FALSE(pending().action_valid() || pending().turn_neck_valid());
  EXPECT_EQ(queue().first, nullptr);
  EXPECT_EQ(queue().last, nullptr);
  EXPECT_FALSE(queue().TP_QueueNextTurn()) << "no batch to close";
}

// Both commands are released in the same call, in queueing order, and the dash replaces the turn
// as the pending action.
TEST_F(QueueTest, WithoutABatchMarkOneCallExecutesEverything) {
  Printed([&] {
    queue().TP_QueueTurn(30);
    queue().TP_QueueDash(50);
  });
  EXPECT_TRUE(DoAt(11));
  EXPECT_EQ(pending().action_type, CMD_dash) << "the later body action wins";
  EXPECT_STREQ(pending().action_command, "(dash 50.00)");
  EXPECT_EQ(queue().first, nullptr);
  EXPECT_EQ(queue().last, nullptr);
  EXPECT_FALSE(DoAt(12));
}

// The calls make four batches: neck turn with turn, nop, dash, and a kick that is never closed.
TEST_F(QueueTest, NextTurnClosesTheBatchesReleasedOnePerCall) {
  Printed([&] {
    queue().TP_QueueTurnNeck(20);
    queue().TP_QueueTurn(30);
    EXPECT_TRUE(queue().TP_QueueNextTurn());
    EXPECT_TRUE(queue().TP_QueueNextTurn()) << "closing twice is one batch";
    queue().TP_QueueNop();
    queue().TP_QueueNextTurn();
    queue().TP_QueueDash(50);
    queue().TP_QueueNextTurn();
    queue().TP_QueueKick(60, 0);
  });

  ASSERT_TRUE(DoAt(11));
  EXPECT_STREQ(pending().action_command, "(turn 30.00)");
  // The neck was queued at 20 and the body turns 30, so 20 - 30 = -10 is expected, although the
  // neck turn was queued first.
  EXPECT_STREQ(pending().turn_neck_command, "(turn_neck -10.00)")
      << "the batch's neck turn follows its body turn";

  // A batch holding only a nop still returns TRUE, which tells a planned idle step from an empty
  // queue.
  ASSERT_TRUE(DoAt(12)) << "an idle step";
  EXPECT_FALSE(pending().action_valid() || pending().turn_neck_valid());

  ASSERT_TRUE(DoAt(13));
  EXPECT_STREQ(pending().action_command, "(dash 50.00)");
  EXPECT_FALSE(pending().turn_neck_valid());

  ASSERT_TRUE(DoAt(14)) << "the unclosed rest";
  EXPECT_STREQ(pending().action_command, "(kick 60.00 0.00)");
  EXPECT_FALSE(DoAt(15));
}

TEST_F(QueueTest, EmptiedQueueTakesCommandsLikeANewOne) {
  Printed([&] { queue().TP_QueueDash(50); });
  ASSERT_TRUE(DoAt(11));
  Printed([&] { queue().TP_QueueTurn(30); });
  // One command after emptying must be both ends of the list; a stale end pointer from the
  // executed dash would show here.
  EXPECT_EQ(queue().first, queue().last);
  ASSERT_TRUE(DoAt(12));
  EXPECT_STREQ(pending().action_command, "(turn 30.00)");

  // The clear has to drop closed and unclosed batches alike, here the turn before the mark and the
  // dash after it.
  Printed([&] {
    queue().TP_QueueTurn(10);
    queue().TP_QueueNextTurn();
    queue().TP_QueueDash(70);
    queue().TP_QueueClear();
  });
  EXPECT_EQ(queue().first, nullptr);
  EXPECT_EQ(queue().last, nullptr);
  EXPECT_FALSE(DoAt(13));

  Printed([&] { queue().TP_QueueDash(80); });
  ASSERT_TRUE(DoAt(14));
  EXPECT_STREQ(pending().action_command, "(dash 80.00)");
  EXPECT_FALSE(DoAt(15));
}

TEST_F(QueueTest, DestroyingTheQueueClearsIt) {
  Printed([&] {
    queue().TP_QueueTurn(10);
    queue().TP_QueueDash(70);
  });
  // Two commands are still waiting, yet the destructor prints one clearing line and nothing per
  // command.
  EXPECT_EQ(Printed([&] { queue_.reset(); }), "Player 7 TP_Queue message: Clearing the queue\n");
}

}  // namespace
