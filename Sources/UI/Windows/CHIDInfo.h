// CHIDInfo: the pointer and modifier state that all windows share, kept in the window shared data,
// with the handlers told of program moves of the pointer (not owned, each once). User-interface
// thread only; render workers may read it while that thread waits for them.
#pragma once

#include "Core/Memory/CInlineArray.h"

#include <cstdint>

namespace qlx {

class CAttrMap;
class CHIDInfoUpdateHandler;

struct CHIDInfo {
    // From "mouse-button" and "mouse-move" ("x", "y", the buttons and modifiers), or the position
    // alone ("drop-files"); the frame copy follows.
    void updateFromMouseEvent(CAttrMap& parameters, bool isPositionOnly);
    // "is-alt", "is-ctrl", "is-shift" of a mouse or key event.
    void updateModifiers(CAttrMap& parameters);
    // A program move of the pointer: both copies of the position, then every handler is told.
    void setProgramPosition(double x, double y);
    // Each handler at most once; removing one that is absent changes nothing.
    void addUpdateHandler(CHIDInfoUpdateHandler* handler);
    void removeUpdateHandler(CHIDInfoUpdateHandler* handler);

    int32_t mCursorHideCount = 0; // hides minus shows
    bool mIsAlt = false;
    bool mIsCtrl = false;
    bool mIsShift = false;
    bool mIsLeftButton = false;
    bool mIsRightButton = false;
    bool mIsCursorHidden = false;
    double mCursorX = 0; // screen pixels, as of the last mouse event or program move
    double mCursorY = 0;
    double mFrameX = 0; // the position as of the current render pass; drags read this copy
    double mFrameY = 0;
    CInlineArray<CHIDInfoUpdateHandler*> mUpdateHandlers; // the drags in progress
};

} // namespace qlx
