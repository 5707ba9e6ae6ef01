// The connection to the X display, one per process, opened and used on the user-interface thread
// alone. Opening joins it to that thread's message loop: the loop flushes the requests before each
// wait and turns the display's events into window messages (NativeWindow.h). Without a display the
// user interface cannot start, which open reports.
#pragma once

#include "Platform/SystemError.h"

#include <cstdint>

namespace qlx {

class CDisplayConnection {
public:
    // displayName null: $DISPLAY. Fails with XOpenDisplay (errno, else ENXIO) when there is no
    // display, EALREADY when the process has a connection.
    [[nodiscard]] static CSystemError open(const char* displayName);
    // Destroys the windows still open, leaves the message loop and closes the connection.
    static void close();
    // The open connection, or null.
    static CDisplayConnection* current();

    // For the layer's X11 files: the Xlib display, the handler that takes every event read and the
    // one that frees the windows' server resources before the connection closes.
    void* nativeDisplay() const { return mDisplay; }
    using EventHandler = void (*)(const void* xEvent);
    using CloseHandler = void (*)();
    void setEventHandlers(EventHandler onEvent, CloseHandler onClose)
    {
        mEventHandler = onEvent;
        mCloseHandler = onClose;
    }
    // Protocol errors between trapErrors and untrapErrors are kept instead of ending the process;
    // untrapErrors waits for the server's answers and returns the first error code, 0 for none.
    void trapErrors();
    [[nodiscard]] int untrapErrors();
    // True when a window manager runs (it owns _NET_SUPPORTING_WM_CHECK); read once per connection.
    bool hasWindowManager();
    // The server time of the last event read (for selections and focus requests).
    uint32_t lastEventTime() const { return mLastEventTime; }

    CDisplayConnection(const CDisplayConnection&) = delete;
    CDisplayConnection& operator=(const CDisplayConnection&) = delete;

private:
    explicit CDisplayConnection(void* display) : mDisplay(display) {}
    ~CDisplayConnection() = default;
    static void onLoopInput(void* context);
    void readEvents();

    void* mDisplay;
    EventHandler mEventHandler = nullptr;
    CloseHandler mCloseHandler = nullptr;
    uint32_t mLastEventTime = 0;
    int mWindowManagerState = -1; // -1 not read yet, 0 none, 1 running
};

} // namespace qlx
