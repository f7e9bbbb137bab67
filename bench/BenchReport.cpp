/*
 * Keeps Google Benchmark's console output and also records, for each successful iteration run, its
 * CPU seconds per iteration in a map keyed by benchmark name. RunWithSummary runs the selected
 * benchmarks through this reporter, then passes the reporter to the summary callback once every
 * run has finished, before shutdown.
 */
#include "BenchReport.h"

#include <cmath>

namespace pavix::bench {
namespace {

double UnitSeconds(benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kNanosecond: return 1e-9;
    case benchmark::kMicrosecond: return 1e-6;
    case benchmark::kMillisecond: return 1e-3;
    case benchmark::kSecond: return 1.0;
  }
  return 1.0;
}

}  // namespace

void CpuTimeReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // Aggregate rows, failed runs and runs with no iterations are never stored, so Seconds gives
    // NaN for them.
    if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
    // Converted to seconds, e.g. 850 at kMicrosecond gives 0.00085. A later run with the same name
    // overwrites the earlier value.
    seconds_[run.benchmark_name()] = run.GetAdjustedCPUTime() * UnitSeconds(run.time_unit);
  }
}

double CpuTimeReporter::Seconds(const std::string& name) const {
  const auto found = seconds_.find(name);
  return found == seconds_.end() ? NAN : found->second;
}

int RunWithSummary(int argc, char** argv, const std::function<void(const CpuTimeReporter&)>& summary) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CpuTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  summary(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace pavix::bench
