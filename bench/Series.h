// Timed series of the in-process benchmarks, and the clock they are taken with. Each benchmark
// prints one JSON object a file: its own fields first, then every series by name.
#pragma once

#include <map>
#include <string>
#include <vector>

using TSeries = std::map<std::string, std::vector<double>>;

// Milliseconds on the monotonic clock.
double NowMs();

// Ends the JSON object a benchmark has begun on standard output: ", "name": [ms, ...]" for each
// series, the closing brace and a newline, flushed.
void PrintSeriesAndClose(const TSeries& series);
