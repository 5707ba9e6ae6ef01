// The program's application on windows kept in memory: its own creator tables (the real window
// renderer), its window classes, native windows of CFakeNativeWindows and one 1920 x 1080 monitor,
// for trees of the real data set that open, lay out, draw and close their windows without a display.
#pragma once

#include "Core/App/Application.h"
#include "Platform/MessageLoop.h"
#include "UI/Windows/CWindowClass.h"
#include "support/FakeMonitors.h"
#include "support/FakeNativeWindows.h"
#include "support/ProgramCreators.h"

#include <vector>

namespace testsupport {

// Runs the program's application around appMain with windows on the given backend; its exit code.
// Replacements take the place of the program's creators of their tags. Once a process, as the
// application runs.
inline int runOnMemoryWindows(qlx::CFakeNativeWindows& windows, qlx::AppMainFunction appMain,
                              const std::vector<qlx::CCreatorEntry>& replacements = {})
{
    static std::vector<qlx::CCreatorEntry> rows = programCreatorsReplacing(replacements);
    static const qlx::CCreatorEntry* const tables[] = {rows.data()};
    qlx::CFakeMonitors monitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true}});
    const qlx::CScopedService<qlx::INativeWindows> windowsInMemory(windows);
    const qlx::CScopedService<qlx::IMonitors> oneMonitor(monitors);
    const char* const arguments[] = {"zentrova"};
    return qlx::runApplication(1, arguments,
                               qlx::CApplicationSetup{tables, "SharedData.xml", qlx::initWindowClasses},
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
