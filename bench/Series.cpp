/*
 * Supplies the benchmarks' millisecond clock and writes the rest of a benchmark's JSON object, one
 * array a series in name order, values to three decimals.
 */
#include "Series.h"

#include <chrono>
#include <cstdio>

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void PrintSeriesAndClose(const TSeries& series)
{
    for (const auto& [name, values] : series) {
        std::printf(", \"%s\": [", name.c_str());
        for (std::size_t i = 0; i < values.size(); ++i)
            std::printf("%s%.3f", i ? ", " : "", values[i]);
        std::printf("]");
    }
    std::printf("}\n");
    std::fflush(stdout);
}
