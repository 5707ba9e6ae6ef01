// A virtual X server of a test's own: Xvfb on a free display (it picks the number and tells it
// through -displayfd), one 1920 x 1080 screen of depth 24, stopped by its pid when the object goes.
// A test that needs a display fails when the server cannot start; it never skips.
#pragma once

#include <string>
#include <sys/types.h>

namespace qlx::test {

class CXvfbServer {
public:
    CXvfbServer() = default;
    ~CXvfbServer() { stop(); }
    CXvfbServer(const CXvfbServer&) = delete;
    CXvfbServer& operator=(const CXvfbServer&) = delete;

    // Empty on success, else why the server did not start.
    std::string start();
    void stop();

    // ":N", the value for XOpenDisplay and $DISPLAY.
    const std::string& displayName() const { return mDisplayName; }

private:
    pid_t mPid = -1;
    std::string mDisplayName;
};

} // namespace qlx::test
