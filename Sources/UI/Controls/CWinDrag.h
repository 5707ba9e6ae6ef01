// CWinDrag ("ui:window-drag"): a frame that moves its native window while the mouse is held on it
// and, on every release, asks the window object to pull the window back onto its monitor. The base
// of the application windows. The window object is the one named by the root view's "window",
// which the window sets at its init. User-interface thread.
#pragma once

#include "UI/Controls/CFrame.h"

namespace qlx {

class CWinDrag : public CFrame {
public:
    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* onMousePress(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseMove(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseRelease(CAttrMap& parameters) override;

    bool isDragging() const { return mIsDragging; }

private:
    double mMouseStartX = 0; // screen pixels
    double mMouseStartY = 0;
    bool mIsDraggable = false;
    bool mIsDragging = false;
    CTarget<CObject*> mWindow;
    double mWindowStartX = 0; // the window's "actual-x" and "actual-y" at the press
    double mWindowStartY = 0;
};

} // namespace qlx
