// Records the debug-log lines written while it lives (from any thread).
#pragma once

#include "Core/Errors/DebugLog.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class DebugLogRecorder : public qlx::CDebugLogSink {
public:
    DebugLogRecorder() { qlx::setDebugLogSink(this); }
    ~DebugLogRecorder() { qlx::setDebugLogSink(nullptr); }
    DebugLogRecorder(const DebugLogRecorder&) = delete;
    DebugLogRecorder& operator=(const DebugLogRecorder&) = delete;

    void writeLine(const char* line) override
    {
        std::lock_guard lock(mMutex);
        mLines.emplace_back(line);
    }
    // The lines so far; the recorder starts again empty.
    std::vector<std::string> take()
    {
        std::lock_guard lock(mMutex);
        return std::exchange(mLines, {});
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

} // namespace testsupport
