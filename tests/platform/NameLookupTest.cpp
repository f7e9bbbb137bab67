// Name look-ups that the asker may walk away from: answers as the resolver
// gives them, and no harm when nobody waits for the answer.
#include "NameLookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace pavix::platform {
namespace {

using namespace std::chrono_literals;

std::uint32_t Loopback() {
  const unsigned char bytes[] = {127, 0, 0, 1};  // network byte order
  std::uint32_t address = 0;
  std::memcpy(&address, bytes, sizeof address);
  return address;
}

TEST(NameLookup, FindsNumericAddressesAndLocalNames) {
  for (const char* host : {"127.0.0.1", "localhost"}) {
    NameLookup lookup(host);
    ASSERT_EQ(lookup.WaitFor(10s), NameLookup::Outcome::Found) << host << ": " << lookup.FailureText();
    EXPECT_EQ(lookup.Address(), Loopback()) << host;
  }
}

TEST(NameLookup, LookUpsLeftWithoutAWaitEndSafely) {
  // The answers come after their askers are gone; the sanitizers catch a
  // request freed under the resolver.
  std::vector<std::unique_ptr<NameLookup>> lookups;
  for (int i = 0; i < 50; ++i) lookups.push_back(std::make_unique<NameLookup>("localhost"));
  lookups.clear();
  // One more, waited for, proves the resolver still answers afterwards.
  NameLookup last("localhost");
  EXPECT_EQ(last.WaitFor(10s), NameLookup::Outcome::Found);
}

}  // namespace
}  // namespace pavix::platform
