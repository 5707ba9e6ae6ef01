// The shared data's cursor visibility: hide requests are counted, and the system cursor is hidden
// once at the start of a hide period and shown once at its end.
#include "UI/Windows/CWindowSharedData.h"

#include "Core/Errors/DebugLog.h"
#include "Platform/NativeWindow.h"

#include <string>

namespace qlx {

namespace {

void logWithName(const char* line, const CFlexString& fullName)
{
    if (fullName.isEmpty())
        writeDebugLog(line);
    else
        writeDebugLog((std::string(line) + " // " + narrowForDebugLog(fullName)).c_str());
}

} // namespace

void CWindowSharedData::showCursor(bool isVisible)
{
    mHIDInfo.mCursorHideCount += isVisible ? -1 : 1;
    // Not corrected: so many more hides are needed before the cursor hides.
    if (isVisible && mHIDInfo.mCursorHideCount < 0)
        logWithName("ERROR: Number of cursor hide/show calls mismatch", getFullName());
    if (mHIDInfo.mCursorHideCount == 0 && mHIDInfo.mIsCursorHidden) {
        setCursorVisible(true);
        mHIDInfo.mIsCursorHidden = false;
    } else if (mHIDInfo.mCursorHideCount >= 1 && !mHIDInfo.mIsCursorHidden) {
        setCursorVisible(false);
        mHIDInfo.mIsCursorHidden = true;
    }
}

void CWindowSharedData::showCursorForced()
{
    if (mHIDInfo.mCursorHideCount <= 0)
        return;
    logWithName("Cursor is hidden in showCursorForced()", getFullName());
    setCursorVisible(true);
    mHIDInfo.mCursorHideCount = 0;
    mHIDInfo.mIsCursorHidden = false;
}

} // namespace qlx
