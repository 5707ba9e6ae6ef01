// A window manager of a test's own on the test's display: openbox from Debian with its shipped
// settings, started by the test and stopped by its pid when the object goes. start waits until the
// manager owns the display (its _NET_SUPPORTING_WM_CHECK window is on the root) and has run its
// start-up command; a test that needs a manager fails when it cannot start, it never skips.
#pragma once

#include <string>
#include <sys/types.h>

namespace qlx::test {

class CWindowManagerServer {
public:
    CWindowManagerServer() = default;
    ~CWindowManagerServer() { stop(); }
    CWindowManagerServer(const CWindowManagerServer&) = delete;
    CWindowManagerServer& operator=(const CWindowManagerServer&) = delete;

    // Empty on success, else why the manager did not start. stateFolder: where it looks for a
    // user's settings and keeps its own files (its XDG folders), a folder of the test.
    std::string start(const std::string& displayName, const std::string& stateFolder);
    void stop();

private:
    pid_t mPid = -1;
};

} // namespace qlx::test
