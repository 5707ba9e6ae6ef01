// The road tests' fixture under a window manager: openbox with its shipped settings, started by the
// test on its display, and the manager's own keys.
#pragma once

#include "RoadFixture.h"
#include "WindowManagerServer.h"

namespace zentrova_test {

class ManagedConversionRoad : public ConversionRoad {
protected:
    void SetUp() override;

    // A click into window as a hand makes it, at its top centre a few pixels in (its frame or its
    // title, where no control is), repeated as a user repeats it until the window has the input
    // focus and the manager holds it active; false when it never came.
    bool clickInto(Window window);
    // The manager's close key (Alt+F4 in openbox's shipped settings), typed on the keyboard.
    void pressCloseKey();
    bool isRunning() const;
    // Waits a moment and tells whether the program is still there.
    bool isStillRunning();

    qlx::test::CWindowManagerServer mManager;
    testsupport::TempFolder mManagerFolder{"managed-road-openbox"};
};

} // namespace zentrova_test
