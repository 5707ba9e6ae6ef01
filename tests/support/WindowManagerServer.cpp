// Starts and stops the window manager of a test.
#include "WindowManagerServer.h"

#include "StopChild.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs openbox as a child process on a given X display and reports whether it is ready for
// windows. start spawns it with an edited copy of the test's environment, then polls two signs, a
// property on the root window and a file made by the start-up command, until both hold, the child
// ends or the deadline passes. mPid links the calls: -1 means no child. The failure paths after a
// successful spawn go through stop.
extern char** environ;

namespace qlx::test {

namespace {

constexpr int kStartTimeoutMs = 20000;

bool isManaged(Display* display)
{
    // One item of type XA_WINDOW is requested; a property of another type gives a count of zero,
    // so it doesn't pass for a manager.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool isOwned = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &remaining, &data) == 0 && data) {
        isOwned = count == 1;
        XFree(data);
    }
    return isOwned;
}

} // namespace

std::string CWindowManagerServer::start(const std::string& displayName, const std::string& stateFolder)
{
    // A second start would overwrite mPid and lose the earlier child, so that one is stopped
    // first.
    stop();
    // Its display, and the user's folders it reads and writes in the test's own.
    const char* const replaced[] = {"DISPLAY=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "XDG_DATA_HOME="};
    std::vector<std::string> entries;
    // Inherited values are dropped before the new ones go in, as a lookup could find the first of
    // two. The names include the "=", so DISPLAY_X=1 is kept.
    for (char** entry = environ; *entry; ++entry)
        if (std::none_of(std::begin(replaced), std::end(replaced),
                         [&](const char* name) { return std::strncmp(*entry, name, std::strlen(name)) == 0; }))
            entries.push_back(*entry);
    entries.push_back("DISPLAY=" + displayName);
    for (const char* folder : {"XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "XDG_DATA_HOME="})
        entries.push_back(folder + stateFolder);
    std::vector<char*> environment;
    // These pointers reach into the strings of entries, so entries must not change from here until
    // the spawn.
    for (std::string& entry : entries)
        environment.push_back(entry.data());
    environment.push_back(nullptr);
    // The manager owns the display before it is ready: windows mapped in between stay unmanaged.
    // It runs its start-up command once it is.
    const std::string readyFile = stateFolder + "/openbox-ready";
    // A file left by an earlier start in the same folder would count as ready at once.
    std::remove(readyFile.c_str());
    const std::string startup = "touch '" + readyFile + "'";
    const char* argv[] = {"openbox", "--sm-disable", "--startup", startup.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawnError =
        posix_spawnp(&mPid, "openbox", &actions, nullptr, const_cast<char**>(argv), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number instead of setting errno. mPid is unspecified then,
    // hence the reset.
    if (spawnError) {
        mPid = -1;
        return std::string("openbox could not be started: ") + std::strerror(spawnError);
    }
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) {
        stop();
        return "no display " + displayName + " for openbox";
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    bool isRunning = false;
    while (!(isRunning = isManaged(display) && access(readyFile.c_str(), F_OK) == 0) &&
           std::chrono::steady_clock::now() < deadline) {
        // This call also reaps the child. Its pid may then be reused, so it is forgotten before
        // stop could signal it.
        if (waitpid(mPid, nullptr, WNOHANG) == mPid) {
            mPid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(display);
    if (!isRunning) {
        // Read before stop, which works on the same mPid.
        const bool hasEnded = mPid <= 0;
        stop();
        return hasEnded ? "openbox ended at its start" : "openbox did not take the display";
    }
    return {};
}

void CWindowManagerServer::stop()
{
    stopChild(mPid);
}

} // namespace qlx::test
