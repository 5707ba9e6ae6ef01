// Counts the debug lines that say a layout propagation was cut ("Too many recursions"): a generated
// tree that triggers one measures a cut pass, not the whole one.
#pragma once

#include "Core/Errors/DebugLog.h"

#include <atomic>
#include <cstring>

class CRecursionCounter : public qlx::CDebugLogSink {
public:
    void writeLine(const char* line) override
    {
        if (std::strncmp(line, "Too many recursions", 19) == 0)
            ++count;
    }
    std::atomic<long> count = 0;
};
