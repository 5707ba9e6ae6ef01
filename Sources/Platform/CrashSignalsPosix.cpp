// Crash signals on Linux: sigaction on an alternate stack, backtrace and dladdr, write(2).
#include "Platform/CrashSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace qlx {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kCrashSignalCount = int(sizeof(kCrashSignals) / sizeof(kCrashSignals[0]));
// Room for the filter's report building and the stack walk, also after a stack overflow.
constexpr size_t kAlternateStackBytes = 256 * 1024;

std::atomic<CrashFilter> gFilter{nullptr};
std::atomic<bool> gCrashing{false};
struct sigaction gPreviousActions[kCrashSignalCount];
bool gActionsTaken = false;
alignas(16) char gAlternateStack[kAlternateStackBytes];

uint64_t interruptedInstruction(const void* context)
{
    if (!context)
        return 0;
#if defined(__x86_64__)
    return uint64_t(static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return uint64_t(static_cast<const ucontext_t*>(context)->uc_mcontext.pc);
#else
    return 0;
#endif
}

void handleCrashSignal(int signalNumber, siginfo_t*, void* context)
{
    // One report per process: a second crashing thread waits until the first one ends the process.
    if (gCrashing.exchange(true)) {
        for (;;)
            pause();
    }
    const int savedErrno = errno;
    if (CrashFilter filter = gFilter.load())
        filter(CCrashInfo{uint32_t(signalNumber), interruptedInstruction(context), context});
    errno = savedErrno;
    // The signal stays blocked while the handler runs: raised again, it ends the process with its
    // default action as soon as the handler returns (a faulting instruction would fault again too).
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signalNumber, &defaultAction, nullptr);
    raise(signalNumber);
}

void takeSignalActions()
{
    stack_t alternateStack = {};
    alternateStack.ss_sp = gAlternateStack;
    alternateStack.ss_size = sizeof(gAlternateStack);
    sigaltstack(&alternateStack, nullptr);
    // backtrace loads the unwinder on its first call, which is not safe inside a signal handler.
    void* warmUp[4];
    backtrace(warmUp, 4);

    struct sigaction action = {};
    action.sa_sigaction = handleCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int index = 0; index < kCrashSignalCount; ++index)
        sigaction(kCrashSignals[index], &action, &gPreviousActions[index]);
    gActionsTaken = true;
}

void giveSignalActionsBack()
{
    for (int index = 0; index < kCrashSignalCount; ++index)
        sigaction(kCrashSignals[index], &gPreviousActions[index], nullptr);
    gActionsTaken = false;
}

} // namespace

CrashFilter setCrashFilter(CrashFilter filter)
{
    const CrashFilter previous = gFilter.exchange(filter);
    if (filter && !gActionsTaken)
        takeSignalActions();
    else if (!filter && gActionsTaken)
        giveSignalActionsBack();
    return previous;
}

CThreadCrashStack::CThreadCrashStack()
{
    // A page below the stack that faults keeps a filter that overruns it from writing elsewhere.
    const size_t pageBytes = size_t(sysconf(_SC_PAGESIZE));
    void* mapping = mmap(nullptr, pageBytes + kAlternateStackBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED)
        return;
    mprotect(mapping, pageBytes, PROT_NONE);
    stack_t stack = {}, previous = {};
    stack.ss_sp = static_cast<char*>(mapping) + pageBytes;
    stack.ss_size = kAlternateStackBytes;
    if (sigaltstack(&stack, &previous) != 0) {
        munmap(mapping, pageBytes + kAlternateStackBytes);
        return;
    }
    mMapping = mapping;
    mPreviousBase = previous.ss_sp;
    mPreviousBytes = previous.ss_size;
    mPreviousFlags = previous.ss_flags & SS_DISABLE;
}

CThreadCrashStack::~CThreadCrashStack()
{
    if (!mMapping)
        return;
    // A sanitizer frees the stack it gave the thread when the thread ends, so that one comes back.
    stack_t previous = {};
    previous.ss_sp = mPreviousBase;
    previous.ss_size = mPreviousBytes;
    previous.ss_flags = mPreviousFlags;
    sigaltstack(&previous, nullptr);
    munmap(mMapping, size_t(sysconf(_SC_PAGESIZE)) + kAlternateStackBytes);
}

int walkStack(const void* context, uint64_t* frames, int capacity)
{
    // Walked from here, the stack holds this function, the handler and the signal frame above the
    // interrupted code; the walk reports the interrupted instruction itself for the signal frame.
    constexpr int kMaxFrames = 1024;
    void* addresses[kMaxFrames];
    const int found = backtrace(addresses, kMaxFrames);
    int first = 1; // this function
    if (const uint64_t instruction = interruptedInstruction(context)) {
        for (int index = 0; index < found; ++index) {
            if (uint64_t(uintptr_t(addresses[index])) == instruction) {
                first = index;
                break;
            }
        }
    }
    int written = 0;
    for (int index = first; index < found && written < capacity; ++index)
        frames[written++] = uint64_t(uintptr_t(addresses[index]));
    return written;
}

bool lookupSymbol(uint64_t address, CSymbolInfo& info)
{
    info = CSymbolInfo{};
    Dl_info found = {};
    if (dladdr(reinterpret_cast<void*>(uintptr_t(address)), &found) == 0)
        return false;
    info.modulePath = found.dli_fname;
    info.moduleBase = uint64_t(uintptr_t(found.dli_fbase));
    info.symbolName = found.dli_sname;
    info.symbolAddress = uint64_t(uintptr_t(found.dli_saddr));
    return info.symbolName != nullptr;
}

int lastSystemError()
{
    return errno;
}

void writeStandardError(const char* bytes, size_t byteCount)
{
    while (byteCount > 0) {
        const ssize_t written = write(STDERR_FILENO, bytes, byteCount);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        bytes += written;
        byteCount -= size_t(written);
    }
}

} // namespace qlx
