// The body budget: what a body holds as it arrives, the room kept for
// receipts, slow senders giving up their share to a body that needs it, and
// large bodies that do not starve one another.
#include "BodyBudget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "HttpRequestReader.h"
#include "MemoryHttpStream.h"
#include "Socket.h"

namespace pavix::net {
namespace {

using std::chrono::milliseconds;

// A peer's bytes in small pieces, noting before each piece how much the
// budget holds and how much of the body it has been given so far.
class WatchedStream final : public IHttpStream {
 public:
  WatchedStream(const std::string& bytes, std::size_t headSize, const BodyBudget& budget)
      : inner_(bytes, 1000), headSize_(headSize), budget_(budget) {}
  std::size_t Read(char* data, std::size_t size, milliseconds timeout) override {
    const std::int64_t bodySent = sent_ > headSize_ ? static_cast<std::int64_t>(sent_ - headSize_) : 0;
    seen.push_back({bodySent, budget_.Held()});
    const std::size_t got = inner_.Read(data, size, timeout);
    sent_ += got;
    return got;
  }
  bool BytesWaiting(milliseconds wait) override { return inner_.BytesWaiting(wait); }
  void Write(std::string_view bytes) override { inner_.Write(bytes); }

  struct Sample {
    std::int64_t bodySent;
    std::int64_t held;
  };
  std::vector<Sample> seen;

 private:
  MemoryHttpStream inner_;
  std::size_t headSize_;
  std::size_t sent_ = 0;
  const BodyBudget& budget_;
};

TEST(BodyBudget, ABodyHoldsWhatHasArrivedNotWhatItDeclares) {
  BodyBudget budget({10'000, 0, 0, {}});
  // Another body holds most of the budget: the declared length would not
  // fit beside it, but what arrives does, for as long as it does.
  BodyReservation other(&budget, milliseconds(0), nullptr);
  ASSERT_TRUE(other.Grow(6000));
  const std::string head = "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 8000\r\n\r\n";
  WatchedStream stream(head + std::string(3500, 'x'), head.size(), budget);
  {
    BodyReservation reservation(&budget, milliseconds(0), nullptr);
    HTTPRequestInfo request;
    EXPECT_THROW(ReadRequest(stream, HttpLimits{}, request, {}, &reservation), ConnectionEnded);
    EXPECT_EQ(budget.Held(), 6000 + 3500);
  }
  ASSERT_GT(stream.seen.size(), 3u);
  for (const auto& sample : stream.seen) EXPECT_EQ(sample.held, 6000 + sample.bodySent);
  EXPECT_EQ(budget.Held(), 6000);

  // Past the room there is, the body is refused as its bytes arrive.
  MemoryHttpStream full(head + std::string(8000, 'x'), 1000);
  BodyReservation reservation(&budget, milliseconds(0), nullptr);
  HTTPRequestInfo request;
  EXPECT_EQ(ReadRequest(full, HttpLimits{}, request, {}, &reservation), 503);
  EXPECT_LE(budget.Held(), 10'000);
}

TEST(BodyBudget, ReceiptSizedBodiesKeepTheirReserveBesideLargeOnes) {
  // 1000 for bodies beyond 100 bytes; 300 more only for bodies up to 100.
  BodyBudget budget({1000, 300, 100, {}});
  BodyReservation large(&budget, milliseconds(0), nullptr);
  EXPECT_FALSE(large.Grow(1001));  // could never fit: refused without a wait
  EXPECT_TRUE(large.Grow(900));
  BodyReservation growing(&budget, milliseconds(0), nullptr);
  EXPECT_TRUE(growing.Grow(100));  // still receipt-sized
  // Outgrowing a receipt, it counts whole against the large bodies, which
  // are full, although the reserve has room.
  EXPECT_FALSE(growing.Grow(100));
  std::vector<std::unique_ptr<BodyReservation>> receipts;
  for (int i = 0; i < 2; ++i) {
    receipts.push_back(std::make_unique<BodyReservation>(&budget, milliseconds(0), nullptr));
    EXPECT_TRUE(receipts.back()->Grow(100)) << i;
  }
  EXPECT_EQ(budget.Held(), 1200);
  BodyReservation last(&budget, milliseconds(0), nullptr);
  EXPECT_TRUE(last.Grow(100));
  EXPECT_FALSE(last.Grow(1));  // everything is held
}

TEST(BodyBudget, LargeBodiesJustBegunNeverTakeTheReceiptsRoom) {
  // 1000 for bodies beyond 100 bytes; 300 more only for bodies up to 100.
  BodyBudget budget({1000, 300, 100, {}});
  std::vector<std::unique_ptr<BodyReservation>> large;
  for (int i = 0; i < 10; ++i) {
    large.push_back(std::make_unique<BodyReservation>(&budget, milliseconds(0), nullptr));
    large.back()->Declare(500);
    EXPECT_TRUE(large.back()->Grow(100)) << i;  // their first bytes look like a receipt's
  }
  BodyReservation eleventh(&budget, milliseconds(0), nullptr);
  eleventh.Declare(500);
  EXPECT_FALSE(eleventh.Grow(100)) << "the large bodies' room is full; the receipts' is not theirs";
  for (int i = 0; i < 3; ++i) {
    BodyReservation receipt(&budget, milliseconds(0), nullptr);
    receipt.Declare(100);
    EXPECT_TRUE(receipt.Grow(100)) << i;
  }
}

TEST(BodyBudget, ASlowSenderGivesUpItsShareToABodyThatNeedsIt) {
  struct Case {
    const char* what;
    std::int64_t slowHolds;  // held for 200 ms: slow below 20 bytes
    bool complete;           // its body is all in, its answer on the way
    bool slowCloses;
  };
  for (const Case& c : {Case{"slow holder", 10, false, true}, Case{"steady holder", 600, false, false},
                        Case{"slow holder being answered", 10, true, false}}) {
    SCOPED_TRACE(c.what);
    BodyBudget budget({1000, 0, 0, SlowSenderRule{milliseconds(100), 100}});
    StopSignal slowStop;
    StopSignal fastStop;
    auto slow = std::make_unique<BodyReservation>(&budget, milliseconds(0), &slowStop);
    BodyReservation fast(&budget, milliseconds(0), &fastStop);
    ASSERT_TRUE(slow->Grow(c.slowHolds));
    if (c.complete) slow->Complete();
    std::this_thread::sleep_for(milliseconds(200));
    ASSERT_TRUE(fast.Grow(1000 - c.slowHolds - 10));  // far above 100 bytes a second
    StopSignal waiterStop;
    BodyReservation waiter(&budget, milliseconds(c.slowCloses ? 10'000 : 300), &waiterStop);
    auto grown = std::async(std::launch::async, [&] { return waiter.Grow(15); });
    if (c.slowCloses) {
      // The slow sender's connection is told to end; once it has, its
      // bytes go to the waiter.
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!slowStop.Raised() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(milliseconds(5));
      }
      ASSERT_TRUE(slowStop.Raised());
      EXPECT_FALSE(slow->Grow(1));  // it keeps nothing more
      slow.reset();
      EXPECT_TRUE(grown.get());
    } else {
      EXPECT_FALSE(grown.get());  // waited its time out
      EXPECT_FALSE(slowStop.Raised());
    }
    EXPECT_FALSE(fastStop.Raised());
  }
}

TEST(BodyBudget, LargeBodiesThatOutgrowTheRoomLetTheOldestGoOn) {
  // 1000 for bodies beyond 100 bytes; three large ones hold most of it.
  BodyBudget budget({1000, 0, 100, {}});
  BodyReservation oldest(&budget, milliseconds(0), nullptr);
  BodyReservation middle(&budget, milliseconds(0), nullptr);
  auto youngest = std::make_unique<BodyReservation>(&budget, milliseconds(0), nullptr);
  ASSERT_TRUE(oldest.Grow(400));
  ASSERT_TRUE(middle.Grow(300));
  ASSERT_TRUE(youngest->Grow(250));
  // A younger one that finds no room waits its turn and takes nobody's place.
  EXPECT_FALSE(middle.Grow(200));
  EXPECT_TRUE(youngest->Grow(1));
  // The oldest that finds none has the youngest refused, as many as it
  // takes (here one), and goes on once that one has been answered.
  EXPECT_FALSE(oldest.Grow(250));  // no wait here: the room comes back later
  EXPECT_FALSE(youngest->Grow(1)) << "the youngest was told to end";
  EXPECT_TRUE(middle.Grow(1)) << "only as many as it takes";
  youngest.reset();
  EXPECT_TRUE(oldest.Grow(250));
}

}  // namespace
}  // namespace pavix::net
