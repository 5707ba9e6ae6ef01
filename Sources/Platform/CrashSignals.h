// The crash signals of the process (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT): one filter that turns
// such a signal into a report, and the stack walk, symbol lookup and output that the report needs.
// A filter runs inside the signal handler, so everything it may call here is async-signal-safe once
// setCrashFilter has installed a filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qlx {

// What the filter learns of a crash.
struct CCrashInfo {
    uint32_t code;       // the signal number
    uint64_t address;    // the instruction that was interrupted, 0 when the system does not tell
    const void* context; // the interrupted thread's machine context, for walkStack
};

// Runs on the crashing thread (on an alternate stack when that thread installed the filter), once
// per process: a second thread that crashes meanwhile waits for the first report to end the process.
// Signal-safe calls only. After it returns the process ends with the signal's default action.
using CrashFilter = void (*)(const CCrashInfo& info);

// Makes filter the one that crash signals run, and returns the one it replaces (null for none).
// The first filter takes the signal actions over from what was there before, an alternate stack for
// the calling thread with them; null gives those actions back.
CrashFilter setCrashFilter(CrashFilter filter);

// The return addresses of the calling thread's stack, innermost first: from the interrupted
// instruction of context (frames of the signal delivery left out) or from the caller when context is
// null. Writes at most capacity of them and returns how many it wrote. Signal-safe.
int walkStack(const void* context, uint64_t* frames, int capacity);

// The symbol an address lies in, as the dynamic linker knows it (exported symbols of the program,
// all of shared libraries). Texts stay valid while the module stays loaded. Signal-safe in practice.
struct CSymbolInfo {
    const char* symbolName = nullptr; // null when no symbol covers the address
    uint64_t symbolAddress = 0;
    const char* modulePath = nullptr; // null when no module covers the address
    uint64_t moduleBase = 0;
};
bool lookupSymbol(uint64_t address, CSymbolInfo& info);

// The calling thread's last system error number (errno).
int lastSystemError();

// Writes the bytes to standard error, whole (short writes and EINTR retried). Signal-safe.
void writeStandardError(const char* bytes, size_t byteCount);

// The crash window's program, made ready before any crash: its full path (found on PATH) and its
// arguments are copied now, as nothing can be looked up or allocated in a signal handler. Empty
// arguments, or a program that is not on PATH, leave none prepared (false).
bool prepareCrashDialog(const std::vector<std::string>& arguments);
// Runs the prepared program with text on its standard input and waits until it ends. Nothing when
// none is prepared. Signal-safe.
void runCrashDialog(const char* text, size_t byteCount);

} // namespace qlx
