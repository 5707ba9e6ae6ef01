// A failed system call as the layer reports it: the call's name and its error number, an errno value
// or, for a display request, the X protocol error code. The caller turns it into an error chain.
#pragma once

namespace qlx {

struct CSystemError {
    const char* call = nullptr; // "XOpenDisplay", "shmget", ...; null on success
    int code = 0;

    bool isFailure() const { return call != nullptr; }
};

} // namespace qlx
