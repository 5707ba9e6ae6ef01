// How a failure reaches the user without the object trees: the crash filter, which turns a crash
// signal into a report with the signal, the address and a backtrace, and the error report of an
// error chain that reached the top of the program. Both show their text under the title
// "Application Message", on standard error for now (the native window joins with the user
// interface). Any thread may report.
#pragma once

#include "Core/Text/CFlexString.h"
#include "Platform/CrashSignals.h"

#include <cstdint>

namespace qlx {

class CErrorChain;

// The title and the two general texts above a report.
extern const char kErrorWindowTitle[];
extern const char kCrashGeneralText[];
extern const char kErrorReportGeneralText[];

// Backtraces keep the innermost frames and count the rest up to this many more.
constexpr int kBacktraceRecordedFrames = 128;
constexpr int kBacktraceCountedFrames = 512;

// The crash filter (installed by initApplication): shows "Exception code: " (the signal as 8
// hexadecimal digits), "Exception address: " (16 digits) and "Backtrace:", then the backtrace, with
// the crash text. Signal-safe.
void topLevelExceptionFilter(const CCrashInfo& info);

// Appends a backtrace of the interrupted code of context, or of the caller when context is null.
void writeBacktrace(const void* context, CFlexString& text);
// Appends the lines of a walked stack (innermost first; frameCount may exceed the recorded
// frames): the count of frames not reported, one line per recorded frame numbered down to 0, and
// the end line "-----".
void appendBacktraceLines(const uint64_t* frames, int frameCount, CFlexString& text);

// Writes the chain's lines to the debug log and shows them, each ended by CR LF ("<no details>"
// for null), with the error-report text; deletes the chain.
void showErrorReport(CErrorChain* error);
// Shows the general text and the report under the title; returns when it has been shown. Reports
// from several threads are shown one after the other, none is lost.
void showErrorWindow(const CFlexString& title, const CFlexString& generalText, const CFlexString& report);

} // namespace qlx
