#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "bench/Stats.h"

namespace pivrel::bench {

// Results go to stdout as "key value" lines; bench/run gathers them into the table.
inline void Report(const std::string &key, double value) { std::printf("%s %.4f\n", key.c_str(), value); }

inline void ReportPercentiles(const std::string &key, const std::vector<double> &samples)
{
    Report(key + ".p50", Percentile(samples, 50));
    Report(key + ".p95", Percentile(samples, 95));
    Report(key + ".p99", Percentile(samples, 99));
    Report(key + ".mean", Mean(samples));
}

} // namespace pivrel::bench
