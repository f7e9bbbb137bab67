/*
 * These tests cover the dispatcher that runs work on the thread that created it. Work posted from
 * any thread runs in order when messages are pumped. RunAndWait blocks its caller and rethrows the
 * work's exception there. Work posted for top level is held back while serving is nested. The
 * nested-serving cases from the shared header are run here, together with a dialog-style message
 * loop.
 */
#include "MessageWindowDispatcher.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../TopLevelDispatcherCases.h"

namespace pavix::platform {
namespace {

TEST(MessageWindowDispatcher, OtherThreadsWaitForTheUiThreadAndGetItsErrors) {
  MessageWindowDispatcher ui;
  DWORD ranOn = 0;
  std::string error;
  std::atomic<bool> done{false};
  std::thread caller([&] {
    ui.RunAndWait([&] { ranOn = GetCurrentThreadId(); });
    try {
      // The exception thrown on the UI thread must reach this caller thread as the same
      // runtime_error.
      ui.RunAndWait([] { throw std::runtime_error("no paper"); });
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    done = true;
    // This empty post gives the serving loop a message to wake on once done is set, so it can
    // re-check its condition.
    ui.Post([] {});
  });
  ui.ServeUntil([&] { return done.load(); });
  caller.join();
  EXPECT_EQ(ranOn, GetCurrentThreadId());
  EXPECT_EQ(error, "no paper");
}

TEST(MessageWindowDispatcher, PostedWorkRunsInOrderWhenMessagesArePumped) {
  MessageWindowDispatcher ui;
  std::vector<int> order;
  ui.Post([&] { order.push_back(1); });
  ui.Post([&] { order.push_back(2); });
  // It returns true because work ran. Called again with nothing queued, it returns false.
  EXPECT_TRUE(ui.ProcessPending());
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_FALSE(ui.ProcessPending());
  bool ranAtOnce = false;
  // Called on the UI thread itself, RunAndWait runs the work immediately without any pumping.
  ui.RunAndWait([&] { ranAtOnce = true; });
  EXPECT_TRUE(ranAtOnce);
}

TEST(MessageWindowDispatcher, ServingWhileBlockedLetsTheAwaitedThreadUseTheUiThread) {
  MessageWindowDispatcher ui;
  std::vector<std::string> lines;
  // The UI thread blocks in join while the worker waits for the UI thread. This completes only
  // because RunServingUi keeps serving during the block.
  RunServingUi(ui, [&] { std::thread([&] { ui.RunAndWait([&] { lines.push_back("from the worker"); }); }).join(); });
  EXPECT_EQ(lines, (std::vector<std::string>{"from the worker"}));
}

TEST(MessageWindowDispatcher, TopLevelWorkWaitsUntilNestedServingHasReturnedAndNeverOverlaps) {
  std::vector<test::NestedServing> cases = test::CommonNestedServing();
  // A modal dialog's or a message box's loop, which Windows runs itself.
  cases.push_back({"a dialog's own message loop", [](IUiDispatcher& ui, std::vector<std::string>& log) {
                     bool ran = false;
                     ui.Post([&] {
                       log.push_back("nested work");
                       ran = true;
                     });
                     MSG message;
                     while (!ran && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
                   }});
  for (const test::NestedServing& c : cases) test::ExpectTopLevelWorkWaitsFor<MessageWindowDispatcher>(c);
}

TEST(MessageWindowDispatcher, TopLevelWorkKeepsItsOrderAndProcessPendingLeavesIt) {
  MessageWindowDispatcher ui;
  std::vector<int> order;
  ui.PostAtTopLevel([&] { order.push_back(1); });
  ui.Post([&] { order.push_back(2); });
  ui.PostAtTopLevel([&] { order.push_back(3); });
  // ProcessPending runs only the plain post (2), leaving both top-level items set aside.
  // ServeUntil then runs them as 1 and 3.
  EXPECT_TRUE(ui.ProcessPending());
  EXPECT_EQ(order, (std::vector<int>{2}));
  // Only set-aside work is left: the loop runs it without anything new coming.
  ui.ServeUntil([&] { return order.size() == 3; });
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
}

}  // namespace
}  // namespace pavix::platform
