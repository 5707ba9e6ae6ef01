// The program's application on windows kept in memory: its own creator tables (the real window
// renderer), its window classes, native windows of CFakeNativeWindows and one 1920 x 1080 monitor,
// for trees of the real data set that open, lay out, draw and close their windows without a display.
#pragma once

#include "Apps/zentrova/AppCreatorTable.h"
#include "Core/App/Application.h"
#include "Platform/FakeNativeWindows.h"
#include "Platform/MessageLoop.h"
#include "Platform/Monitors.h"
#include "UI/Windows/CWindowClass.h"

namespace testsupport {

// Runs the program's application around appMain with windows on the given backend; its exit code.
inline int runOnMemoryWindows(qlx::CFakeNativeWindows& windows, qlx::AppMainFunction appMain)
{
    qlx::CFakeMonitors monitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true}});
    const qlx::CScopedService<qlx::INativeWindows> windowsInMemory(windows);
    const qlx::CScopedService<qlx::IMonitors> oneMonitor(monitors);
    const char* const arguments[] = {"zentrova"};
    return qlx::runApplication(1, arguments,
                               qlx::CApplicationSetup{qlx::programCreatorTables(), "SharedData.xml", qlx::initWindowClasses},
                               appMain);
}

// Runs the messages waiting on the thread (paints, focus changes), as the program's loop does
// between two waits; false when one of them was the quit message.
inline bool dispatchWaitingMessages()
{
    qlx::CWindowMessage message;
    // Bounded: a procedure that posts to itself for ever would otherwise hold the test.
    for (int count = 0; count < 10000 && qlx::peekMessage(message); ++count) {
        if (message.message == qlx::WM_QUIT)
            return false;
        qlx::dispatchMessage(message);
    }
    return true;
}

} // namespace testsupport
