// The alternate signal stack of the library's threads: sigaltstack over memory of the C++ heap.

#include "resampler/CDSPSignalStack.h"

#include <signal.h>

namespace ztv {

CDSPSignalStack::CDSPSignalStack()
{
    std::unique_ptr<char[]> memory(new char[stackBytes]);
    stack_t stack = {}, previous = {};
    stack.ss_sp = memory.get();
    stack.ss_size = stackBytes;
    if (sigaltstack(&stack, &previous) != 0)
        return;
    memory_ = std::move(memory);
    previousBase_ = previous.ss_sp;
    previousBytes_ = previous.ss_size;
    previousFlags_ = previous.ss_flags & SS_DISABLE;
}

CDSPSignalStack::~CDSPSignalStack()
{
    if (!memory_)
        return;
    stack_t previous = {};
    previous.ss_sp = previousBase_;
    previous.ss_size = previousBytes_;
    previous.ss_flags = previousFlags_;
    sigaltstack(&previous, nullptr);
}

} // namespace ztv
