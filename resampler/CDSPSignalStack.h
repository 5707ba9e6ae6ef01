// An alternate signal stack for the calling thread while the object lives, so that a crash handler
// of the program (installed to run on an alternate stack) still runs after this thread's stack
// overflowed. The library's own threads make one first thing; the thread's previous alternate
// stack is back when the object goes. Used by the thread it was made on only.
#pragma once

#include <cstddef>
#include <memory>

namespace ztv {

class CDSPSignalStack {
public:
    CDSPSignalStack();
    ~CDSPSignalStack();
    CDSPSignalStack(const CDSPSignalStack&) = delete;
    CDSPSignalStack& operator=(const CDSPSignalStack&) = delete;

    // Room for a handler that builds a report and walks the stack.
    static constexpr std::size_t stackBytes = 256 * 1024;

private:
    std::unique_ptr<char[]> memory_; // null when the stack could not be set
    void* previousBase_ = nullptr;
    std::size_t previousBytes_ = 0;
    int previousFlags_ = 0;
};

} // namespace ztv
