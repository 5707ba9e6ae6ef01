// The debug log's state lives in constant-initialised statics so that static initialisers and the
// exit teardown of any file may log, whatever the order in which the files are set up.
#include "Core/Errors/DebugLog.h"

#include "Core/Text/CFlexString.h"
#include "Platform/CCriticalSection.h"

#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef QLX_DEBUG_LOG_PATH
#define QLX_DEBUG_LOG_PATH ""
#endif

namespace qlx {
namespace {

constexpr std::size_t kMaxPathBytes = 4096; // with the NUL
constexpr std::size_t kMaxLineBytes = 1023;

struct CDebugLogState {
    std::atomic<CDebugLogSink*> sink{nullptr};
    std::atomic<bool> hasPath{sizeof(QLX_DEBUG_LOG_PATH) > 1};
    CCriticalSection lock{2000}; // guards the fields below and the file writes
    bool isFirstWrite = true;
    char path[kMaxPathBytes] = QLX_DEBUG_LOG_PATH;
};

constinit CDebugLogState g_log;

} // namespace

void writeDebugLog(const char* text, bool withLineEnd)
{
    if (CDebugLogSink* sink = g_log.sink.load(std::memory_order_acquire))
        sink->writeLine(text);
    if (!g_log.hasPath.load(std::memory_order_acquire))
        return;
    const CCriticalSectionLock guard(g_log.lock);
    if (g_log.path[0] == 0)
        return;
    std::FILE* file = std::fopen(g_log.path, g_log.isFirstWrite ? "wb" : "ab");
    g_log.isFirstWrite = false;
    if (!file)
        return;
    std::fwrite(text, 1, std::strlen(text), file);
    if (withLineEnd)
        std::fwrite("\r\n", 1, 2, file);
    std::fclose(file);
}

void setDebugLogSink(CDebugLogSink* sink)
{
    g_log.sink.store(sink, std::memory_order_release);
}

void setDebugLogPath(const char* path)
{
    const std::size_t byteCount = std::strlen(path);
    assert(byteCount < kMaxPathBytes);
    const CCriticalSectionLock guard(g_log.lock);
    std::memcpy(g_log.path, path, byteCount + 1);
    g_log.isFirstWrite = true;
    g_log.hasPath.store(byteCount != 0, std::memory_order_release);
}

void writeDebugLog(const CFlexString& line)
{
    std::string bytes = line.toLowBytes();
    if (bytes.size() > kMaxLineBytes)
        bytes.resize(kMaxLineBytes);
    writeDebugLog(bytes.c_str());
}

} // namespace qlx
