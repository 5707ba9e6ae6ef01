// A failed system call as the layer reports it: the call's name and its error number, an errno value
// or, for a display request, the X protocol error code. The caller turns it into an error chain.
#pragma once

#include <string>

namespace qlx {

struct CSystemError {
    const char* call = nullptr; // "XOpenDisplay", "shmget", ...; null on success
    int code = 0;

    bool isFailure() const { return call != nullptr; }
};

// A system error code (an errno value, or a code of this layer) with its words, for messages:
// "28: No space left on device". The words are the system's own, in English whatever the locale.
std::string describeSystemError(int code);

} // namespace qlx
