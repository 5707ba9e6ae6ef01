// How a failure reaches the user without the object trees: the crash filter, which turns a crash
// signal into a report with the signal, the address and a backtrace, and the error report of an
// error chain that reached the top of the program. Both show their text under the title
// "Application Message" on standard error and, when there is a display, in a window: the desktop's
// dialog program, else a plain window of our own beside the program. Any thread may report.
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
// the crash text, on standard error and then in the window prepared by prepareCrashWindow.
// Signal-safe.
void topLevelExceptionFilter(const CCrashInfo& info);
// Finds the dialog program for the crash window and the symbol program beside the running program
// now, while lookups are still allowed (start-up).
void prepareCrashWindow();

// Appends a backtrace of the interrupted code of context, or of the caller when context is null.
// Frames that the symbol program names end with their source file and line.
void writeBacktrace(const void* context, CFlexString& text);
// Appends the lines of a walked stack (innermost first; frameCount may exceed the recorded
// frames): the count of frames not reported, one line per recorded frame numbered down to 0, and
// the end line "-----".
void appendBacktraceLines(const uint64_t* frames, int frameCount, CFlexString& text);

// Writes the chain's lines to the debug log and shows them, each ended by CR LF ("<no details>"
// for null), with the error-report text; deletes the chain.
void showErrorReport(CErrorChain* error);
// Writes the title, general text and report to standard error, then shows them in the window and
// returns when the user has closed it. While one window is open, a further report goes to standard
// error and the debug log only.
void showErrorWindow(const CFlexString& title, const CFlexString& generalText, const CFlexString& report);

} // namespace qlx
