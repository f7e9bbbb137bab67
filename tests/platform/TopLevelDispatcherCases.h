#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UiDispatcher.h"

// Work posted at top level against each way the UI thread serves its queue
// from inside a piece of work, for every dispatcher.
namespace pavix::platform::test {

// Serves the queue from inside a piece of work; each must visibly run
// ordinary work ("nested work"), so that top-level work was passed over.
struct NestedServing {
  const char* what;
  std::function<void(IUiDispatcher&, std::vector<std::string>&)> nest;
};

inline std::vector<NestedServing> CommonNestedServing() {
  return {
      {"a log line's ProcessPending",
       [](IUiDispatcher& ui, std::vector<std::string>& log) {
         ui.Post([&log] { log.push_back("nested work"); });
         ui.ProcessPending();
       }},
      {"a stop's RunServingUi",
       [](IUiDispatcher& ui, std::vector<std::string>& log) {
         RunServingUi(ui, [&] { ui.RunAndWait([&log] { log.push_back("nested work"); }); });
       }},
      {"a ServeUntil inside work",
       [](IUiDispatcher& ui, std::vector<std::string>& log) {
         bool ran = false;
         ui.Post([&] {
           log.push_back("nested work");
           ran = true;
         });
         ui.ServeUntil([&] { return ran; });
       }},
  };
}

// Top-level work posted inside a piece of work runs after it, and top-level
// work posted inside top-level work runs after that: never nested, never
// overlapping.
template <class Dispatcher>
void ExpectTopLevelWorkWaitsFor(const NestedServing& c) {
  Dispatcher ui;
  std::vector<std::string> log;
  bool done = false;
  ui.Post([&] {
    log.push_back("outer begins");
    ui.PostAtTopLevel([&] {
      log.push_back("first begins");
      ui.PostAtTopLevel([&] {
        log.push_back("second");
        done = true;
      });
      c.nest(ui, log);
      log.push_back("first ends");
    });
    c.nest(ui, log);
    log.push_back("outer ends");
  });
  ui.ServeUntil([&] { return done; });
  EXPECT_EQ(log, (std::vector<std::string>{"outer begins", "nested work", "outer ends", "first begins", "nested work",
                                           "first ends", "second"}))
      << c.what;
}

}  // namespace pavix::platform::test
