#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// The reporter of the benchmarks that compare us with a reference library in
// the same run: Google Benchmark's usual console output, and the CPU time per
// iteration of every run kept for a summary of ratios at the end. CPU time
// rather than wall time: other work on the machine then disturbs the ratios
// less.
namespace pavix::bench {

class CpuTimeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;

  // CPU seconds per iteration of the run named `name` (as Google Benchmark
  // names it, "BM_Size_Ours/10000"); NaN when it did not run or failed, so
  // that a filtered-out run shows as "nan" in the summary instead of a
  // made-up figure.
  double Seconds(const std::string& name) const;

 private:
  std::map<std::string, double> seconds_;
};

// The benchmarks' main: runs those the command line selects through a
// CpuTimeReporter, then prints `summary` from it. Returns main's status.
int RunWithSummary(int argc, char** argv, const std::function<void(const CpuTimeReporter&)>& summary);

}  // namespace pavix::bench
