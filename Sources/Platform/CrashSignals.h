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

// An alternate signal stack for the calling thread while the object lives, so that the filter also
// runs after a stack overflow. Every thread that the program starts makes one first thing; the
// alternate stack the thread had before is back when the object goes.
class CThreadCrashStack {
public:
    CThreadCrashStack();
    ~CThreadCrashStack();
    CThreadCrashStack(const CThreadCrashStack&) = delete;
    CThreadCrashStack& operator=(const CThreadCrashStack&) = delete;

private:
    void* mMapping = nullptr; // null when the system gave no memory: the thread goes without
    void* mPreviousBase = nullptr;
    size_t mPreviousBytes = 0;
    int mPreviousFlags = 0;
};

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

// A frame's source as the symbol program names it.
constexpr size_t kFrameTextBytes = 256;
struct CFrameSource {
    char symbolName[kFrameTextBytes]; // demangled, cut to fit; empty when no symbol covers the frame
    uint64_t symbolAddress;
    char fileName[kFrameTextBytes]; // the source file as the line table names it; empty for none
    uint32_t lineNumber;
};
// How long a report waits for the symbol program's answers.
constexpr int kFrameSourceWaitMilliseconds = 5000;

// The symbol program, made ready before any crash as the crash window's is: a program that reads
// one line per frame ("address module-base module-path", hexadecimal, "-" for no module) and then
// answers one line per frame ("symbol-address line file name" apart by tabs, "-" and 0 for none).
// False when the program cannot be run; no program is prepared then.
bool prepareFrameSources(const std::string& programPath);
// Asks the prepared program about the frames of a walk (hasContext: the first frame is the
// interrupted instruction, the others return addresses) and waits for the answers at most
// kFrameSourceWaitMilliseconds. Returns how many frames, from the first, got an answer: 0 when no
// program is prepared or it failed. Signal-safe.
int findFrameSources(const uint64_t* frames, int frameCount, bool hasContext, CFrameSource* sources);

// The calling thread's last system error number (errno).
int lastSystemError();

// Writes the bytes to standard error, whole (short writes and EINTR retried). Signal-safe.
void writeStandardError(const char* bytes, size_t byteCount);

// The crash window's program, made ready before any crash: its full path (found on PATH) and its
// arguments are copied now, as nothing can be looked up or allocated in a signal handler. Empty
// arguments, or a program that is not on PATH, leave none prepared (false).
bool prepareCrashDialog(const std::vector<std::string>& arguments);
// Runs the prepared program with text on its standard input and waits until it ends. Nothing when
// none is prepared or the display has failed to open since. Signal-safe.
void runCrashDialog(const char* text, size_t byteCount);

} // namespace qlx
