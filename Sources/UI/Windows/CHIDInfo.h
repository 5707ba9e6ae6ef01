// CHIDInfo: the pointer and modifier state that all windows share, kept in the window shared data.
// User-interface thread only.
#pragma once

#include <cstdint>

namespace qlx {

struct CHIDInfo {
    int32_t mCursorHideCount = 0; // hides minus shows
    bool mIsAlt = false;
    bool mIsCtrl = false;
    bool mIsShift = false;
    bool mIsLeftButton = false;
    bool mIsRightButton = false;
    bool mIsCursorHidden = false;
    double mCursorX = 0; // screen pixels
    double mCursorY = 0;
};

} // namespace qlx
