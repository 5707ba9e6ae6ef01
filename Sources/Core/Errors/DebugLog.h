// The debug log: a process-wide line sink for diagnostics (dropped errors, start-up and shut-down
// messages, timing lines). It writes to an optional sink object and an optional file; a build installs
// neither, so the log stays silent. Any thread may write to it.
#pragma once

namespace qlx {

class CFlexString;

// Receives every line written to the debug log (8-bit, without line end). It is called outside the
// log lock, possibly from several threads at once, and must cope with that itself.
class CDebugLogSink {
public:
    virtual void writeLine(const char* text) = 0;

protected:
    ~CDebugLogSink() = default;
};

// Writes one NUL-terminated 8-bit text: to the sink, then, under the log lock, to the log file
// followed by CR LF when withLineEnd is true. A file that cannot be opened is skipped silently.
void writeDebugLog(const char* text, bool withLineEnd = true);
// One line of text, each unit narrowed to its low byte, cut to its first 1023 bytes.
void writeDebugLog(const CFlexString& line);

// Settings of the build (tests and diagnostic builds use them; call them before other threads log).
// A null sink switches the sink off. An empty path switches the file off; a new path makes the next
// write truncate the file, later writes append. The path is 8-bit and at most 4095 bytes.
void setDebugLogSink(CDebugLogSink* sink);
void setDebugLogPath(const char* path);

} // namespace qlx
