// The machine's load as the benchmarks print it beside their figures.
#pragma once

#include <cstdio>
#include <string>
#include <thread>

namespace bench {

// The 1, 5 and 15 minute load averages as the kernel reports them, and the processor count;
// "unknown" when the kernel does not tell.
inline std::string loadAverage()
{
    std::FILE* file = std::fopen("/proc/loadavg", "r");
    if (file == nullptr)
        return "unknown";
    char text[64] = {};
    const bool isRead = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    double one = 0, five = 0, fifteen = 0;
    if (!isRead || std::sscanf(text, "%lf %lf %lf", &one, &five, &fifteen) != 3)
        return "unknown";
    char formatted[64];
    std::snprintf(formatted, sizeof formatted, "%.1f %.1f %.1f (%d cores)", one, five, fifteen,
                  int(std::thread::hardware_concurrency()));
    return formatted;
}

} // namespace bench
